/*
 * Stacks items from top to bottom with one routine, arrange(), that serves both measuring and
 * placing, so the height promised for a width is the height later used. The layout owns the items
 * in m_items from addItem() until takeAt() hands one back. Adding or taking an item invalidates
 * the layout so that Qt asks for its sizes again.
 */
#include "kit/expand_layout.h"

#include <QWidget>

namespace kit {

ExpandLayout::ExpandLayout(QWidget *parent)
    : QLayout(parent)
{
}

ExpandLayout::~ExpandLayout()
{
    qDeleteAll(m_items);
}

void ExpandLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

int ExpandLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *ExpandLayout::itemAt(int index) const
{
    // An index out of range gives null, the sign by which Qt's loops over a layout stop.
    return m_items.value(index);
}

QLayoutItem *ExpandLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations ExpandLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool ExpandLayout::hasHeightForWidth() const
{
    return true;
}

int ExpandLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize ExpandLayout::sizeHint() const
{
    QSize size = minimumSize();
    // The minimum height covers just the tallest item; the column's height at that width replaces
    // it.
    size.setHeight(heightForWidth(size.width()));
    return size;
}

QSize ExpandLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void ExpandLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int ExpandLayout::arrange(const QRect &rect, bool place) const
{
    const QMargins m = contentsMargins();
    const int width = rect.width() - m.left() - m.right();
    int y = rect.y() + m.top();
    bool first = true;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // Spacing stands between visible items: heights 20 and 30 with spacing 6 and margins of 9
        // give 9 + 20 + 6 + 30 + 9 = 74.
        if (!first)
            y += spacing();
        first = false;
        const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
        if (place)
            item->setGeometry(QRect(rect.x() + m.left(), y, width, height));
        y += height;
    }
    return y - rect.y() + m.bottom();
}

} // namespace kit
