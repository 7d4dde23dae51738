#pragma once

#include "kit/theme.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

namespace kit {

class ConfigBase;
class ConfigItem;

// The kit's global settings manager: bound to one settings object, whose file it reads
// at load and writes on set; it also keeps the theme in force.
class ConfigManager : public QObject
{
    Q_OBJECT
public:
    static ConfigManager &instance();
    // Drops the binding and the theme in force, for tests.
    static void resetForTests();

    enum class LoadResult { Complete, Missing, Unparsable, StoppedOnError };

    // Binds to config, makes file its file, and applies the file's values in file order.
    LoadResult load(const QString &file, ConfigBase *config);

    ConfigBase *config() const;
    QVariant get(const ConfigItem *item) const;
    bool set(ConfigItem *item, const QVariant &value, bool save = true);

    Theme theme() const { return m_theme; }

signals:
    // Raised after the kit has restyled for a new theme or accent colour.
    void themeChanged(kit::Theme theme);
    void themeColorChanged(const QColor &color);

private:
    explicit ConfigManager(QObject *parent = nullptr);
    void bind(ConfigBase *config);
    friend void setTheme(Theme, bool);
    friend void setThemeColor(const QColor &, bool);

    ConfigBase *m_default = nullptr;
    QPointer<ConfigBase> m_config;
    Theme m_theme = Theme::LIGHT;
    QMetaObject::Connection m_themeConnection;
};

inline ConfigManager &qconfig()
{
    return ConfigManager::instance();
}

} // namespace kit
