/*
 * Places items in equal columns, with one routine that both measures and positions. heightForWidth
 * runs it as a trial that moves nothing, and setGeometry runs it again to place the items. The
 * layout owns its items until takeAt hands one out, and changes to the items or the column count
 * invalidate it so that Qt asks again.
 */
#include "modules/image_cropper/waterfall_layout.h"

#include <QWidget>

#include <algorithm>

WaterfallLayout::WaterfallLayout(QWidget *parent, int columns)
    : QLayout(parent)
    , _columns(columns)
{
    setContentsMargins(10, 10, 10, 10);
}

WaterfallLayout::~WaterfallLayout()
{
    // Deletes the layout items only; the widgets belong to their parent widget.
    qDeleteAll(_item_list);
}

void WaterfallLayout::setColumns(int columns)
{
    if (columns == _columns)
        return;
    // At least one column is kept, so setColumns(0) gives a single column.
    _columns = std::max(1, columns);
    invalidate();
}

void WaterfallLayout::addItem(QLayoutItem *item)
{
    _item_list.append(item);
    invalidate();
}

int WaterfallLayout::count() const
{
    return int(_item_list.size());
}

QLayoutItem *WaterfallLayout::itemAt(int index) const
{
    return index >= 0 && index < _item_list.size() ? _item_list.at(index) : nullptr;
}

// Ownership of the item passes to the caller. Its widget is detached too, which also hides it.
QLayoutItem *WaterfallLayout::takeAt(int index)
{
    if (index < 0 || index >= _item_list.size())
        return nullptr;
    QLayoutItem *item = _item_list.takeAt(index);
    if (QWidget *widget = item->widget())
        widget->setParent(nullptr);
    invalidate();
    return item;
}

Qt::Orientations WaterfallLayout::expandingDirections() const
{
    return {};
}

bool WaterfallLayout::hasHeightForWidth() const
{
    return true;
}

int WaterfallLayout::heightForWidth(int width) const
{
    return _do_layout(QRect(0, 0, width, 0), true);
}

void WaterfallLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    _do_layout(rect, false);
}

QSize WaterfallLayout::sizeHint() const
{
    return minimumSize();
}

QSize WaterfallLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : _item_list)
        size = size.expandedTo(item->minimumSize());
    const int margin = contentsMargins().left();
    return size + QSize(2 * margin, 2 * margin);
}

int WaterfallLayout::_do_layout(const QRect &rect, bool test_only) const
{
    if (!parent() || _columns <= 0)
        return 0;
    const QRect effective = rect.marginsRemoved(contentsMargins());
    const int x = effective.x();
    const int y = effective.y();
    // With 415 pixels inside the margins, two columns and a spacing of 15, a column is (415 - 15)
    // / 2 = 200 wide.
    const double column_width = double(effective.width() - (_columns - 1) * _h_spacing) / _columns;
    if (column_width <= 0)
        return y;

    QList<int> heights(_columns, y);
    const int width = int(column_width);
    for (QLayoutItem *item : _item_list) {
        // min_element returns the first minimum, so columns of equal height are filled from the
        // left.
        const int column = int(std::min_element(heights.cbegin(), heights.cend()) - heights.cbegin());
        const double item_x = x + column * (column_width + _h_spacing);
        const int item_y = heights[column];
        QWidget *widget = item->widget();
        const int item_height = widget ? widget->heightForWidth(width) : item->sizeHint().height();
        if (!test_only)
            item->setGeometry(QRect(int(item_x), item_y, width, item_height));
        heights[column] += item_height + _v_spacing;
    }
    return *std::max_element(heights.cbegin(), heights.cend());
}
