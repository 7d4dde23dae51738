/*
 * Fills rows from left to right and wraps at the available width. arrange() computes every
 * position without touching an item, so heightForWidth() can measure with it and setGeometry() can
 * hand its results to moveTo(). That last step either sets the geometry at once or lets an
 * animation carry the widget there. The layout owns its items, while each animation belongs to the
 * widget it moves.
 */
#include "kit/flow_layout.h"

#include <QPropertyAnimation>
#include <QWidget>

namespace kit {

FlowLayout::FlowLayout(QWidget *parent, Motion motion)
    : QLayout(parent)
    , m_motion(motion)
{
}

FlowLayout::~FlowLayout()
{
    for (const Entry &entry : std::as_const(m_entries))
        delete entry.item;
}

void FlowLayout::setHorizontalSpacing(int spacing)
{
    m_horizontalSpacing = spacing;
    invalidate();
}

void FlowLayout::setVerticalSpacing(int spacing)
{
    m_verticalSpacing = spacing;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_entries.append(Entry{item, {}, false});
    invalidate();
}

int FlowLayout::count() const
{
    return int(m_entries.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).item : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    Entry entry = m_entries.takeAt(index);
    // A glide still running would go on moving a widget that has left the layout.
    if (entry.glide)
        entry.glide->stop();
    invalidate();
    return entry.item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), nullptr);
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item; the height is asked for through heightForWidth.
    QSize size;
    for (const Entry &entry : m_entries)
        if (!entry.item->isEmpty())
            size = size.expandedTo(entry.item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    QList<QRect> places;
    arrange(rect, &places);
    // Entries and places are matched by index, which is why arrange() adds an empty rectangle for
    // a hidden item.
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (!m_entries[i].item->isEmpty())
            moveTo(m_entries[i], places.at(i));
}

int FlowLayout::arrange(const QRect &rect, QList<QRect> *places) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const int right = area.x() + area.width(); // exclusive
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (const Entry &entry : m_entries) {
        if (entry.item->isEmpty()) {
            if (places)
                places->append(QRect());
            continue;
        }
        const QSize size = entry.item->sizeHint();
        // A new row when this item would cross the right margin; an item alone in its row stays.
        if (x + size.width() > right && rowHeight > 0) {
            // Three items 100 wide in an area of 300 with spacing 10 start at 0 and 110; the third
            // would end at 320, so it opens a new row.
            x = area.x();
            y += rowHeight + m_verticalSpacing;
            rowHeight = 0;
        }
        if (places)
            places->append(QRect(QPoint(x, y), size));
        x += size.width() + m_horizontalSpacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    // The last row is not yet part of y, so its height is added here.
    return y + rowHeight - rect.y() + m.bottom();
}

void FlowLayout::moveTo(Entry &entry, const QRect &target)
{
    QWidget *widget = entry.item->widget();
    // A first placement jumps, since the widget has no earlier place in the layout to glide from.
    // Spacers and nested layouts have no widget whose geometry could be animated.
    if (m_motion == Motion::Instant || !widget || !entry.placed) {
        entry.item->setGeometry(target);
        entry.placed = true;
        return;
    }
    if (entry.glide && entry.glide->state() == QAbstractAnimation::Running) {
        // During a glide the widget is between places, so the new target is compared with the
        // glide's end. Restarting for the same target would stretch the movement with each layout
        // pass.
        if (entry.glide->endValue().toRect() == target)
            return;
        entry.glide->stop();
    } else if (widget->geometry() == target) {
        return;
    }
    if (!entry.glide) {
        // Owned by the widget, so it goes when the widget does.
        entry.glide = new QPropertyAnimation(widget, "geometry", widget);
        entry.glide->setEasingCurve(QEasingCurve::OutQuad);
    }
    entry.glide->setDuration(m_duration);
    // Starting from the present geometry lets a redirected glide carry on from where the widget
    // is.
    entry.glide->setStartValue(widget->geometry());
    entry.glide->setEndValue(target);
    entry.glide->start();
}

} // namespace kit
