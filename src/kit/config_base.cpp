/*
 * Keeps settings items by attribute name and writes them all to one JSON file. set() stores a
 * value, saves, then announces the change; save() serialises the items, moves the old file aside
 * if asked, then writes. The request to set the file aside stays in m_backupBeforeWrite until a
 * write succeeds.
 */
#include "kit/config_base.h"

#include "kit/config_item.h"
#include "kit/internal/json_groups.h"
#include "platform/console.h"
#include "platform/private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace kit {
namespace {

// A rename: nothing of the file is read, whatever its size. The system's reason when it failed.
std::optional<QString> moveFile(const QString &from, const QString &to)
{
    std::error_code failure;
    // The error_code overload reports failure instead of throwing. An existing file at the target
    // is replaced.
    std::filesystem::rename(QFile(from).filesystemFileName(), QFile(to).filesystemFileName(), failure);
    if (!failure)
        return std::nullopt;
    return QString::fromLocal8Bit(failure.message());
}

// A file as the user is told of it: whole, whatever the working folder.
QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

ConfigBase::ConfigBase(QObject *parent)
    : QObject(parent)
{
    // Both names must be registered: themeModeItem() and themeColorItem() look them up with at(),
    // which throws when one is absent.
    addItem(QStringLiteral("themeMode"),
            makeThemeModeItem(KIT_GROUP, QStringLiteral("ThemeMode"), Theme::LIGHT, false, this));
    addItem(QStringLiteral("themeColor"),
            new ColorConfigItem(KIT_GROUP, QStringLiteral("ThemeColor"), QColor(0x00, 0x9f, 0xaa),
                                false, this));
}

ConfigBase::~ConfigBase() = default;

void ConfigBase::addItem(const QString &attributeName, ConfigItem *item)
{
    m_items[attributeName] = item;
}

ConfigItem *ConfigBase::themeModeItem() const
{
    return m_items.at(QStringLiteral("themeMode"));
}

ConfigItem *ConfigBase::themeColorItem() const
{
    return m_items.at(QStringLiteral("themeColor"));
}

ConfigItem *ConfigBase::itemByKey(const QString &fullKey) const
{
    // The map is ordered by attribute name, not by key, so each item is asked: "themeMode" is
    // found as "HalvaneKit.ThemeMode".
    for (const auto &[attribute, item] : m_items) {
        if (item->key() == fullKey)
            return item;
    }
    return nullptr;
}

QVariant ConfigBase::get(const ConfigItem *item) const
{
    return item->value();
}

bool ConfigBase::set(ConfigItem *item, const QVariant &value, bool save)
{
    // An equal value is neither saved nor announced, and counts as success.
    if (item->value() == value)
        return true;
    item->setValue(value);
    bool written = true;
    if (save)
        written = this->save();
    if (item->restart())
        emit appRestartSig();
    // Compared by pointer, so an item a subclass registered under the same name counts too. The
    // signal carries the value read back from the item, after its validator.
    if (item == themeModeItem())
        emit themeChanged(item->value().value<Theme>());
    if (item == themeColorItem())
        emit themeColorChanged(item->value().value<QColor>());
    return written;
}

QByteArray ConfigBase::toJson(QStringList *unstored) const
{
    internal::JsonGroups groups;
    for (const auto &[attribute, item] : m_items) {
        QJsonValue stored;
        // serialize() must stand first in the condition: it fills stored even when no list was
        // given.
        if (!item->serialize(&stored) && unstored)
            unstored->append(item->key());
        internal::addGroupValue(groups, item->group(), item->name(), stored);
    }
    return internal::dumpGroups(groups);
}

bool ConfigBase::setsFileAsideAtNextSave() const
{
    return m_backupBeforeWrite && QFileInfo(m_file).isFile();
}

bool ConfigBase::save()
{
    QStringList unstored;
    const QByteArray bytes = toJson(&unstored);
    // Kept in a local because after the move the file is gone and the same question would be
    // answered false.
    const bool setAside = setsFileAsideAtNextSave();
    if (setAside) {
        // When the move fails nothing is written, so the old file is not overwritten.
        if (const std::optional<QString> reason = moveFile(m_file, backupFile()))
            return failSave(QStringLiteral("无法将设置文件 %1 移至 %2: %3")
                                .arg(shownPath(m_file), shownPath(backupFile()), *reason));
        // It keeps the old file's mode, which an earlier version may have left wide.
        QFile::setPermissions(backupFile(), QFile::ReadOwner | QFile::WriteOwner);
    }
    QString error;
    if (!platform::writePrivateFile(m_file, bytes, &error)) {
        // A failed save leaves the file where it was, to be set aside at the next one.
        if (setAside)
            moveFile(backupFile(), m_file);
        return failSave(QStringLiteral("无法写入设置文件 %1: %2").arg(shownPath(m_file), error));
    }
    // Cleared even if some values could not be stored: the old file is already in the backup, and
    // a second move would replace it with the file just written.
    m_backupBeforeWrite = false;
    if (!unstored.isEmpty()) {
        emit saveFailed(QStringLiteral("设置 %1 无法保存，设置文件 %2 中保留原来的值")
                            .arg(unstored.join(QStringLiteral("、")), shownPath(m_file)));
        return false;
    }
    emit saved();
    return true;
}

bool ConfigBase::failSave(const QString &message)
{
    console::line(message);
    emit saveFailed(message);
    return false;
}

} // namespace kit
