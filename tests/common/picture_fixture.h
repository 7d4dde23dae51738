#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Pictures for tests: Pillow (python3-pil) as the reference for what is decoded and written, and
// JPEG files that carry an orientation tag.

// Whether /usr/bin/python3 has Pillow.
inline bool havePillow()
{
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import PIL")});
    return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// Runs a Python script with its arguments; gives what it wrote to standard error when it failed,
// and an empty text when it succeeded.
inline QString runPillow(const QString &script, const QStringList &arguments)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + arguments);
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("python3 did not finish");
    if (python.exitCode() != 0)
        return QString::fromLocal8Bit(python.readAllStandardError());
    return {};
}

// A JPEG of image whose EXIF orientation tag (1 to 8) says how to turn it for display.
inline QByteArray jpegWithOrientation(const QByteArray &jpeg, int orientation)
{
    const QByteArray tiff = QByteArray::fromHex("4d4d002a00000008" "0001" "0112000300000001") + char(0)
                            + char(orientation) + QByteArray::fromHex("0000" "00000000");
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment = QByteArray::fromHex("ffe1");
    segment.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xff)).append(payload);
    QByteArray out = jpeg;
    out.insert(2, segment);
    return out;
}
