/*
 * Fills and outlines a rounded card in colours read from the theme at each call, inset by half a
 * pixel so the one-pixel border covers whole pixels.
 */
#include "kit/internal/card_paint.h"

#include "kit/theme_tokens.h"

#include <QPainter>

namespace kit::internal {

void paintCardFace(QPainter &painter, const QRectF &rect)
{
    const ThemeTokens &t = tokens();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(t.controlBorder, 1));
    painter.setBrush(t.controlFill);
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), t.controlRadius + 1, t.controlRadius + 1);
    painter.restore();
}

} // namespace kit::internal
