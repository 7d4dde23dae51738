#pragma once

#include <QList>
#include <QString>

#include <map>
#include <memory>
#include <mutex>

namespace translate {

class ThreadPool;
class Translation;

struct Language
{
    QString code;
    QString name;
};

struct InstalledPackage
{
    QString fromCode;
    QString fromName;
    QString toCode;
    QString toName;
    QString folder;
};

// Translation model packages (.argosmodel) installed under one folder. Loaded models stay in memory
// for the store's lifetime. Every failure throws TranslateError.
class PackageStore
{
public:
    explicit PackageStore(const QString &root);
    ~PackageStore();

    // Installing the same package again does nothing; another one for the same pair replaces it.
    InstalledPackage installFromPath(const QString &file);
    QList<Language> installedLanguages() const;
    // Null when no installed package translates from `from` to `to`.
    std::shared_ptr<Translation> getTranslation(const QString &from, const QString &to);
    QList<InstalledPackage> installedPackages() const;
    QString root() const { return m_root; }

private:
    QString m_root;
    std::shared_ptr<ThreadPool> m_pool; // shared with the translations, which may outlive the store
    std::mutex m_mutex;
    std::map<QString, std::shared_ptr<Translation>> m_loaded; // by package folder
};

// The program's store, under QStandardPaths::AppLocalDataLocation/packages.
PackageStore &defaultPackageStore();
void resetDefaultPackageStore(); // for tests: drops loaded models and forgets the folder

InstalledPackage installFromPath(const QString &file);
QList<Language> installedLanguages();
std::shared_ptr<Translation> getTranslation(const QString &from, const QString &to);

} // namespace translate
