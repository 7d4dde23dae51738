/*
 * Implements settings items that hold a value already passed through their validator. Code sets
 * values with setValue(); deserializeFrom() first turns JSON into a value and then takes the same
 * path. The options and colour items reuse this and differ in the validator and serializer they
 * pass in.
 */
#include "kit/config_item.h"

namespace kit {

// A null validator or serializer is replaced by the base class, which accepts everything. The
// starting value is corrected through m_validator, since the parameter may be moved from by then;
// this needs m_validator to stay declared before m_value.
ConfigItem::ConfigItem(QString group, QString name, const QVariant &defaultValue,
                       std::shared_ptr<const ConfigValidator> validator,
                       std::shared_ptr<const ConfigSerializer> serializer, bool restart,
                       QObject *parent)
    : QObject(parent)
    , m_group(std::move(group))
    , m_name(std::move(name))
    , m_default(defaultValue)
    , m_validator(validator ? std::move(validator) : std::make_shared<ConfigValidator>())
    , m_serializer(serializer ? std::move(serializer) : std::make_shared<ConfigSerializer>())
    , m_restart(restart)
    , m_value(m_validator->correct(defaultValue))
{
}

void ConfigItem::setValue(const QVariant &value)
{
    const QVariant corrected = m_validator->correct(value);
    // QVariant treats int 1 and double 1.0 as equal, so the type is compared as well.
    if (corrected == m_value && corrected.typeId() == m_value.typeId())
        return;
    // Stored before the signal, so a slot that reads value() sees the new one.
    m_value = corrected;
    emit valueChanged(m_value);
}

bool ConfigItem::serialize(QJsonValue *stored) const
{
    *stored = m_serializer->serialize(m_value);
    return true;
}

bool ConfigItem::deserializeFrom(const QJsonValue &stored)
{
    const std::optional<QVariant> value = m_serializer->deserialize(stored);
    // A rejected value leaves the item as it was. One that the serializer accepts but the
    // validator does not is corrected and still counts as success.
    if (!value)
        return false;
    setValue(*value);
    return true;
}

// The base gets a copy of the pointer and only m_options takes it by move: the base is built
// first, so moving there would leave m_options null.
OptionsConfigItem::OptionsConfigItem(QString group, QString name, const QVariant &defaultValue,
                                     std::shared_ptr<const OptionsValidator> validator,
                                     std::shared_ptr<const ConfigSerializer> serializer,
                                     bool restart, QObject *parent)
    : ConfigItem(std::move(group), std::move(name), defaultValue, validator,
                 std::move(serializer), restart, parent)
    , m_options(std::move(validator))
{
}

OptionsConfigItem *makeThemeModeItem(const QString &group, const QString &name, Theme defaultMode,
                                     bool restart, QObject *parent)
{
    QVariantList options;
    EnumSerializer::Members members;
    // The order matters: OptionsValidator falls back to the first option, here LIGHT.
    for (Theme theme : {Theme::LIGHT, Theme::DARK, Theme::AUTO}) {
        options.append(QVariant::fromValue(theme));
        members.emplace_back(options.constLast(), themeName(theme));
    }
    return new OptionsConfigItem(group, name, QVariant::fromValue(defaultMode),
                                 std::make_shared<OptionsValidator>(options),
                                 std::make_shared<EnumSerializer>(std::move(members)), restart, parent);
}

ColorConfigItem::ColorConfigItem(QString group, QString name, const QColor &defaultColor,
                                 bool restart, QObject *parent)
    : ConfigItem(std::move(group), std::move(name), defaultColor,
                 std::make_shared<ColorValidator>(defaultColor),
                 std::make_shared<ArgbColorSerializer>(), restart, parent)
{
}

} // namespace kit
