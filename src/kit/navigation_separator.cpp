/*
 * Draws a one-pixel divider across a row 3 pixels high.
 */
#include "kit/navigation_separator.h"

#include "kit/theme_tokens.h"

#include <QPainter>

namespace kit {

NavigationSeparator::NavigationSeparator(QWidget *parent)
    : NavigationWidget(false, parent)
{
    setFixedSize(COMPACT_WIDTH, 3);
}

void NavigationSeparator::setCompacted(bool compacted)
{
    NavigationWidget::setCompacted(compacted);
    // The base call sets the height to 36 on a change of state, so the 3-pixel size has to come
    // after it.
    setFixedSize(compacted ? COMPACT_WIDTH : EXPAND_WIDTH, 3);
}

void NavigationSeparator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(tokens().divider, 1));
    painter.drawLine(0, 1, width(), 1);
}

} // namespace kit
