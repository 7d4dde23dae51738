/*
 * Turns the theme's colours into style sheet text for a menu. The colours are fixed when the sheet
 * is built, so a menu that outlives a theme change needs another call.
 */
#include "kit/internal/menu_style.h"

#include "kit/theme_tokens.h"

#include <QMenu>

namespace kit::internal {
namespace {

QString css(const QColor &colour)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

} // namespace

void styleMenu(QMenu *menu)
{
    const ThemeTokens &t = tokens();
    menu->setFont(uiFont(14));
    // The five-string arg fills %1 to %5 in one pass; the radius then takes %6, the lowest marker
    // left, so these two calls must keep their order.
    menu->setStyleSheet(
        QStringLiteral("QMenu { background: %1; border: 1px solid %2; padding: 4px; color: %3; }"
                       "QMenu::item { padding: 6px 24px 6px 12px; border-radius: %6px; background: transparent; }"
                       "QMenu::item:selected { background: %4; }"
                       "QMenu::item:disabled { color: %5; }"
                       "QMenu::separator { height: 1px; background: %2; margin: 4px 8px; }")
            .arg(css(t.layerBackground), css(t.controlBorder), css(t.text), css(t.subtleFillHover),
                 css(t.textDisabled))
            .arg(t.controlRadius));
}

} // namespace kit::internal
