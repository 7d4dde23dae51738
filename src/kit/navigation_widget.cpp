/*
 * Turns mouse events and calls from the pane into a few state flags, and asks for a repaint when
 * they are set. It paints nothing itself: subclasses read the flags in their paintEvent.
 */
#include "kit/navigation_widget.h"

#include "kit/follow_theme.h"

namespace kit {

NavigationWidget::NavigationWidget(bool isSelectable, QWidget *parent)
    : QWidget(parent)
    , m_selectable(isSelectable)
{
    setFixedSize(COMPACT_WIDTH, 36);
    followTheme(this);
}

void NavigationWidget::setCompacted(bool compacted)
{
    if (compacted == m_compacted)
        return;
    m_compacted = compacted;
    setFixedSize(compacted ? COMPACT_WIDTH : EXPAND_WIDTH, 36);
    update();
}

void NavigationWidget::setSelected(bool selected)
{
    // Items that are not selectable ignore both values, so callers need not test for them first.
    if (!m_selectable || selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void NavigationWidget::mousePressEvent(QMouseEvent *)
{
    m_pressed = true;
    update();
}

void NavigationWidget::mouseReleaseEvent(QMouseEvent *)
{
    m_pressed = false;
    update();
    emit clicked(true);
}

void NavigationWidget::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void NavigationWidget::leaveEvent(QEvent *)
{
    m_hovered = false;
    // Leaving also ends the pressed look, so the item does not stay dimmed.
    m_pressed = false;
    update();
}

} // namespace kit
