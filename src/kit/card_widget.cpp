/*
 * Paints a rounded, themed panel, reading tokens() at each paint so that no colour is cached.
 */
#include "kit/card_widget.h"

#include "kit/follow_theme.h"
#include "kit/theme_tokens.h"

#include <QPainter>

namespace kit {

CardWidget::CardWidget(QWidget *parent)
    : QFrame(parent)
{
    followTheme(this);
}

void CardWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeTokens &t = tokens();
    painter.setPen(QPen(t.controlBorder, 1));
    painter.setBrush(t.layerBackground);
    // The half-pixel inset keeps the 1 px pen, which is centred on the path, inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), t.overlayRadius, t.overlayRadius);
}

} // namespace kit
