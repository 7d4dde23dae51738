/*
 * Converts settings values to JSON and back: directly, through a table of texts, or as colour
 * text. Only the table version rejects a stored value; the colour version passes on an invalid
 * colour instead.
 */
#include "kit/config_serializer.h"

#include <QColor>

namespace kit {

QJsonValue ConfigSerializer::serialize(const QVariant &value) const
{
    return QJsonValue::fromVariant(value);
}

std::optional<QVariant> ConfigSerializer::deserialize(const QJsonValue &stored) const
{
    return stored.toVariant();
}

EnumSerializer::EnumSerializer(Members members)
    : m_members(std::move(members))
{
}

QJsonValue EnumSerializer::serialize(const QVariant &value) const
{
    for (const auto &[member, text] : m_members) {
        if (member == value)
            return text;
    }
    // A value outside the table becomes null, which deserialize() would reject as no string.
    return QJsonValue::Null;
}

std::optional<QVariant> EnumSerializer::deserialize(const QJsonValue &stored) const
{
    if (!stored.isString())
        return std::nullopt;
    for (const auto &[member, text] : m_members) {
        // The match is exact and case-sensitive: "dark" is not "Dark".
        if (text == stored.toString())
            return member;
    }
    return std::nullopt;
}

QJsonValue ArgbColorSerializer::serialize(const QVariant &value) const
{
    // An opaque 00 9f aa becomes "#ff009faa".
    return value.value<QColor>().name(QColor::HexArgb);
}

std::optional<QVariant> ArgbColorSerializer::deserialize(const QJsonValue &stored) const
{
    // A value that names no colour is no error: the item's validator makes it the default.
    if (!stored.isString())
        return QVariant(QColor());
    return QColor::fromString(stored.toString());
}

} // namespace kit
