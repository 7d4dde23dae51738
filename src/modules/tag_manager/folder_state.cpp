#include "modules/tag_manager/folder_state.h"

bool UnsavedFlags::value(const QString &path) const
{
    const auto it = m_index.constFind(path);
    return it != m_index.cend() && m_entries[size_t(*it)].second;
}

void UnsavedFlags::set(const QString &path, bool unsaved)
{
    const auto it = m_index.constFind(path);
    if (it == m_index.cend()) {
        m_index.insert(path, qsizetype(m_entries.size()));
        m_entries.emplace_back(path, unsaved);
        m_trueCount += unsaved;
        return;
    }
    bool &flag = m_entries[size_t(*it)].second;
    m_trueCount += int(unsaved) - int(flag);
    flag = unsaved;
}

QStringList UnsavedFlags::flagged() const
{
    QStringList paths;
    for (const auto &[path, unsaved] : m_entries) {
        if (unsaved)
            paths.append(path);
    }
    return paths;
}

void UnsavedFlags::clear()
{
    m_entries.clear();
    m_index.clear();
    m_trueCount = 0;
}

FolderState &folder_state()
{
    static FolderState state;
    return state;
}

void resetFolderStateForTests()
{
    folder_state() = FolderState();
}
