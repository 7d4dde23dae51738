/*
 * Turns the saved appearance settings into what the kit shows. The connect function ties the value
 * signals of three settings items to the apply function, which takes no argument and so can be
 * called at any moment. The theme must go in before the accent colour, since the fallback accent
 * depends on it.
 */
#include "theme_application.h"

#include "config.h"
#include "modules/app_manager.h"
#include "kit/config_item.h"
#include "kit/theme.h"
#include "platform/console.h"

#include <QColor>

void apply_theme_and_style()
{
    console::line(QStringLiteral("正在应用新的主题和样式..."));
    AppSettings &settings = cfg();
    kit::setTheme(settings.get(settings.themeMode).value<kit::Theme>());

    const auto color_mode = settings.get(settings.colorOption).value<ColorOption>();
    const QVariant custom_color = settings.get(settings.themeColor);
    if (color_mode == ColorOption::CUSTOM && custom_color.value<QColor>().isValid()) {
        const QColor color = custom_color.value<QColor>();
        kit::setThemeColor(color);
        console::line(QStringLiteral("应用用户自定义主题色: ") + color.name());
    } else {
        // Also taken when custom mode is on but the stored colour is invalid. isDarkTheme() is
        // asked after setTheme() above, so the accent suits the new theme.
        kit::setThemeColor(QColor(kit::isDarkTheme() ? QStringLiteral("#ED96A9") : QStringLiteral("#28afe9")));
    }

    // Comes last so that the handler finds the theme and colour already changed.
    if (ApplicationManager *manager = ApplicationManager::instance())
        manager->onThemeChanged();
}

void connect_theme_settings()
{
    AppSettings &settings = cfg();
    for (kit::ConfigItem *item : {static_cast<kit::ConfigItem *>(settings.themeMode),
                                  static_cast<kit::ConfigItem *>(settings.colorOption), settings.themeColor})
        QObject::connect(item, &kit::ConfigItem::valueChanged, item, [] { apply_theme_and_style(); });
}
