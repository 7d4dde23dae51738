#pragma once

#include <QColor>

class QPainter;
class QRectF;

namespace kit::internal {

// Colours of a standard (not accent-filled) control for its state, from the theme in force.
QColor standardFill(bool enabled, bool hovered, bool pressed);
QColor standardText(bool enabled);

// A rounded control box: fill, hairline border and the darker lower edge of Fluent controls.
// A negative radius takes the theme's control radius.
void paintControlBox(QPainter &painter, const QRectF &rect, const QColor &fill, const QColor &border,
                     qreal radius = -1);
// The accent underline of a focused input, along the bottom of rect.
void paintFocusLine(QPainter &painter, const QRectF &rect);

} // namespace kit::internal
