/*
 * Finds the folder of the running executable by asking the system, unless an override is set. When
 * the system gives no answer, the working directory is used.
 */
#include "platform/program_folder.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#include <climits>
#endif

namespace platform {
namespace {

QString &overrideFolder()
{
    static QString folder;
    return folder;
}

QString executablePath()
{
#ifdef Q_OS_WIN
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0)
            return {};
        // A result as long as the buffer means the path was cut off, so the buffer doubles, from
        // 260 to 520 and on, until it fits.
        if (n < buffer.size())
            return QString::fromWCharArray(buffer.data(), int(n));
        buffer.resize(buffer.size() * 2);
    }
#else
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0)
        return {};
    // readlink writes no terminating null, so the length has to be passed along.
    return QString::fromLocal8Bit(buffer, qsizetype(n));
#endif
}

} // namespace

QString programFolder()
{
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    const QString exe = executablePath();
    if (exe.isEmpty())
        return QDir::currentPath();
    return QDir::cleanPath(QFileInfo(exe).absolutePath());
}

void setProgramFolderForTests(const QString &folder)
{
    overrideFolder() = folder;
}

} // namespace platform
