/*
 * Runs a widget's restyling at once and again on each theme or accent signal, with a repaint after
 * it.
 */
#include "kit/follow_theme.h"

#include "kit/config_manager.h"

#include <QPalette>
#include <QWidget>

namespace kit {

void followTheme(QWidget *widget, std::function<void()> restyle)
{
    auto refresh = [widget, restyle = std::move(restyle)] {
        if (restyle)
            restyle();
        widget->update();
    };
    refresh();
    // With the widget as context, Qt drops the connection when it is destroyed, so the captured
    // pointer cannot outlive it.
    QObject::connect(&qconfig(), &ConfigManager::themeChanged, widget, refresh);
    QObject::connect(&qconfig(), &ConfigManager::themeColorChanged, widget, refresh);
}

void followThemeText(QWidget *widget, QColor ThemeTokens::*colour)
{
    followTheme(widget, [widget, colour] {
        QPalette p = widget->palette();
        p.setColor(QPalette::WindowText, tokens().*colour);
        widget->setPalette(p);
    });
}

} // namespace kit
