#pragma once

#include "kit/config_serializer.h"
#include "kit/config_validator.h"
#include "kit/theme.h"

#include <QObject>
#include <QVariant>

#include <memory>

namespace kit {

// A typed setting: group, key, default, validator, serializer and restart flag.
// valueChanged is raised synchronously, only when the stored value really changes.
class ConfigItem : public QObject
{
    Q_OBJECT
public:
    ConfigItem(QString group, QString name, const QVariant &defaultValue,
               std::shared_ptr<const ConfigValidator> validator = {},
               std::shared_ptr<const ConfigSerializer> serializer = {},
               bool restart = false, QObject *parent = nullptr);

    const QString &group() const { return m_group; }
    const QString &name() const { return m_name; }
    QString key() const { return m_group + QLatin1Char('.') + m_name; }
    const QVariant &defaultValue() const { return m_default; }
    bool restart() const { return m_restart; }
    const ConfigValidator &validator() const { return *m_validator; }

    const QVariant &value() const { return m_value; }
    // Stores the value passed through the validator; raises valueChanged when it differs.
    virtual void setValue(const QVariant &value);

    // The stored JSON form of the current value. False when the value cannot be stored as
    // it is; stored then holds what the file held before.
    virtual bool serialize(QJsonValue *stored) const;
    // Takes a stored value through serializer and validator; false when the serializer rejects it.
    virtual bool deserializeFrom(const QJsonValue &stored);

signals:
    void valueChanged(const QVariant &value);

protected:
    const ConfigSerializer &serializer() const { return *m_serializer; }

private:
    QString m_group;
    QString m_name;
    QVariant m_default;
    std::shared_ptr<const ConfigValidator> m_validator;
    std::shared_ptr<const ConfigSerializer> m_serializer;
    bool m_restart = false;
    QVariant m_value;
};

// A settings item whose values are a fixed list of options, in the order cards list them.
class OptionsConfigItem : public ConfigItem
{
    Q_OBJECT
public:
    OptionsConfigItem(QString group, QString name, const QVariant &defaultValue,
                      std::shared_ptr<const OptionsValidator> validator,
                      std::shared_ptr<const ConfigSerializer> serializer = {},
                      bool restart = false, QObject *parent = nullptr);

    const QVariantList &options() const { return m_options->options(); }

private:
    std::shared_ptr<const OptionsValidator> m_options;
};

// A theme-mode setting over light, dark and follow-system, stored "Light", "Dark" or "Auto".
OptionsConfigItem *makeThemeModeItem(const QString &group, const QString &name, Theme defaultMode,
                                     bool restart, QObject *parent);

// A colour setting stored as # and eight hex digits, alpha first.
class ColorConfigItem : public ConfigItem
{
    Q_OBJECT
public:
    ColorConfigItem(QString group, QString name, const QColor &defaultColor,
                    bool restart = false, QObject *parent = nullptr);
};

} // namespace kit
