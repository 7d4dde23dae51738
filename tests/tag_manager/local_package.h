#pragma once

#include "translate/model_writer.h"
#include "translate/package_writer.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// A tiny real translation package at zip_path: a random model over a few BPE tokens, its
// folder written beside the package first. `positions` limits the source length the model
// takes (0: the engine's own table); `fill` sets every value of some of its variables.
inline void writeLocalPackage(const QString &zip_path, const QString &from, const QString &to, int positions = 0,
                              const std::map<std::string, float> &fill = {})
{
    ModelOptions options;
    options.fill = fill;
    options.eosBias = 2.f;
    options.seed = uint32_t(QFileInfo(zip_path).fileName().size());
    options.tokens = {"<unk>", "<s>", "</s>", "the", "fox", "do@@", "g", ".", ",", "hello", "world", "a@@", "b"};
    if (positions > 0) {
        options.table = ModelOptions::Table::Random;
        options.tableRows = positions;
    }
    const QString top = QStringLiteral("translate-%1_%2-1_9/").arg(from, to);
    const QString folder = zip_path + QStringLiteral(".model");
    writeModel(folder, options);
    const QJsonObject metadata{{QStringLiteral("package_version"), QStringLiteral("1.9")},
                               {QStringLiteral("from_code"), from}, {QStringLiteral("from_name"), from.toUpper()},
                               {QStringLiteral("to_code"), to}, {QStringLiteral("to_name"), to.toUpper()}};
    QList<ZipEntry> entries = folderEntries(folder, top + QStringLiteral("model/"));
    entries.append({top + QStringLiteral("metadata.json"), QJsonDocument(metadata).toJson()});
    entries.append({top + QStringLiteral("bpe.model"), QByteArray("#version: 0.2\nt h\nth e</w>\nf o\nfo x</w>\nd o\n")});
    QVERIFY(writeZip(zip_path, entries));
}
