/*
 * Turns a zip package into an installed folder of the store. The headers of the archive's entries
 * are checked first, then metadata.json is read into memory, since its language codes name the
 * target folder. A target that already records the same SHA-256 ends the work there. Otherwise the
 * files go into a temporary folder beside the target, which gets the hash, is shown to the
 * caller's validate and takes the target's place by a rename. A failure throws TranslateError, and
 * until the last renames it leaves an installed package as it was.
 */
#include "translate/internal/package_installer.h"

#include "translate/translate_error.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <zip.h>

#include <memory>

namespace translate {

namespace {

// Applies to the sum of the stated sizes of the file entries, those under stanza/ included,
// although they are not extracted later.
constexpr quint64 kMaxTotalBytes = quint64(4) << 30;
// Entries of up to 1 MiB skip the ratio test: small repetitive files can compress extremely well.
constexpr quint64 kRatioCheckFrom = quint64(1) << 20;
// An entry of 300 MiB, for example, must take up at least 1.5 MiB in the archive.
constexpr quint64 kMaxRatio = 200;
// Holds the zip's hash inside the installed folder. It is written after the package's own files,
// so it replaces an extracted file of the same name.
const QString kHashFile = QStringLiteral(".package-sha256");

struct ZipCloser
{
    // The archive is only read, so it is dropped without the write-back that zip_close would
    // attempt.
    void operator()(zip_t *z) const { zip_discard(z); }
};

// For faults of the package itself; failures to write to the disk throw their own messages. As it
// never returns, code after a failed check needs no else branch.
[[noreturn]] void refuse(const QString &file, const QString &why)
{
    throw TranslateError(QStringLiteral("refused package %1: %2").arg(file, why));
}

// An entry's target is its name's parts joined to the staging folder, so each part must name one
// thing inside it: no empty part (an absolute name, "a//b"), no "." or "..", no backslash, no drive or
// stream form. A folder entry ends in one slash.
bool safeName(const QString &name)
{
    // Only one slash comes off, so "a//" still leaves an empty part, as do "/" and an empty name,
    // and all three are rejected.
    const QString path = name.endsWith(QLatin1Char('/')) ? name.chopped(1) : name;
    for (const auto &part : path.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")
            || part.contains(QLatin1Char('\\')) || part.contains(QLatin1Char(':')) || part.contains(QChar(0)))
            return false;
    return true;
}

// The codes become part of the target folder's name, so slashes and dots must not match. "en",
// "pt_BR" and "zh-Hans" pass; "e" and "en_" do not.
bool validCode(const QString &code)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z]{2,8}([_-][A-Za-z0-9]{2,8})?$"));
    return pattern.match(code).hasMatch();
}

// Copies one entry in pieces, checking that it holds exactly the size its header states.
void copyEntry(zip_t *zip, zip_uint64_t index, quint64 size, QIODevice &out, const QString &file)
{
    std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> f(zip_fopen_index(zip, index, 0), zip_fclose);
    if (!f)
        refuse(file, QString::fromUtf8(zip_strerror(zip)));
    // Left uninitialised because only the first n bytes, those just read, are ever written out.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    quint64 done = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(f.get(), buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0)
            refuse(file, QString::fromUtf8(zip_file_strerror(f.get())));
        if (n == 0)
            break;
        done += quint64(n);
        // The caps were applied to the stated size, so a piece that goes beyond it is not written.
        // The test after the loop then refuses the entry, as it does one that ends too early.
        if (done > size)
            break;
        if (out.write(buffer.constData(), n) != n)
            throw TranslateError(QStringLiteral("cannot write while installing %1: %2").arg(file, out.errorString()));
    }
    if (done != size)
        refuse(file, QStringLiteral("an entry does not match its stated size"));
}

QString sha256(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw TranslateError(QStringLiteral("cannot open package %1: %2").arg(path, f.errorString()));
    // The file is hashed as a stream, so a large package is not held in memory; the result is 64
    // lower-case hex digits.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return QString::fromLatin1(hash.result().toHex());
}

// A file that cannot be opened reads as empty. For the stored hash that means "differs", for
// metadata.json "no fields".
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Missing or malformed JSON gives an empty object rather than an error, so callers have to check
// the fields they need.
QJsonObject readMetadata(const QString &packageFolder)
{
    const auto doc = QJsonDocument::fromJson(readFile(QDir(packageFolder).filePath(QStringLiteral("metadata.json"))));
    return doc.object();
}

// A name that is absent or not a string falls back to its code, while a missing code stays empty.
InstalledPackage packageInfo(const QString &folder, const QJsonObject &metadata)
{
    InstalledPackage p;
    p.fromCode = metadata.value(QLatin1String("from_code")).toString();
    p.toCode = metadata.value(QLatin1String("to_code")).toString();
    p.fromName = metadata.value(QLatin1String("from_name")).toString(p.fromCode);
    p.toName = metadata.value(QLatin1String("to_name")).toString(p.toCode);
    p.folder = folder;
    return p;
}

bool installPackage(const QString &zipPath, const QString &storeRoot, InstalledPackage &installed,
                    const std::function<void(const QString &folder, const QJsonObject &metadata)> &validate)
{
    // Taken over the bytes of the zip, so the same files packed anew count as a different package.
    const QString hash = sha256(zipPath);
    int error = 0;
    std::unique_ptr<zip_t, ZipCloser> zip(zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &error));
    if (!zip) {
        // There is no archive handle to ask after a failed open, only the code. The text is copied
        // before zip_error_fini releases what it may point to.
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString why = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        refuse(zipPath, why);
    }

    struct Entry
    {
        zip_uint64_t index;
        QString name;
        quint64 size;
    };
    // File entries only, with their archive index, so that the later passes need not look at the
    // headers again.
    std::vector<Entry> entries;
    QSet<QString> folders; // every folder an entry names or lies in
    quint64 total = 0;
    QString metadataEntry;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &st) != 0)
            refuse(zipPath, QString::fromUtf8(zip_strerror(zip.get())));
        const QString name = QString::fromUtf8(st.name);
        if (!safeName(name))
            refuse(zipPath, QStringLiteral("unsafe entry name \"%1\"").arg(name));
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(zip.get(), zip_uint64_t(i), 0, &system, &attributes) == 0
            && system == ZIP_OPSYS_UNIX) {
            // Entries made on Unix carry their file mode in the upper 16 bits, for example 0120777
            // for a symbolic link. The attributes of other systems have another meaning, hence the
            // test on the system.
            const mode_t mode = attributes >> 16;
            if (S_ISLNK(mode) || S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode))
                refuse(zipPath, QStringLiteral("entry \"%1\" is a link or a device").arg(name));
        }
        if (name.endsWith(QLatin1Char('/'))) {
            if (st.size != 0)
                refuse(zipPath, QStringLiteral("folder entry \"%1\" holds data").arg(name));
            // Only noted for the clash test below: extraction creates folders as files need them,
            // so an empty folder does not appear in the store.
            folders.insert(name.chopped(1));
            continue;
        }
        // "a/b/c.txt" adds "a" and "a/b", since archives need not list their folders.
        for (qsizetype slash = name.indexOf(QLatin1Char('/')); slash >= 0; slash = name.indexOf(QLatin1Char('/'), slash + 1))
            folders.insert(name.left(slash));
        total += st.size;
        if (total > kMaxTotalBytes)
            refuse(zipPath, QStringLiteral("too large when extracted"));
        if (st.size > kRatioCheckFrom && st.size > kMaxRatio * std::max<quint64>(st.comp_size, 1))
            refuse(zipPath, QStringLiteral("entry \"%1\" is compressed beyond reason").arg(name));
        entries.push_back({zip_uint64_t(i), name, st.size});
        const QString base = name.section(QLatin1Char('/'), -1);
        // The metadata.json with the fewest folders above it wins, and the first one among equals:
        // "pkg/metadata.json" beats "pkg/data/metadata.json".
        if (base == QLatin1String("metadata.json")
            && (metadataEntry.isEmpty() || name.count(QLatin1Char('/')) < metadataEntry.count(QLatin1Char('/'))))
            metadataEntry = name;
    }
    // Such a file could not be unpacked beside its folder's files (the top folder as a file, say).
    for (const auto &e : entries)
        if (folders.contains(e.name))
            refuse(zipPath, QStringLiteral("entry \"%1\" is both a file and a folder").arg(e.name));
    if (metadataEntry.isEmpty())
        refuse(zipPath, QStringLiteral("no metadata.json"));
    // The package's top folder with its slash, for example "pkg/"; empty when metadata.json lies
    // at the root, and then every entry matches it.
    const QString prefix = metadataEntry.left(metadataEntry.size() - int(strlen("metadata.json")));

    QJsonObject metadata;
    // The loop does not stop at the first match: of two entries with one name the last counts,
    // just as the later file overwrites the earlier in the extraction.
    for (const auto &e : entries)
        if (e.name == metadataEntry) {
            QBuffer bytes;
            bytes.open(QIODevice::WriteOnly);
            copyEntry(zip.get(), e.index, e.size, bytes, zipPath);
            metadata = QJsonDocument::fromJson(bytes.data()).object();
        }
    const InstalledPackage info = packageInfo({}, metadata);
    if (!validCode(info.fromCode) || !validCode(info.toCode))
        refuse(zipPath, QStringLiteral("metadata.json lacks valid language codes"));

    QDir root(storeRoot);
    if (!root.mkpath(QStringLiteral(".")))
        throw TranslateError(QStringLiteral("cannot create folder %1").arg(storeRoot));
    const QString target = root.filePath(QStringLiteral("translate-%1_%2").arg(info.fromCode, info.toCode));
    // Filled before the comparison, so the caller also gets it when the result is false.
    installed = packageInfo(target, metadata);
    // Only the recorded hash is compared; the installed files themselves are not read again.
    if (QString::fromLatin1(readFile(QDir(target).filePath(kHashFile))) == hash)
        return false;

    // Made inside the store so that the final rename stays within one folder. Until auto-removal
    // is switched off, any exception deletes it with its contents.
    QTemporaryDir staging(root.filePath(QStringLiteral(".install-XXXXXX")));
    if (!staging.isValid())
        throw TranslateError(QStringLiteral("cannot create a folder in %1").arg(storeRoot));
    const QDir out(staging.path());
    for (const auto &e : entries) {
        // Files outside the folder of metadata.json do not belong to the package and are left out.
        if (!e.name.startsWith(prefix))
            continue;
        const QString relative = e.name.mid(prefix.size());
        // The sentence splitter models are not used.
        if (relative.startsWith(QLatin1String("stanza/")))
            continue;
        const QString path = out.filePath(relative);
        // The result is not tested, because opening the file fails next if its folder is missing.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            throw TranslateError(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
        copyEntry(zip.get(), e.index, e.size, f, zipPath);
    }
    QFile hashFile(out.filePath(kHashFile));
    if (!hashFile.open(QIODevice::WriteOnly) || hashFile.write(hash.toLatin1()) != hash.size())
        throw TranslateError(QStringLiteral("cannot write %1").arg(hashFile.fileName()));
    hashFile.close();
    // Runs on the complete folder while the old package is still in place, so an exception from it
    // costs nothing but the staging folder.
    validate(staging.path(), metadata);

    QString old;
    if (QFileInfo::exists(target)) {
        // The temporary folder serves only to find an unused name. It is removed again because the
        // rename needs a destination that does not exist.
        QTemporaryDir parking(root.filePath(QStringLiteral(".old-XXXXXX")));
        old = parking.path();
        parking.remove();
        if (!QDir().rename(target, old))
            throw TranslateError(QStringLiteral("cannot replace %1").arg(target));
    }
    if (!QDir().rename(staging.path(), target)) {
        // Puts the earlier package back; `old` is empty when there was none.
        if (!old.isEmpty())
            QDir().rename(old, target);
        throw TranslateError(QStringLiteral("cannot move the package into %1").arg(target));
    }
    staging.setAutoRemove(false);
    // Deleted last, once the new package is in place. Leftovers that cannot be deleted do not turn
    // the installation into a failure.
    if (!old.isEmpty())
        QDir(old).removeRecursively();
    return true;
}

} // namespace translate
