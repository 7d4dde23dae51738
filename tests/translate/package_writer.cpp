/*
 * Turns files and in-memory data into a zip archive. folderEntries reads a folder into entries and
 * writeZip packs a list of them, so a caller can add or change entries in between.
 */
#include "package_writer.h"

#include <QDirIterator>
#include <QFile>

#include <zip.h>

bool writeZip(const QString &path, const QList<ZipEntry> &entries, bool deflate)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const auto &e : entries) {
        // libzip copies the data only at zip_close, so it must stay alive until then.
        zip_source_t *src = zip_source_buffer(zip, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        const zip_int64_t index = zip_file_add(zip, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        // libzip takes over the source only when the add succeeds, so on failure it is freed here,
        // before the archive is discarded.
        if (index < 0) {
            zip_source_free(src);
            zip_discard(zip);
            return false;
        }
        zip_set_file_compression(zip, zip_uint64_t(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        // The Unix mode belongs in the upper 16 bits: 0100644 is 0x81A4 and is stored as
        // 0x81A40000.
        zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(e.mode) << 16);
    }
    return zip_close(zip) == 0;
}

QList<ZipEntry> folderEntries(const QString &folder, const QString &prefix)
{
    QList<ZipEntry> entries;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // The folder must come without a trailing slash: the cut removes its length plus one
        // separator, so "/tmp/m/a/b.txt" under "/tmp/m" becomes "a/b.txt".
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            entries.append({prefix + path.mid(folder.size() + 1), f.readAll()});
    }
    return entries;
}
