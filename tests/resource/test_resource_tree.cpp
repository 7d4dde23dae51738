/*
 * Checks the pictures and style sheets compiled into the program: that they decode, scale, are
 * stored uncompressed and match the sources on disk. The resources are registered once before the
 * first test, and the tests after that only read them through :/ paths.
 */
#include "resource/resource_img.h"

#include <QDir>
#include <QDirIterator>
#include <QResource>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTest>

class TestResourceTree : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { resource_img::qInitResources(); }

    void picturesDecode()
    {
        for (const QString &name : {QStringLiteral("background.png"), QStringLiteral("logo.png")})
            QVERIFY2(!QImage(QStringLiteral(":/images/") + name).isNull(), qPrintable(name));
        QVERIFY(QImage(QStringLiteral(":/images/logo.png")).hasAlphaChannel());
    }

    void fifteenCardPictures()
    {
        const QStringList cards = QDir(QStringLiteral(":/images")).entryList({QStringLiteral("card_*")});
        QCOMPARE(cards.size(), 15);
        int webp = 0;
        for (const QString &card : cards) {
            QVERIFY2(!QImage(QStringLiteral(":/images/") + card).isNull(), qPrintable(card));
            // The bool adds 1 for a WebP name and 0 for others, so 6 of the 15 cards must be WebP.
            webp += card.endsWith(QLatin1String(".webp"));
        }
        QCOMPARE(webp, 6);
    }

    void svgPicturesScaleToSquares()
    {
        const QPixmap logo = QIcon(QStringLiteral(":/images/Main_LOGO.svg")).pixmap(128, 128);
        QCOMPARE(logo.size(), QSize(128, 128));
        // Keeping the aspect ratio gives 24 x 24 only for a square source; one of 48 x 24 would
        // come out as 24 x 12.
        const QPixmap avatar = QPixmap(QStringLiteral(":/images/user.svg"))
                                   .scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QCOMPARE(avatar.size(), QSize(24, 24));
    }

    void nothingIsCompressed()
    {
        int files = 0;
        // files is declared outside both loops and runs on through the second, so one total covers
        // both trees.
        for (QDirIterator it(QStringLiteral(":/images"), QDir::Files); it.hasNext(); ++files)
            QCOMPARE(QResource(it.next()).compressionAlgorithm(), QResource::NoCompression);
        // The sheets lie in theme folders, so this walk has to descend.
        for (QDirIterator it(QStringLiteral(":/qss"), QDir::Files, QDirIterator::Subdirectories); it.hasNext(); ++files)
            QCOMPARE(QResource(it.next()).compressionAlgorithm(), QResource::NoCompression);
        // Four single pictures, fifteen cards, and three sheets for each of two themes. Adding or
        // dropping a resource means changing this sum.
        QCOMPARE(files, 4 + 15 + 6);
    }

    void styleSheetCopiesMatchTheFiles()
    {
        // The macro is a string literal joined at compile time, so the sources are found from the
        // build folder, whatever the working directory.
        const QString onDisk = QDir(QStringLiteral(QT_TESTCASE_BUILDDIR "/../../resource/qss")).absolutePath();
        for (const QString &theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
            for (const QString &name : {QStringLiteral("avatar_widget"), QStringLiteral("link_card"),
                                        QStringLiteral("image_cropper_interface")}) {
                const QString rel = theme + QLatin1Char('/') + name + QStringLiteral(".qss");
                // Neither file is opened in text mode, so the comparison is byte for byte, line
                // endings included.
                QFile copy(QStringLiteral(":/qss/") + rel), file(onDisk + QLatin1Char('/') + rel);
                QVERIFY2(copy.open(QIODevice::ReadOnly) && file.open(QIODevice::ReadOnly), qPrintable(rel));
                QCOMPARE(copy.readAll(), file.readAll());
            }
        }
    }
};

QTEST_MAIN(TestResourceTree)
#include "test_resource_tree.moc"
