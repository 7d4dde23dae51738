/*
 * Reads a whole file into memory under a size limit and reports failures in the result instead of
 * throwing. There are two versions: the Unix one checks the descriptor it has opened, the other
 * relies on Qt's file classes. Both record size and time before reading, and both allow one byte
 * over the limit, so that a file which grows meanwhile is noticed.
 */
#include "platform/regular_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <new>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QDateTime>
#endif

namespace platform {

#ifdef Q_OS_UNIX
RegularFile readRegularFile(const QString &path, qint64 maxBytes)
{
    RegularFile result;
    // Clears the bytes but keeps size and time, so a caller can still say how large a refused file
    // was.
    const auto fail = [&result](RegularFile::Failure failure, int error = 0) {
        result.failure = failure;
        result.error = error;
        result.bytes.clear();
        return result;
    };
    // O_NONBLOCK keeps the open from waiting for a writer on a named pipe, O_NOCTTY keeps a
    // terminal from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of
    // started programs.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(RegularFile::Failure::Open, errno);
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status{};
    // Asks about the open descriptor and not the path, so the answer holds for the very file read
    // below, even if the path is replaced.
    if (::fstat(fd, &status) != 0)
        return fail(RegularFile::Failure::Open, errno);
    if (!S_ISREG(status.st_mode)) {
        result.type = unsigned(status.st_mode & S_IFMT);
        return fail(RegularFile::Failure::NotRegular);
    }
    result.size = qint64(status.st_size);
    result.modifiedNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    if (result.size > maxBytes)
        return fail(RegularFile::Failure::TooLarge);
    try {
        // One byte more than its size: a file that grew since the check is seen.
        result.bytes = QByteArray(qsizetype(result.size) + 1, Qt::Uninitialized);
        qsizetype done = 0;
        for (;;) {
            // A full buffer must grow before the next read, since reading zero bytes returns 0 and
            // would look like the end. A file of 100 bytes gets 101, so it normally ends without
            // growing; if all 101 fill up, the buffer becomes 202, but never more than maxBytes +
            // 1.
            if (done == result.bytes.size()) {
                if (done > maxBytes)
                    return fail(RegularFile::Failure::TooLarge);
                result.bytes.resize(qsizetype(std::min<qint64>(maxBytes + 1, 2 * qint64(done))));
            }
            const ssize_t got = ::read(fd, result.bytes.data() + done, size_t(result.bytes.size() - done));
            // A signal interrupted the read before any data came; nothing is lost by asking again.
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return fail(RegularFile::Failure::Read, errno);
            if (got == 0)
                break; // cut short while it was read: what there is, is the file
            done += got;
        }
        if (done > maxBytes)
            return fail(RegularFile::Failure::TooLarge);
        result.bytes.truncate(done);
    } catch (const std::bad_alloc &) {
        return fail(RegularFile::Failure::Read, ENOMEM);
    }
    return result;
}
#else
RegularFile readRegularFile(const QString &path, qint64 maxBytes)
{
    RegularFile result;
    const QFileInfo info(path);
    QFile file(path);
    if (!info.exists() || !file.open(QIODevice::ReadOnly)) {
        result.failure = RegularFile::Failure::Open;
        result.error = info.exists() ? EACCES : ENOENT;
        return result;
    }
    if (!info.isFile()) {
        result.failure = RegularFile::Failure::NotRegular;
        return result;
    }
    result.size = file.size();
    // Qt gives milliseconds, so the last six digits of the nanoseconds are always zero here.
    result.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
    if (result.size > maxBytes) {
        result.failure = RegularFile::Failure::TooLarge;
        return result;
    }
    try {
        result.bytes = file.read(maxBytes + 1);
    } catch (const std::bad_alloc &) {
        result.failure = RegularFile::Failure::Read;
        result.error = ENOMEM;
        return result;
    }
    if (file.error() != QFileDevice::NoError || result.bytes.size() > maxBytes) {
        result.failure = result.bytes.size() > maxBytes ? RegularFile::Failure::TooLarge : RegularFile::Failure::Read;
        result.error = EIO;
        result.bytes.clear();
    }
    return result;
}
#endif

} // namespace platform
