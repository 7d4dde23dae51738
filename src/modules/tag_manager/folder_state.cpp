#include "modules/tag_manager/folder_state.h"

#include <QDir>

#include <algorithm>

#ifdef Q_OS_WIN
#include <QDirIterator>
#else
#include <cerrno>
#include <cstring>
#include <dirent.h>
#endif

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

namespace {

bool is_image_name(QStringView name)
{
    for (const char *suffix : {".png", ".jpg", ".jpeg", ".bmp", ".webp"}) {
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The folder's entry names without "." and "..", or the system's error text.
bool list_names(const QString &folder, QStringList *names, QString *error)
{
#ifdef Q_OS_WIN
    const QDir dir(folder);
    if (!dir.exists() || !dir.isReadable()) {
        *error = QStringLiteral("无法访问文件夹: '%1'").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
         it.hasNext();) {
        it.next();
        names->append(it.fileName());
    }
    return true;
#else
    // readdir gives the names without a stat per entry, which matters for large folders.
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        *error = QStringLiteral("[Errno %1] %2: '%3'")
                     .arg(errno)
                     .arg(QString::fromLocal8Bit(std::strerror(errno)), folder);
        return false;
    }
    while (const dirent *entry = readdir(dir)) {
        const char *n = entry->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        names->append(QFile::decodeName(n));
    }
    closedir(dir);
    return true;
#endif
}

} // namespace

FolderListing list_folder_images(const QString &folder)
{
    FolderListing listing;
    QStringList names;
    if (!list_names(folder, &names, &listing.error))
        return listing;
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString &n) { return !is_image_name(n); }),
                names.end());
    std::sort(names.begin(), names.end(), code_point_less);
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    listing.images.reserve(names.size());
    for (const QString &name : std::as_const(names))
        listing.images.append(prefix + name);
    return listing;
}

bool code_point_less(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        // Surrogates stand for code points above every BMP unit: move them to the top.
        auto rank = [](char16_t u) -> char32_t {
            if (u >= 0xD800 && u <= 0xDFFF)
                return char32_t(u) + 0x2000;
            if (u >= 0xE000)
                return char32_t(u) - 0x800;
            return u;
        };
        return rank(x) < rank(y);
    }
    return a.size() < b.size();
}
