#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace kit {

// Turns a settings value into its stored JSON value and back. deserialize gives
// nullopt for a stored value it rejects; that ends a settings load.
class ConfigSerializer
{
public:
    virtual ~ConfigSerializer() = default;
    virtual QJsonValue serialize(const QVariant &value) const;
    virtual std::optional<QVariant> deserialize(const QJsonValue &stored) const;
};

// Stores each enumeration member as its text; an unknown text is rejected.
class EnumSerializer : public ConfigSerializer
{
public:
    using Members = std::vector<std::pair<QVariant, QString>>;
    explicit EnumSerializer(Members members);
    QJsonValue serialize(const QVariant &value) const override;
    std::optional<QVariant> deserialize(const QJsonValue &stored) const override;

private:
    Members m_members;
};

// The kit's accent colour: # and eight lower-case hex digits, alpha first.
class ArgbColorSerializer : public ConfigSerializer
{
public:
    QJsonValue serialize(const QVariant &value) const override;
    std::optional<QVariant> deserialize(const QJsonValue &stored) const override;
};

} // namespace kit
