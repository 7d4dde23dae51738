/*
 * Draws a caption button from a colour set and a glyph chosen by its kind. The state is read at
 * paint time, so the setters only store their value and call update().
 */
#include "frameless/title_bar_button.h"

#include <QPainter>

namespace frameless {

TitleBarButton::TitleBarButton(Kind kind, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
{
    setFixedSize(46, 32);
    // Makes Qt repaint on enter and leave; paintEvent() relies on this to show the hover colours.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    if (kind == Kind::Close)
        m_colors = {Qt::black, Qt::white, Qt::white, Qt::transparent, QColor(232, 17, 35), QColor(241, 112, 122)};
    else
        m_colors = {Qt::black, Qt::black, Qt::black, Qt::transparent, QColor(0, 0, 0, 26), QColor(0, 0, 0, 51)};
}

void TitleBarButton::setColors(const Colors &colors)
{
    m_colors = colors;
    update();
}

void TitleBarButton::setMaximized(bool maximized)
{
    m_maximized = maximized;
    update();
}

void TitleBarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor ink = m_colors.normal;
    QColor fill = m_colors.normalBackground;
    // Pressed is tested before hover, since the pointer is normally over the button in both
    // states.
    if (isDown()) {
        ink = m_colors.pressed;
        fill = m_colors.pressedBackground;
    } else if (underMouse()) {
        ink = m_colors.hover;
        fill = m_colors.hoverBackground;
    }
    painter.fillRect(rect(), fill);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, 1));
    painter.setBrush(Qt::NoBrush);
    // Glyphs 10 px wide, centred; half-pixel offsets keep hairlines crisp.
    const QPointF c(width() / 2.0, height() / 2.0);
    switch (m_kind) {
    case Kind::Minimize:
        // In the fixed 46 by 32 size the centre is (23, 16), so this line runs from x 18 to 28 at
        // y 16.5, the middle of a pixel row.
        painter.drawLine(QPointF(c.x() - 5, c.y() + 0.5), QPointF(c.x() + 5, c.y() + 0.5));
        break;
    case Kind::Maximize:
        if (m_maximized) {
            // The front square spans (18.5, 13.5) to (26.5, 21.5). The two lines after it draw the
            // top and right sides of a square behind, from (20.5, 11.5) over (27.5, 11.5) down to
            // (27.5, 18.5).
            painter.drawRoundedRect(QRectF(c.x() - 5 + 0.5, c.y() - 3 + 0.5, 8, 8), 1, 1);
            painter.drawLine(QPointF(c.x() - 2.5, c.y() - 4.5), QPointF(c.x() + 4.5, c.y() - 4.5));
            painter.drawLine(QPointF(c.x() + 4.5, c.y() - 4.5), QPointF(c.x() + 4.5, c.y() + 2.5));
        } else {
            painter.drawRoundedRect(QRectF(c.x() - 5 + 0.5, c.y() - 5 + 0.5, 10, 10), 1.5, 1.5);
        }
        break;
    case Kind::Close:
        painter.drawLine(QPointF(c.x() - 5, c.y() - 5), QPointF(c.x() + 5, c.y() + 5));
        painter.drawLine(QPointF(c.x() + 5, c.y() - 5), QPointF(c.x() - 5, c.y() + 5));
        break;
    }
}

} // namespace frameless
