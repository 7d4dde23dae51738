/*
 * Checks how a picture file is read from disk and how its bytes are decoded. The reading tests
 * create entries in one shared temporary folder and compare the bytes, error text and stamp that
 * read_file returns. The decoding tests encode a gradient in memory, so they need no file, and
 * hand decode a callback that receives the shown size and answers with the wanted one.
 */
#include "picture/picture_file.h"

#include "common/file_fixture.h"
#include "common/picture_fixture.h"

#include <QBuffer>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The buffer writes straight into bytes, so bytes is declared first and outlives it.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Channels wrap at 256 to stay in range: pixel (300, 10) becomes qRgb(44, 10, 54).
QImage gradient(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    return image;
}

} // namespace

class TestPictureFile : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void readsOnlyRegularFiles_data()
    {
        // kind doubles as the file name in m_dir; an empty error means the read must succeed.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("regular") << "regular" << QString();
        QTest::newRow("missing") << "missing" << QStringLiteral("文件不存在");
        QTest::newRow("named pipe, without waiting for a writer") << "pipe" << QStringLiteral("不是普通文件（命名管道）");
        QTest::newRow("folder") << "folder" << QStringLiteral("不是普通文件（文件夹）");
        QTest::newRow("device") << "device" << QStringLiteral("不是普通文件（设备）");
        QTest::newRow("larger than any picture") << "huge" << QStringLiteral("文件过大（2048 MiB，最多 1024 MiB）");
    }

    void readsOnlyRegularFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        const QString path = m_dir.filePath(kind);
        if (kind == "regular" || kind == "huge")
            writeBytes(path, "bytes");
        // The cast comes before the shift because 2 << 30 is 2147483648, too big for a 32-bit int.
        // Divided by 1048576 it gives the 2048 MiB in the expected message.
        if (kind == "huge")
            QCOMPARE(::truncate(QFile::encodeName(path).constData(), off_t(2) << 30), 0); // sparse
        // Nobody opens the other end, so a plain blocking open for reading would hang here.
        if (kind == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        // The entry is a link, so the expected text describes its target, not the link.
        if (kind == "device")
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));

        const picture::FileBytes file = picture::read_file(path);
        QCOMPARE(file.error, error);
        QCOMPARE(file.bytes, error.isEmpty() ? QByteArray("bytes") : QByteArray());
        if (kind == "regular") {
            const QFileInfo info(path);
            QCOMPARE(file.stamp.size, 5);
            // The stamp is in nanoseconds and Qt reports milliseconds, so the finer digits are cut
            // off before comparing.
            QCOMPARE(file.stamp.modified_ns / 1000000, info.lastModified().toMSecsSinceEpoch());
        }
    }

    void stampChangesWithTheFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("stamped"));
        writeBytes(path, "one");
        const picture::FileStamp first = picture::read_file(path).stamp;
        QCOMPARE(picture::read_file(path).stamp, first);
        QFile file(path);
        // ReadWrite keeps the content, where WriteOnly alone would truncate it. Only the time is
        // meant to differ.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        file.close();
        QVERIFY(picture::read_file(path).stamp != first);
    }

    void decodesToTheFittedSize_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("decoded");
        QTest::addColumn<QSize>("shown");

        const QByteArray jpeg = encoded(gradient(QSize(640, 480)), "JPEG");
        const QByteArray png = encoded(gradient(QSize(640, 480)), "PNG");
        // An invalid size as the answer asks for the whole picture.
        QTest::newRow("whole") << jpeg << QSize() << QSize(640, 480) << QSize(640, 480);
        // 150 x 100 is not 4:3, so decode must use exactly the size it is given and leave fitting
        // to the callback.
        QTest::newRow("JPEG at a smaller size") << jpeg << QSize(150, 100) << QSize(150, 100) << QSize(640, 480);
        QTest::newRow("PNG at a smaller size") << png << QSize(150, 100) << QSize(150, 100) << QSize(640, 480);
        // A width of 0 yields a null image, without an error and with the real size still
        // reported.
        QTest::newRow("JPEG, size only") << jpeg << QSize(0, 10) << QSize(0, 0) << QSize(640, 480);
        // Orientation 8 is a quarter turn, so 640 x 480 is shown as 480 x 640, and the wanted size
        // is a quarter of that on each side.
        QTest::newRow("turned JPEG, the size as shown") << jpegWithOrientation(jpeg, 8) << QSize(120, 160)
                                                         << QSize(120, 160) << QSize(480, 640);
    }

    void decodesToTheFittedSize()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, wanted);
        QFETCH(QSize, decoded);
        QFETCH(QSize, shown);
        // Stays invalid unless the callback runs, so a decode that never asks fails the comparison
        // with shown.
        QSize asked;
        const picture::Decoded picture = picture::decode(bytes, [&](QSize size) {
            asked = size;
            return wanted;
        });
        QVERIFY2(picture.error.isEmpty(), qPrintable(picture.error));
        QCOMPARE(asked, shown);
        QCOMPARE(picture.size, shown);
        QCOMPARE(picture.image.size(), decoded);
    }
};

QTEST_MAIN(TestPictureFile)
#include "test_picture_file.moc"
