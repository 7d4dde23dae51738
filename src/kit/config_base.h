#pragma once

#include "kit/theme.h"

#include <QObject>
#include <QString>

#include <map>

namespace kit {

class ConfigItem;
class OptionsConfigItem;

// The settings group in which the kit keeps its own theme mode and accent colour.
inline constexpr char KIT_GROUP[] = "HalvaneKit";

// A settings object: a set of settings items, each under an attribute name, written to
// one JSON file. It starts with the kit's theme-mode and accent-colour items, which a
// subclass may replace by registering its own under the same attribute names.
class ConfigBase : public QObject
{
    Q_OBJECT
public:
    explicit ConfigBase(QObject *parent = nullptr);
    ~ConfigBase() override;

    ConfigItem *themeModeItem() const;
    ConfigItem *themeColorItem() const;

    const QString &file() const { return m_file; }
    void setFile(const QString &file) { m_file = file; }

    QVariant get(const ConfigItem *item) const;
    // Stores the value and, when save is set, rewrites the file. Returns false only when
    // the write failed (the value is stored and announced all the same).
    bool set(ConfigItem *item, const QVariant &value, bool save = true);
    // False when the file could not be written, or an item's value could not be stored;
    // raises saved or saveFailed.
    bool save();
    // The file's bytes: groups and keys in ascending order of the items' attribute names.
    // unstored, when given, receives the full keys of the items whose value could not be
    // stored (the file keeps what it held for them).
    QByteArray toJson(QStringList *unstored = nullptr) const;

    ConfigItem *itemByKey(const QString &fullKey) const;
    // Set the file aside before the next overwrite (set after a partial load): it is moved
    // to backupFile(), whatever its size, and the new file is written in its place.
    void setBackupBeforeNextWrite(bool backup) { m_backupBeforeWrite = backup; }
    // Only a regular file is worth keeping: a pipe or a device is simply replaced.
    bool setsFileAsideAtNextSave() const;
    QString backupFile() const { return m_file + QStringLiteral(".bak"); }

signals:
    void appRestartSig();
    void themeChanged(kit::Theme theme);
    void themeColorChanged(const QColor &color);
    // Raised by each save: saved when every value was written, else saveFailed with a text
    // for the user that names the file and says why.
    void saved();
    void saveFailed(const QString &message);

protected:
    // Registers an item under its attribute name; an earlier item of that name is replaced.
    void addItem(const QString &attributeName, ConfigItem *item);

private:
    bool failSave(const QString &message);

    std::map<QString, ConfigItem *> m_items; // attribute name -> item, in attribute order
    QString m_file = QStringLiteral("config/config.json");
    bool m_backupBeforeWrite = false;
};

} // namespace kit
