#include "modules/tag_manager/caption_files.h"

#include "modules/tag_manager/folder_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

namespace {

constexpr char16_t BOM = 0xFEFF;
// Captions are short; anything larger is not a caption and is not loaded into the editor.
constexpr qint64 MAX_CAPTION_BYTES = 16 * 1024 * 1024;

// Refuses paths that are not plain caption files of the loaded folder: special files,
// oversized files and links that lead out of the folder.
std::optional<QString> unsafe_path_reason(const QFileInfo &info)
{
    const QString path = info.filePath();
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        const QString folder = QFileInfo(folder_state().base_folder.isEmpty()
                                             ? info.absolutePath()
                                             : folder_state().base_folder)
                                   .canonicalFilePath();
        if (target.isEmpty())
            return QStringLiteral("链接指向的文件不存在: %1").arg(path);
        if (folder.isEmpty() || !target.startsWith(folder + QLatin1Char('/')))
            return QStringLiteral("链接指向文件夹之外，已拒绝: %1").arg(path);
    }
    if (!info.exists())
        return std::nullopt;
    if (info.isDir())
        return QStringLiteral("路径是一个文件夹: %1").arg(path);
    if (!info.isFile())
        return QStringLiteral("不是普通文件: %1").arg(path);
    if (info.size() > MAX_CAPTION_BYTES)
        return QStringLiteral("文件过大 (超过 16 MiB): %1").arg(path);
    return std::nullopt;
}

// Such text has no UTF-8 form; writing it would silently put U+FFFD into the file.
bool has_lone_surrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

#ifndef Q_OS_WIN
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}
#endif

#ifdef Q_OS_WIN
// A new file: 0666 less the umask, as an ordinary open makes it.
bool write_in_place(const QString &target, const QString &shownPath, const QByteArray &bytes, QString *error)
{
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
        || !file.flush()) {
        *error = QStringLiteral("无法写入文件 %1: %2").arg(shownPath, file.errorString());
        return false;
    }
    return true;
}
#else
// Writes bytes at the start of the file; false with errno set when the file system refuses.
// QFile reports a write that stops part way without a reason, which would leave the user
// with "Unknown error" for a full disk.
bool write_all(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        done += written;
    }
    return true;
}

// Claims the room for size bytes at the start of the file without changing its text; false
// with errno set. Where the file system cannot do it, the C library does it by writing zeros
// past the end and into holes only (for which it must be able to read the file).
bool reserve(int fd, off_t oldSize, off_t size)
{
    if (size == 0)
        return true;
    const int refused = ::posix_fallocate(fd, 0, size);
    if (refused == 0)
        return true;
    (void)::ftruncate(fd, oldSize); // it may have grown the file part way
    errno = refused;
    return false;
}

// Writes the file itself, where a copy could not stand in for it. The new length is reserved
// before a byte changes, so a full disk refuses with the old text whole; the new bytes then go
// over the old ones and only then is the file cut to their length, so no failure leaves it
// shorter than the old text. A new file gets 0666 less the umask.
bool write_in_place(const QString &target, const QString &shownPath, const QByteArray &bytes, QString *error)
{
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        *error = QStringLiteral("无法写入文件 %1: %2").arg(shownPath, systemError());
        return false;
    }
    struct stat old {};
    const bool written = ::fstat(fd, &old) == 0 && reserve(fd, old.st_size, off_t(bytes.size()))
                         && write_all(fd, bytes) && ::ftruncate(fd, off_t(bytes.size())) == 0;
    QString reason = written ? QString() : systemError();
    if (::close(fd) != 0 && written)
        reason = systemError();
    if (!reason.isEmpty()) {
        *error = QStringLiteral("无法写入文件 %1: %2").arg(shownPath, reason);
        return false;
    }
    return true;
}
#endif

// Replaces the file through a temporary file beside it and a rename, so a failed or
// interrupted write leaves the old caption whole. Unlike QSaveFile it does not sync every
// file to disk, which made saving a large folder several times slower than the writes.
// Where the copy could not stand in for the file (a new file, several hard links, a folder
// where no file may be made, an owner the copy cannot be given) the file is written in place,
// as an ordinary open would. A temporary file that cannot be made or written (a full disk)
// refuses the save: writing in place then could cut the caption.
bool replace_file(const QFileInfo &info, const QByteArray &bytes, QString *error)
{
    const QString path = info.filePath();
    const QString target = info.isSymLink() ? info.canonicalFilePath() : path;
    const QFileInfo targetInfo = info.isSymLink() ? QFileInfo(target) : info;
#ifdef Q_OS_WIN
    if (!targetInfo.exists())
        return write_in_place(target, path, bytes, error);
    if (!targetInfo.isWritable()) {
        *error = QStringLiteral("无法写入文件 %1: 文件是只读的").arg(path);
        return false;
    }
#else
    const QByteArray native = QFile::encodeName(target);
    struct stat old {};
    if (::stat(native.constData(), &old) != 0) {
        if (errno == ENOENT)
            return write_in_place(target, path, bytes, error);
        *error = QStringLiteral("无法访问文件 %1: %2").arg(path, systemError());
        return false;
    }
    // The rename needs only the folder's permission; the caption itself must be writable.
    if (::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) != 0) {
        *error = QStringLiteral("无法写入文件 %1: %2").arg(path, systemError());
        return false;
    }
    if (old.st_nlink > 1
        || ::faccessat(AT_FDCWD, QFile::encodeName(targetInfo.absolutePath()).constData(), W_OK | X_OK, AT_EACCESS)
               != 0)
        return write_in_place(target, path, bytes, error);
#endif
    QTemporaryFile temp(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName()
                        + QStringLiteral(".XXXXXX"));
    if (!temp.open()) {
        *error = QStringLiteral("写入文件失败 %1: %2").arg(path, temp.errorString());
        return false;
    }
#ifdef Q_OS_WIN
    if (temp.write(bytes) != bytes.size() || !temp.flush()) {
        *error = QStringLiteral("写入文件失败 %1: %2").arg(path, temp.errorString());
        return false;
    }
    temp.setPermissions(targetInfo.permissions());
#else
    // Owner first, before any data: changing it clears the set-id bits that the mode then
    // restores, and a copy that cannot have it gives way at once to the write in place.
    if (::fchown(temp.handle(), old.st_uid, old.st_gid) != 0) {
        temp.remove();
        return write_in_place(target, path, bytes, error);
    }
    if (!write_all(temp.handle(), bytes) || ::fchmod(temp.handle(), old.st_mode & 07777) != 0) {
        *error = QStringLiteral("写入文件失败 %1: %2").arg(path, systemError());
        return false;
    }
#endif
    temp.close();
#ifdef Q_OS_WIN
    const bool renamed = MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(temp.fileName()).utf16()),
                                     reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(target).utf16()),
                                     MOVEFILE_REPLACE_EXISTING);
    const QString reason = QStringLiteral("无法替换文件");
#else
    const bool renamed = ::rename(QFile::encodeName(temp.fileName()).constData(), native.constData()) == 0;
    const QString reason = systemError();
#endif
    if (!renamed) {
        *error = QStringLiteral("写入文件失败 %1: %2").arg(path, reason);
        return false;
    }
    temp.setAutoRemove(false);
    return true;
}

} // namespace

bool is_caption_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0
           || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029
           || c == 0x202F || c == 0x205F || c == 0x3000;
}

QStringView strip_caption_space_view(QStringView text)
{
    // Every character of the set lies in the BMP, so UTF-16 units can be tested alone.
    qsizetype begin = 0, end = text.size();
    while (begin < end && is_caption_space(text[begin].unicode()))
        ++begin;
    while (end > begin && is_caption_space(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

QString strip_caption_space(QStringView text)
{
    return strip_caption_space_view(text).toString();
}

TagViews tag_views(QStringView content)
{
    TagViews tags;
    tags.reserve(32);
    for (QStringView piece : content.tokenize(u',')) {
        const QStringView tag = strip_caption_space_view(piece);
        if (!tag.isEmpty())
            tags.append(tag);
    }
    return tags;
}

QStringView without_byte_order_mark(QStringView content)
{
    return content.startsWith(QChar(BOM)) ? content.sliced(1) : content;
}

QString rewrite_tag_list(const QString &content, const std::function<void(TagViews &)> &edit)
{
    const QStringView text = without_byte_order_mark(content);
    const bool bom = text.size() < content.size();
    TagViews tags = tag_views(text);
    edit(tags);
    // Joined in one allocation: captions of a large folder pass through here by the thousand.
    qsizetype length = bom ? 1 : 0;
    for (QStringView tag : tags)
        length += tag.size();
    length += tags.isEmpty() ? 0 : 2 * (tags.size() - 1);
    QString joined(length, Qt::Uninitialized);
    QChar *out = joined.data();
    if (bom)
        *out++ = QChar(BOM);
    for (qsizetype i = 0; i < tags.size(); ++i) {
        if (i > 0) {
            *out++ = QLatin1Char(',');
            *out++ = QLatin1Char(' ');
        }
        out = std::copy(tags[i].begin(), tags[i].end(), out);
    }
    return joined;
}

std::optional<QString> find_txt_path(const QString &image_path)
{
    QString name = image_path.mid(image_path.lastIndexOf(QLatin1Char('/')) + 1);
#ifdef Q_OS_WIN
    name = name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
#endif
    // The extension starts at the last dot, unless only dots stand before it.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        bool onlyDots = true;
        for (qsizetype i = 0; i < dot && onlyDots; ++i)
            onlyDots = name[i] == QLatin1Char('.');
        if (!onlyDots)
            name.truncate(dot);
    }
    QString base = folder_state().base_folder;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')) && !base.endsWith(QDir::separator()))
        base += QLatin1Char('/');
    const QString path = base + name + QStringLiteral(".txt");
    // exists() follows links: a link to nothing counts as absent, like a missing file.
    if (QFileInfo::exists(path))
        return path;
    return std::nullopt;
}

ReadResult read_file_content(const QString &txt_path)
{
    if (const auto reason = unsafe_path_reason(QFileInfo(txt_path)))
        return {std::nullopt, *reason};
    QFile file(txt_path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("无法打开文件 %1: %2").arg(txt_path, file.errorString())};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, QStringLiteral("读取文件失败 %1: %2").arg(txt_path, file.errorString())};

    QStringDecoder decode(QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decode(bytes);
    if (decode.hasError())
        return {std::nullopt, QStringLiteral("文件不是有效的 UTF-8 文本: %1").arg(txt_path)};
    if (text.contains(QLatin1Char('\r'))) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    return {std::move(text), {}};
}

std::optional<QString> write_file_content(const QString &txt_path, const QString &content)
{
    const QFileInfo info(txt_path);
    if (const auto reason = unsafe_path_reason(info))
        return *reason;
    if (has_lone_surrogate(content))
        return QStringLiteral("文本无法编码为 UTF-8: %1").arg(txt_path);
    const QByteArray bytes = QString(content).replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toUtf8();

    QString error;
    if (!replace_file(info, bytes, &error))
        return error;
    return std::nullopt;
}

QString apply_tag_modification(const QString &content, const QString &tag_to_add,
                               const QString &position)
{
    return rewrite_tag_list(content, [&](TagViews &tags) {
        if (position == QLatin1String("Top"))
            tags.prepend(tag_to_add);
        else if (position == QLatin1String("Middle"))
            tags.insert(tags.size() / 2, tag_to_add);
        else
            tags.append(tag_to_add);
    });
}
