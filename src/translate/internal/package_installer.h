#pragma once

#include "translate/package_store.h"

#include <QJsonObject>

namespace translate {

// Extracts an .argosmodel zip into `storeRoot`/translate-<from>_<to>, safely: entries that could leave
// the target folder, links and devices are refused, sizes and compression ratios capped, and the
// package is put in place by renaming a finished folder. `validate` runs on the extracted folder before
// it replaces anything. Returns whether anything changed (false for the same package again).
bool installPackage(const QString &zipPath, const QString &storeRoot, InstalledPackage &installed,
                    const std::function<void(const QString &folder, const QJsonObject &metadata)> &validate);

QJsonObject readMetadata(const QString &packageFolder);
InstalledPackage packageInfo(const QString &folder, const QJsonObject &metadata);

} // namespace translate
