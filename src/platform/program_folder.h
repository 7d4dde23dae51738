#pragma once

#include <QString>

namespace platform {

// The folder that holds the running executable, whatever the working directory.
// Works before QCoreApplication exists.
QString programFolder();

// Tests point the program folder somewhere else; an empty path restores the real one.
void setProgramFolderForTests(const QString &folder);

} // namespace platform
