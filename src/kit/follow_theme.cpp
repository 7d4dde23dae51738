#include "kit/follow_theme.h"

#include "kit/config_manager.h"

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
    QObject::connect(&qconfig(), &ConfigManager::themeChanged, widget, refresh);
    QObject::connect(&qconfig(), &ConfigManager::themeColorChanged, widget, refresh);
}

} // namespace kit
