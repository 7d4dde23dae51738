#include "kit/config_base.h"

#include "kit/config_item.h"
#include "kit/internal/json_groups.h"
#include "platform/console.h"
#include "platform/private_file.h"

#include <QFile>
#include <QFileInfo>

namespace kit {

ConfigBase::ConfigBase(QObject *parent)
    : QObject(parent)
{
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
    if (item->value() == value)
        return true;
    item->setValue(value);
    bool written = true;
    if (save)
        written = this->save();
    if (item->restart())
        emit appRestartSig();
    if (item == themeModeItem())
        emit themeChanged(item->value().value<Theme>());
    if (item == themeColorItem())
        emit themeColorChanged(item->value().value<QColor>());
    return written;
}

QByteArray ConfigBase::toJson(bool *complete) const
{
    internal::JsonGroups groups;
    bool all = true;
    for (const auto &[attribute, item] : m_items) {
        QJsonValue stored;
        all &= item->serialize(&stored);
        internal::addGroupValue(groups, item->group(), item->name(), stored);
    }
    if (complete)
        *complete = all;
    return internal::dumpGroups(groups);
}

void ConfigBase::backUpFile() const
{
    const QString backup = m_file + QStringLiteral(".bak");
    QFile::remove(backup);
    // Only a regular file is worth keeping: copying a pipe or a device would never end.
    if (!QFileInfo(m_file).isFile())
        return;
    // The copy takes the old file's mode, which an earlier version may have left wide.
    if (QFile::copy(m_file, backup))
        QFile::setPermissions(backup, QFile::ReadOwner | QFile::WriteOwner);
}

bool ConfigBase::save()
{
    if (m_backupBeforeWrite)
        backUpFile();
    bool complete = true;
    const QByteArray bytes = toJson(&complete);
    QString error;
    if (!platform::writePrivateFile(m_file, bytes, &error)) {
        console::line(QStringLiteral("设置文件写入失败: %1 (%2)").arg(m_file, error));
        return false;
    }
    m_backupBeforeWrite = false;
    return complete;
}

} // namespace kit
