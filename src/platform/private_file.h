#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Creates the folder and any missing parents; folders it creates are readable by the
// owner only. An existing folder is no error.
[[nodiscard]] bool ensurePrivateFolder(const QString &folder, QString *error);

// Replaces the file whole through a temporary file and a rename, so a crash never leaves
// it torn; the file is readable by the owner only. Creates the folder when missing.
[[nodiscard]] bool writePrivateFile(const QString &path, const QByteArray &bytes, QString *error);

} // namespace platform
