#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// A tiny tmpfs mounted over a folder for the fixture's lifetime, which fill() makes full so that
// writes there fail with "No space left on device": this stops root too, whom a read-only folder
// does not. Mounting needs root (CAP_SYS_ADMIN); failure() says why it could not be made.
class SmallTmpfs
{
public:
    // options as mount -o takes them; the folder is made if it is missing.
    explicit SmallTmpfs(const QString &folder, const char *options = "size=64k")
        : m_folder(folder)
    {
        QDir().mkpath(folder);
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options) != 0)
            m_failure = errno == EPERM ? QStringLiteral("mounting a small tmpfs needs root")
                                       : QStringLiteral("mounting a small tmpfs failed: ")
                                             + QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallTmpfs()
    {
        if (isMounted())
            (void)::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool isMounted() const { return m_failure.isEmpty(); }
    QString failure() const { return m_failure; }
    QString path(const QString &name) const { return QDir(m_folder).filePath(name); }

    // Takes every free block but `room` bytes, and with takeInodes every free inode too.
    void fill(int room = 0, bool takeInodes = false)
    {
        const int fd = ::open(QFile::encodeName(path(QStringLiteral("filler"))).constData(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        QVERIFY2(fd >= 0, std::strerror(errno));
        const QByteArray block(4096, 'f');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        struct stat st {};
        QVERIFY(::fstat(fd, &st) == 0 && st.st_size >= room);
        QVERIFY(::ftruncate(fd, st.st_size - room) == 0);
        ::close(fd);
        for (int i = 0; takeInodes; ++i) {
            const int empty = ::open(QFile::encodeName(path(QStringLiteral("empty%1").arg(i))).constData(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            takeInodes = empty >= 0;
            if (takeInodes)
                ::close(empty);
        }
    }

    // Gives back what fill() took.
    void makeRoom()
    {
        QFile::remove(path(QStringLiteral("filler")));
        for (const QString &name : QDir(m_folder).entryList({QStringLiteral("empty*")}, QDir::Files))
            QFile::remove(path(name));
    }

private:
    QString m_folder;
    QString m_failure;
};
