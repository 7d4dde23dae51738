/*
 * Paints a navigation entry by hand: a faint hover fill, the round avatar and, unless the pane is
 * compacted, a name beside it. The pressed opacity is set first and so dims everything drawn after
 * it.
 */
#include "modules/avatar_widget.h"

#include "resource/common/style_sheet.h"
#include "kit/theme.h"

#include <QPainter>

AvatarWidget::AvatarWidget(QWidget *parent)
    : kit::NavigationWidget(false, parent)
    , avatar(QImage(QStringLiteral(":/images/user.svg"))
                 .scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation))
{
    StyleSheet::AVATAR_WIDGET.apply(this);
}

void AvatarWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    if (isPressed())
        painter.setOpacity(0.7);

    if (isHovered()) {
        const int c = kit::isDarkTheme() ? 255 : 0;
        painter.setBrush(QColor(c, c, c, 10));
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
    }

    // A brush's texture starts at the painter's origin. Moving the origin to (8, 6), rather than
    // drawing the circle there, lines the 24-pixel image up with it.
    painter.setBrush(QBrush(avatar));
    painter.translate(8, 6);
    painter.drawEllipse(0, 0, 24, 24);
    painter.translate(-8, -6);

    if (isCompacted())
        return;

    painter.setPen(palette().color(QPalette::WindowText));
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(14);
    painter.setFont(font);
    painter.drawText(QRect(44, 0, 255, 36), Qt::AlignVCenter, QStringLiteral("QuorbelPellim"));
}
