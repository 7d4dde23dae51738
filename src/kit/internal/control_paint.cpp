/*
 * Picks a control's colours from its state and draws its box and focus line. The caller joins the
 * two halves by passing a chosen fill and border to the box painter; both painters restore the
 * QPainter's state.
 */
#include "kit/internal/control_paint.h"

#include "kit/theme_tokens.h"

#include <QPainter>
#include <QPainterPath>

namespace kit::internal {

QColor standardFill(bool enabled, bool hovered, bool pressed)
{
    const ThemeTokens &t = tokens();
    // The order sets the priority: disabled beats pressed, and pressed beats hovered.
    if (!enabled)
        return t.controlFillDisabled;
    if (pressed)
        return t.controlFillPressed;
    return hovered ? t.controlFillHover : t.controlFill;
}

QColor standardText(bool enabled)
{
    return enabled ? tokens().text : tokens().textDisabled;
}

void paintControlBox(QPainter &painter, const QRectF &rect, const QColor &fill, const QColor &border,
                     qreal radius)
{
    const ThemeTokens &t = tokens();
    if (radius < 0)
        radius = t.controlRadius;
    // A one-pixel pen is centred on its path: for a rect from 0 to 100 the box runs from 0.5 to
    // 99.5, so the border fills whole pixels.
    const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    // The lower edge is drawn darker only along its straight part, as Fluent controls do.
    painter.setPen(QPen(t.controlBottomBorder, 1));
    painter.drawLine(QPointF(box.left() + radius, box.bottom()),
                     QPointF(box.right() - radius, box.bottom()));
    painter.restore();
}

void paintFocusLine(QPainter &painter, const QRectF &rect)
{
    const qreal radius = tokens().controlRadius;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect, radius, radius);
    // Without the clip the square ends of the strip would stick out past the rounded corners.
    painter.setClipPath(clip);
    painter.fillRect(QRectF(rect.left(), rect.bottom() - 2, rect.width(), 2), themeColor());
    painter.restore();
}

} // namespace kit::internal
