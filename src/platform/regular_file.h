#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// What reading a path as a regular file gave.
struct RegularFile
{
    enum class Failure { None, Open, NotRegular, TooLarge, Read };
    Failure failure = Failure::None;
    int error = 0;         // errno, for Open and Read
    unsigned type = 0;     // the file-type bits of its mode, for NotRegular (0 where not known)
    qint64 size = -1;      // once opened: its size in bytes
    qint64 modifiedNs = 0; // once opened: its modification time, in ns since the epoch
    QByteArray bytes;      // the whole file, when failure is None
};

// Reads the whole file when it is a regular file of at most maxBytes. It is opened without
// blocking and checked once open, so a pipe or a device put in its place can neither stop nor
// flood the caller; a file that grows past maxBytes while it is read is refused too.
[[nodiscard]] RegularFile readRegularFile(const QString &path, qint64 maxBytes);

} // namespace platform
