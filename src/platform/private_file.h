#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// Creates the folder and any missing parents; folders it creates are readable by the
// owner only. An existing folder is no error.
[[nodiscard]] bool ensurePrivateFolder(const QString &folder, QString *error);

// The bytes of a regular file of at most maxBytes; nullopt for anything else (missing,
// unreadable, larger, a pipe, a device). The file is opened without blocking and checked
// once open, so a pipe or a device put in its place can neither stop nor flood the caller.
[[nodiscard]] std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes);

// Replaces the file whole through a temporary file and a rename, so a crash never leaves
// it torn; the file is readable by the owner only. Creates the folder when missing.
[[nodiscard]] bool writePrivateFile(const QString &path, const QByteArray &bytes, QString *error);

} // namespace platform
