/*
 * Stores the theme mode and accent colour through the configuration manager and resolves a mode to
 * LIGHT or DARK. Both setters keep one order: store the value, restyle, then emit the manager's
 * signal, so slots run after the style sheets have been updated. The getters read the manager
 * again on each call and keep no copy here.
 */
#include "kit/theme.h"

#include "kit/config_base.h"
#include "kit/config_item.h"
#include "kit/config_manager.h"
#include "kit/internal/system_theme.h"
#include "kit/style_sheet_base.h"

namespace kit {
namespace {

SystemThemeReader &readerSlot()
{
    static SystemThemeReader reader;
    return reader;
}

} // namespace

QString themeName(Theme theme)
{
    switch (theme) {
    case Theme::LIGHT:
        return QStringLiteral("Light");
    case Theme::DARK:
        return QStringLiteral("Dark");
    case Theme::AUTO:
        break;
    }
    return QStringLiteral("Auto");
}

void setSystemThemeReader(SystemThemeReader reader)
{
    readerSlot() = std::move(reader);
}

Theme resolveTheme(Theme mode)
{
    if (mode != Theme::AUTO)
        return mode;
    // A set reader wins even when it answers nullopt; the platform is asked only when the slot is
    // empty.
    const std::optional<bool> dark = readerSlot() ? readerSlot()() : internal::systemPrefersDark();
    return dark.value_or(false) ? Theme::DARK : Theme::LIGHT;
}

void setTheme(Theme theme, bool save)
{
    ConfigManager &manager = qconfig();
    manager.set(manager.config()->themeModeItem(), QVariant::fromValue(theme), save);
    updateStyleSheets();
    // Sends the manager's theme rather than the argument, which may be AUTO.
    emit manager.themeChanged(manager.theme());
}

void setThemeColor(const QColor &color, bool save)
{
    ConfigManager &manager = qconfig();
    manager.set(manager.config()->themeColorItem(), color, save);
    updateStyleSheets();
    emit manager.themeColorChanged(themeColor());
}

bool isDarkTheme()
{
    return qconfig().theme() == Theme::DARK;
}

Theme theme()
{
    return qconfig().theme();
}

QColor themeColor()
{
    ConfigManager &manager = qconfig();
    return manager.get(manager.config()->themeColorItem()).value<QColor>();
}

} // namespace kit
