#pragma once

#include <QHash>
#include <QIcon>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace translate {
class Translation;
}

// Caption path -> unsaved flag, kept in the order the paths were first flagged.
class UnsavedFlags
{
public:
    bool value(const QString &path) const;
    void set(const QString &path, bool unsaved);
    bool any() const { return m_trueCount > 0; }
    // The flagged paths, in the map's order.
    QStringList flagged() const;
    void clear();

private:
    std::vector<std::pair<QString, bool>> m_entries;
    QHash<QString, qsizetype> m_index;
    qsizetype m_trueCount = 0;
};

// What the tag manager knows of the loaded folder; one instance for the whole program.
struct FolderState
{
    QStringList all_images;
    int current_index = -1;
    QString base_folder;
    std::optional<QString> current_txt_path;
    UnsavedFlags unsaved_changes;
    QHash<QString, QString> pending_content;
    QHash<QString, std::shared_ptr<translate::Translation>> translators; // "en_zh", "zh_en"
    QMap<QString, QIcon> category_icons;
};

FolderState &folder_state();
void resetFolderStateForTests();

struct FolderListing
{
    QStringList images; // folder + "/" + name, sorted by code points
    QString error;      // the system's description when the folder could not be listed
};
// The folder's entries (not recursive) whose names end in .png, .jpg, .jpeg, .bmp or .webp
// in any letter case; entries are not tested for being files.
FolderListing list_folder_images(const QString &folder);

// Orders texts by Unicode code points (UTF-16 order differs above U+D7FF).
bool code_point_less(const QString &a, const QString &b);
