#include "picture/picture_file.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace picture {

namespace {

QString openFailure(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("文件不存在");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有读取权限");
    default:
        return QStringLiteral("无法打开文件: %1").arg(qt_error_string(error));
    }
}

QString notRegular(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("不是普通文件（文件夹）");
    if (S_ISFIFO(mode))
        return QStringLiteral("不是普通文件（命名管道）");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("不是普通文件（设备）");
    if (S_ISSOCK(mode))
        return QStringLiteral("不是普通文件（套接字）");
    return QStringLiteral("不是普通文件");
}

} // namespace

FileBytes read_file(const QString &path)
{
    // O_NONBLOCK: opening a named pipe would otherwise wait for a writer. It changes nothing for
    // the regular files that are read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {{}, {}, openFailure(errno)};
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return {{}, {}, QStringLiteral("无法读取文件信息: %1").arg(qt_error_string(errno))};
    if (!S_ISREG(status.st_mode))
        return {{}, {}, notRegular(status.st_mode)};
    const FileStamp stamp{qint64(status.st_size), qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
    if (stamp.size > kMaxFileBytes)
        return {{}, stamp, QStringLiteral("文件过大（%1 MiB，最多 %2 MiB）")
                               .arg(stamp.size >> 20).arg(kMaxFileBytes >> 20)};
    try {
        QByteArray bytes(qsizetype(stamp.size), Qt::Uninitialized);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return {{}, stamp, QStringLiteral("读取文件失败: %1").arg(qt_error_string(errno))};
            if (got == 0)
                break; // cut short while being read: what there is goes to the decoder
            done += got;
        }
        bytes.truncate(done);
        return {bytes, stamp, {}};
    } catch (const std::bad_alloc &) {
        return {{}, stamp, QStringLiteral("内存不足，无法读取文件")};
    }
}

} // namespace picture
