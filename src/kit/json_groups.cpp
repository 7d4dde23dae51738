/*
 * Converts settings between JSON bytes and ordered groups of Qt values. Reading filters keys
 * during the parse and then converts what is left; writing builds an ordered tree and dumps it.
 * File order holds for groups and their keys, while objects nested deeper pass through
 * QJsonObject, which sorts its keys.
 */
#include "kit/internal/json_groups.h"

#include <QJsonArray>
#include <QJsonObject>

#include <nlohmann/json.hpp>

namespace kit::internal {
namespace {

using Json = nlohmann::ordered_json;

// Our files nest two levels; anything far deeper is refused before it is converted.
constexpr int MAX_DEPTH = 16;

// The size is passed along, so a null character inside the text does not cut it short.
std::string utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

Json toJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        // QJsonValue has one type for all numbers; the variant shows whether it holds an integer.
        // Written as a double, 3 would come out as 3.0.
        const QVariant v = value.toVariant();
        if (v.typeId() == QMetaType::LongLong)
            return v.toLongLong();
        return value.toDouble();
    }
    case QJsonValue::String:
        return utf8(value.toString());
    case QJsonValue::Array: {
        Json array = Json::array();
        for (const QJsonValue &element : value.toArray())
            array.push_back(toJson(element));
        return array;
    }
    case QJsonValue::Object: {
        Json object = Json::object();
        const QJsonObject source = value.toObject();
        for (auto it = source.begin(); it != source.end(); ++it)
            object[utf8(it.key())] = toJson(it.value());
        return object;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return nullptr;
}

QJsonValue fromJson(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return qint64(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
        const auto u = value.get<std::uint64_t>();
        // The parser reports non-negative integers as unsigned. Up to 9223372036854775807 they fit
        // qint64 exactly; larger ones become a double and may lose their last digits.
        if (u <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return qint64(u);
        return double(u);
    }
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string:
        return fromUtf8(value.get_ref<const std::string &>());
    case Json::value_t::array: {
        QJsonArray array;
        for (const Json &element : value)
            array.append(fromJson(element));
        return array;
    }
    case Json::value_t::object: {
        QJsonObject object;
        for (const auto &[key, element] : value.items())
            object.insert(fromUtf8(key), fromJson(element));
        return object;
    }
    default:
        return QJsonValue::Null;
    }
}

} // namespace

// Appends without looking for an equal key, so a key added twice is stored twice; dumpGroups then
// writes the last value at the first one's place.
void addGroupValue(JsonGroups &groups, const QString &group, const QString &key,
                   const QJsonValue &value)
{
    for (JsonGroup &g : groups) {
        if (g.name == group) {
            g.members->emplace_back(key, value);
            return;
        }
    }
    groups.push_back({group, JsonMembers{{key, value}}});
}

QByteArray dumpGroups(const JsonGroups &groups)
{
    Json top = Json::object();
    for (const JsonGroup &g : groups) {
        Json members = Json::object();
        // A group without members (nullopt) is written as an empty object.
        for (const auto &[key, value] : g.members.value_or(JsonMembers{}))
            members[utf8(key)] = toJson(value);
        top[utf8(g.name)] = std::move(members);
    }
    // The replace handler puts a substitute character in place of invalid UTF-8, where the default
    // handler would throw.
    const std::string text = top.dump(4, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::optional<ParsedGroups> parseGroups(const QByteArray &bytes, const KeyFilter &wanted)
{
    // The parser would skip a byte-order mark silently, so it has to be refused beforehand.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return std::nullopt;
    // The parser itself is iterative; the callback drops unwanted values as they are read,
    // so nothing deep is ever built, converted or destroyed recursively.
    bool tooDeep = false;
    QString group;
    const Json::parser_callback_t filter = [&](int depth, Json::parse_event_t event, Json &parsed) {
        // Checked before the event type, so that nested arrays, which have no keys, count as well.
        // The flag is needed because returning false merely drops the value and the parse still
        // succeeds.
        if (depth > MAX_DEPTH) {
            tooDeep = true;
            return false;
        }
        if (event != Json::parse_event_t::key)
            return true;
        const QString key = fromUtf8(parsed.get_ref<const std::string &>());
        // Depth 1 is a group name, depth 2 a key inside that group. The name is remembered because
        // the group's keys arrive after it. Keys at greater depth are dropped, so an object inside
        // a wanted value comes out empty.
        if (depth == 1) {
            group = key;
            return true;
        }
        return depth == 2 && wanted(group, key);
    };
    // With exceptions off, malformed or empty input yields a discarded value, tested below.
    const Json top = Json::parse(bytes.constBegin(), bytes.constEnd(), filter, false);
    if (tooDeep || top.is_discarded())
        return std::nullopt;
    ParsedGroups parsed;
    parsed.topIsObject = top.is_object();
    if (!parsed.topIsObject)
        return parsed;
    for (const auto &[name, value] : top.items()) {
        // Stays nullopt when the value is no object; an object whose keys were all filtered out
        // gets an empty list instead.
        JsonGroup group{fromUtf8(name), std::nullopt};
        if (value.is_object()) {
            JsonMembers members;
            for (const auto &[key, element] : value.items())
                members.emplace_back(fromUtf8(key), fromJson(element));
            group.members = std::move(members);
        }
        parsed.groups.push_back(std::move(group));
    }
    return parsed;
}

} // namespace kit::internal
