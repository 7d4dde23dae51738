/*
 * Installs model packages under one root folder and hands out a translation per language pair.
 * What is installed is read from disk on each query, while loaded models are kept in a map by
 * folder for reuse; a mutex covers that map and the installation. The free functions at the end
 * forward to one store that is created on first use.
 */
#include "translate/package_store.h"

#include "translate/internal/package_installer.h"
#include "translate/internal/thread_pool.h"
#include "translate/translate_error.h"
#include "translate/translation.h"

#include <QDir>
#include <QStandardPaths>

namespace translate {

namespace {

std::unique_ptr<PackageStore> &defaultStoreSlot()
{
    static std::unique_ptr<PackageStore> store;
    return store;
}

// A package without this entry gives an empty string, which Translation splits into no forced
// tokens.
QString targetPrefix(const QJsonObject &metadata)
{
    return metadata.value(QLatin1String("target_prefix")).toString();
}

} // namespace

PackageStore::PackageStore(const QString &root) : m_root(root), m_pool(std::make_shared<ThreadPool>()) {}

PackageStore::~PackageStore() = default;

InstalledPackage PackageStore::installFromPath(const QString &file)
{
    std::lock_guard lock(m_mutex);
    InstalledPackage info;
    std::shared_ptr<Translation> loaded;
    // Loading the model from the staged folder both checks the package and keeps it for this session.
    const bool changed = installPackage(file, m_root, info, [&](const QString &folder, const QJsonObject &metadata) {
        const auto p = packageInfo(folder, metadata);
        loaded = std::make_shared<Translation>(folder, p.fromCode, p.toCode, targetPrefix(metadata), m_pool);
    });
    // Without a change the model already in the map stays. With one the entry is overwritten, and
    // callers that hold the old Translation keep it alive through their shared_ptr.
    if (changed)
        m_loaded[info.folder] = loaded;
    return info;
}

// Must not lock m_mutex: getTranslation calls this while holding it, and std::mutex is not
// recursive.
QList<InstalledPackage> PackageStore::installedPackages() const
{
    QList<InstalledPackage> packages;
    const QDir dir(m_root);
    for (const auto &name : dir.entryList({QStringLiteral("translate-*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString folder = dir.filePath(name);
        const auto metadata = readMetadata(folder);
        if (!metadata.isEmpty())
            packages << packageInfo(folder, metadata);
    }
    return packages;
}

QList<Language> PackageStore::installedLanguages() const
{
    QList<Language> languages;
    auto add = [&](const QString &code, const QString &name) {
        // The first name seen for a code wins. Packages en to de and en to fr give en, de, fr.
        for (const auto &l : languages)
            if (l.code == code)
                return;
        languages << Language{code, name};
    };
    for (const auto &p : installedPackages()) {
        add(p.fromCode, p.fromName);
        add(p.toCode, p.toName);
    }
    return languages;
}

std::shared_ptr<Translation> PackageStore::getTranslation(const QString &from, const QString &to)
{
    std::lock_guard lock(m_mutex);
    for (const auto &p : installedPackages()) {
        if (p.fromCode != from || p.toCode != to)
            continue;
        // operator[] adds a null slot for a folder that is not loaded yet. If loading throws, the
        // slot stays null and the next call tries again.
        auto &slot = m_loaded[p.folder];
        if (!slot)
            slot = std::make_shared<Translation>(p.folder, p.fromCode, p.toCode, targetPrefix(readMetadata(p.folder)),
                                                 m_pool);
        return slot;
    }
    return nullptr;
}

PackageStore &defaultPackageStore()
{
    auto &store = defaultStoreSlot();
    // After a reset the slot is empty, so the next call builds a new store and asks for the folder
    // location again.
    if (!store)
        store = std::make_unique<PackageStore>(
            QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath(QStringLiteral("packages")));
    return *store;
}

void resetDefaultPackageStore()
{
    defaultStoreSlot().reset();
}

InstalledPackage installFromPath(const QString &file)
{
    return defaultPackageStore().installFromPath(file);
}

QList<Language> installedLanguages()
{
    return defaultPackageStore().installedLanguages();
}

std::shared_ptr<Translation> getTranslation(const QString &from, const QString &to)
{
    return defaultPackageStore().getTranslation(from, to);
}

} // namespace translate
