#include "platform/private_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace platform {

bool ensurePrivateFolder(const QString &folder, QString *error)
{
    const QString absolute = QFileInfo(folder).absoluteFilePath();
    if (QFileInfo(absolute).isDir())
        return true;
    // Walk up to the first folder that exists, so every folder made here gets the mode.
    QStringList toCreate;
    QString path = absolute;
    while (!QFileInfo::exists(path)) {
        toCreate.prepend(path);
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            break;
        path = parent;
    }
    for (const QString &dir : std::as_const(toCreate)) {
        if (!QDir().mkdir(dir)) {
            *error = QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(dir));
            return false;
        }
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (!QFileInfo(absolute).isDir()) {
        *error = QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(absolute));
        return false;
    }
    return true;
}

bool writePrivateFile(const QString &path, const QByteArray &bytes, QString *error)
{
    if (!ensurePrivateFolder(QFileInfo(path).absolutePath(), error))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // commit() renames even when the buffered bytes could not be flushed (a full disk):
    // flush first, so a failed write never replaces the file.
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace platform
