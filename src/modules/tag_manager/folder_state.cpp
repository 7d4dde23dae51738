#include "modules/tag_manager/folder_state.h"

#include <QDir>

#include <algorithm>
#include <string>
#include <string_view>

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

template <typename Name>
bool is_image_name(const Name &name)
{
    for (const char *suffix : {".png", ".jpg", ".jpeg", ".bmp", ".webp"}) {
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

FolderListing list_folder_images(const QString &folder)
{
    FolderListing listing;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
#ifdef Q_OS_WIN
    const QDir dir(folder);
    if (!dir.exists() || !dir.isReadable()) {
        listing.error = QStringLiteral("无法访问文件夹: '%1'").arg(QDir::toNativeSeparators(folder));
        return listing;
    }
    QStringList names;
    for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
         it.hasNext();) {
        it.next();
        if (is_image_name(it.fileName()))
            names.append(it.fileName());
    }
    std::sort(names.begin(), names.end(), code_point_less);
    for (const QString &name : std::as_const(names))
        listing.images.append(prefix + name);
#else
    // readdir gives the names without a stat per entry, which matters for large folders;
    // UTF-8 byte order is code-point order, so the raw names sort as they are.
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        listing.error = QStringLiteral("[Errno %1] %2: '%3'")
                            .arg(errno)
                            .arg(QString::fromLocal8Bit(std::strerror(errno)), folder);
        return listing;
    }
    // The names live in one buffer and are sorted as views: no allocation per entry.
    std::string buffer;
    std::vector<std::pair<size_t, size_t>> names; // offset, length
    while (const dirent *entry = readdir(dir)) {
        const size_t length = std::strlen(entry->d_name);
        // The suffixes are ASCII, so the UTF-8 bytes can be matched as Latin-1.
        if (!is_image_name(QLatin1String(entry->d_name, qsizetype(length))))
            continue;
        names.emplace_back(buffer.size(), length);
        buffer.append(entry->d_name, length);
    }
    closedir(dir);
    const auto view = [&buffer](const std::pair<size_t, size_t> &n) {
        return std::string_view(buffer.data() + n.first, n.second);
    };
    std::sort(names.begin(), names.end(),
              [&view](const auto &a, const auto &b) { return view(a) < view(b); });
    // File names on Linux are UTF-8; each path is decoded in one piece, folder included.
    const QByteArray prefixBytes = prefix.toUtf8();
    std::string path(prefixBytes.constData(), size_t(prefixBytes.size()));
    listing.images.reserve(qsizetype(names.size()));
    for (const auto &name : names) {
        path.resize(size_t(prefixBytes.size()));
        path.append(view(name));
        listing.images.append(QString::fromUtf8(path.data(), qsizetype(path.size())));
    }
#endif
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
