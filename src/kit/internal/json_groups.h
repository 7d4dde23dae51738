#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kit::internal {

// A settings file as groups of keys, both in file order (QJsonObject would sort them).
using JsonMembers = std::vector<std::pair<QString, QJsonValue>>;
struct JsonGroup
{
    QString name;
    std::optional<JsonMembers> members; // nullopt: the member's value is not an object
};
using JsonGroups = std::vector<JsonGroup>;

// Adds key = value to the named group, creating the group at the end when new.
void addGroupValue(JsonGroups &groups, const QString &group, const QString &key,
                   const QJsonValue &value);

// Four-space indent, ": " between key and value, non-ASCII as is, no final line break.
QByteArray dumpGroups(const JsonGroups &groups);

struct ParsedGroups
{
    bool topIsObject = false;
    JsonGroups groups;
};
// Whether a group's key is worth reading; the values of the others are not converted.
using KeyFilter = std::function<bool(const QString &group, const QString &key)>;
// nullopt when the bytes are no valid UTF-8 JSON, start with a byte-order mark, or nest
// deeper than a settings file ever does.
std::optional<ParsedGroups> parseGroups(const QByteArray &bytes, const KeyFilter &wanted);

} // namespace kit::internal
