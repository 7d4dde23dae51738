#include "kit/primary_push_button.h"

#include "kit/internal/control_paint.h"
#include "kit/theme_tokens.h"

#include <QPainter>

namespace kit {

PrimaryPushButton::PrimaryPushButton(QWidget *parent)
    : PrimaryPushButton(QIcon(), QString(), parent)
{
}

PrimaryPushButton::PrimaryPushButton(const QString &text, QWidget *parent)
    : PrimaryPushButton(QIcon(), text, parent)
{
}

PrimaryPushButton::PrimaryPushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : PushButton(icon, text, parent)
{
}

QColor PrimaryPushButton::fillColor() const
{
    if (!isEnabled())
        return isDarkTheme() ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 55);
    if (isPressed())
        return accentPressed();
    return underMouse() ? accentHover() : themeColor();
}

QColor PrimaryPushButton::borderColor() const
{
    return QColor(0, 0, 0, isDarkTheme() ? 20 : 30);
}

QColor PrimaryPushButton::textColor() const
{
    return isEnabled() ? tokens().textOnAccent : tokens().textDisabled;
}

void PrimaryPushButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    internal::paintControlBox(painter, rect(), fillColor(), borderColor());

    // Icon and text centred as one group; the icon in the on-accent colour.
    const bool hasIcon = !icon().isNull();
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int gap = text().isEmpty() ? 0 : 6;
    const int iconWidth = hasIcon ? iconSize().width() + gap : 0;
    int x = std::max(12, (width() - iconWidth - textWidth) / 2);
    if (hasIcon) {
        const QRect iconRect(x, (height() - iconSize().height()) / 2, iconSize().width(), iconSize().height());
        icon().paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Selected : QIcon::Disabled);
        x += iconWidth;
    }
    painter.setPen(textColor());
    painter.setFont(font());
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     text());
}

} // namespace kit
