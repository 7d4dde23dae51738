#include "picture/picture_file.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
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

QString sizeText(QSize size)
{
    return QStringLiteral("%1 × %2").arg(size.width()).arg(size.height());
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

Decoded decode(const QByteArray &bytes, const std::function<QSize(QSize)> &fit)
{
    static const bool limited = (QImageReader::setAllocationLimit(kAllocationLimitMiB), true);
    Q_UNUSED(limited);
    try {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const QByteArray format = reader.format().toUpper();
        if (format.isEmpty())
            return {{}, {}, {}, QStringLiteral("无法识别的图片格式")};
        const QSize stored = reader.size();
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize shown = turned ? stored.transposed() : stored;
        const QSize wanted = fit && shown.isValid() ? fit(shown) : QSize();
        if (wanted.isValid() && wanted.isEmpty())
            return {{}, format, shown, {}};
        // The scaled size applies before the turn.
        if (wanted.isValid() && wanted != shown)
            reader.setScaledSize(turned ? wanted.transposed() : wanted);
        QImage image;
        if (!reader.read(&image)) {
            // Qt says only "Unknown error" when its allocation limit refuses the picture.
            QString reason = reader.errorString();
            if (stored.isValid() && qint64(stored.width()) * stored.height() * 4
                    > qint64(kAllocationLimitMiB) * 1024 * 1024)
                reason = QStringLiteral("图片为 %1 像素，解码后超过 %2 MiB 的上限")
                             .arg(sizeText(stored)).arg(kAllocationLimitMiB);
            else if (reader.error() == QImageReader::UnknownError)
                reason = QStringLiteral("文件已损坏，或解码后超过 %1 MiB 的上限").arg(kAllocationLimitMiB);
            return {{}, format, shown, QStringLiteral("无法解码 %1 图片: %2").arg(QString::fromLatin1(format), reason)};
        }
        const QSize whole = shown.isValid() ? shown : image.size();
        // A format that knows its size only once decoded is fitted afterwards.
        if (!shown.isValid() && fit) {
            const QSize late = fit(whole);
            if (late.isValid() && late != whole)
                image = image.scaled(late, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        return {image, format, whole, {}};
    } catch (const std::bad_alloc &) {
        return {{}, {}, {}, QStringLiteral("内存不足，无法解码图片")};
    }
}

} // namespace picture
