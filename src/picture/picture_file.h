#pragma once

#include <QByteArray>
#include <QString>

// Picture files as the program reads them: whole, and only when they are regular files.
namespace picture {

// A file's size and modification time when it was read; another stamp later means the file was
// changed in between.
struct FileStamp
{
    qint64 size = -1;
    qint64 modified_ns = 0; // since the epoch
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// No picture the decoders take (at most 1 GiB decoded) comes in a larger file.
inline constexpr qint64 kMaxFileBytes = qint64(1) << 30;

struct FileBytes
{
    QByteArray bytes;
    FileStamp stamp;
    QString error; // set, and bytes empty, on failure; names no file, the caller does
};
// Reads the whole file. Anything but a regular file (a named pipe, a device, a folder) is refused
// without waiting on it.
[[nodiscard]] FileBytes read_file(const QString &path);

} // namespace picture
