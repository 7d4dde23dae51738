#include "kit/config_base.h"

#include "kit/config_item.h"
#include "kit/internal/json_groups.h"
#include "platform/console.h"
#include "platform/private_file.h"

#include <QFile>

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

QByteArray ConfigBase::toJson() const
{
    internal::JsonGroups groups;
    for (const auto &[attribute, item] : m_items)
        internal::addGroupValue(groups, item->group(), item->name(), item->serialize());
    return internal::dumpGroups(groups);
}

bool ConfigBase::save()
{
    if (m_backupBeforeWrite && QFile::exists(m_file)) {
        const QString backup = m_file + QStringLiteral(".bak");
        QFile::remove(backup);
        QFile::copy(m_file, backup);
    }
    QString error;
    if (!platform::writePrivateFile(m_file, toJson(), &error)) {
        console::line(QStringLiteral("设置文件写入失败: %1 (%2)").arg(m_file, error));
        return false;
    }
    m_backupBeforeWrite = false;
    return true;
}

} // namespace kit
