#pragma once

class QPainter;
class QRectF;

namespace kit::internal {

// The face of a setting card: a rounded, lightly filled box with a hairline border.
void paintCardFace(QPainter &painter, const QRectF &rect);

} // namespace kit::internal
