#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Zips files into a test package; an entry may carry Unix mode bits (links, devices).
struct ZipEntry
{
    QString name;
    QByteArray data;
    unsigned mode = 0100644;
};

bool writeZip(const QString &path, const QList<ZipEntry> &entries, bool deflate = true);

// Every file under `folder`, named `prefix` + its relative path.
QList<ZipEntry> folderEntries(const QString &folder, const QString &prefix);
