/*
 * Supplies only the colours that PushButton's painting asks for; layout and drawing stay in the
 * base class.
 */
#include "kit/primary_push_button.h"

#include "kit/theme_tokens.h"

namespace kit {

// Passes a null icon on, for which the base reserves no space.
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
    // The order matters: disabled wins over pressed, and pressed over hover. isPressed() is also
    // true for a checked button, which so keeps the pressed accent.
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

} // namespace kit
