/*
 * Runs load_rgb, crop, resize_lanczos and save on small generated pictures and compares the
 * results with Pillow, with Qt's own codecs and with bytes of the file formats. The helpers build
 * pictures and deliberately altered files; the tests write them to a temporary folder, call a
 * function and look at its image and its error text, where an empty text means success. Pictures
 * come from a seed, so a test can rebuild an untouched copy instead of keeping one. Comparisons
 * that need Pillow are skipped where it is not installed, while the other tests need nothing
 * outside Qt.
 */
#include "modules/image_cropper/image_library.h"

#include "common/file_fixture.h"
#include "common/picture_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace image_library;

namespace {

// Noise over a gradient: every channel differs, and the edges of the noise make the filter ring and clamp.
QImage testPicture(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    // A fixed seed gives the same pixels in each run, which cropBoxes relies on when it builds its
    // source a second time.
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int noise = int(random.bounded(256));
            // For x = 40, y = 60 and noise 200, red is (280 + 200) & 255 = 224 and green is 300 &
            // 255 = 44. Blue is 55 for about one pixel in four and otherwise 50.
            row[x] = qRgb((x * 7 + noise) & 255, (y * 5) & 255, (random.bounded(4) == 0) ? 255 - noise : noise / 4);
        }
    }
    return image;
}

// Walks the size of the first picture, so the second must be at least as large; the caller
// compares sizes first. It returns the largest single difference, because an average would hide
// one bad pixel. Alpha is ignored.
int maxChannelDifference(const QImage &a, const QImage &b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}

// Encodes in memory with Qt's writer at its default settings, so most inputs of the load tests do
// not depend on save().
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// The first value of the first quantisation table (luminance DC): 3 at quality 90, 8 at the default 75.
int firstLuminanceQuantisation(const QByteArray &jpeg)
{
    // The marker takes two bytes, the segment length two more, and one byte holds precision and
    // table number, so the first value is at offset 5. Quality 90 scales the standard 16 to 20 %,
    // giving 3, and quality 75 to 50 %, giving 8. The result is -1 if there is no table.
    const qsizetype dqt = jpeg.indexOf("\xff\xdb");
    return dqt < 0 || dqt + 5 >= jpeg.size() ? -1 : quint8(jpeg[dqt + 5]);
}

// FLEVEL of the zlib stream in the first IDAT chunk: 3 for the levels 7 to 9.
int pngCompressionLevelFlag(const QByteArray &png)
{
    // The chunk name is followed by the two zlib header bytes, and the top two bits of the second
    // are the level flag: 0xDA >> 6 is 3 and 0x9C >> 6 is 2. The cast to quint8 keeps a negative
    // char from being shifted with its sign.
    const qsizetype idat = png.indexOf("IDAT");
    return idat < 0 || idat + 5 >= png.size() ? -1 : quint8(png[idat + 5]) >> 6;
}

// The picture as a GIF file of the cropper's own encoder: a global palette of 256 entries, one frame.
QByteArray gif(const QImage &picture)
{
    // A folder of its own is needed because the _data functions call this, and QTest runs those
    // before init() has made m_dir for the test. The folder goes away on return, after the bytes
    // have been read into memory.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.gif"));
    // Qt has no GIF writer, so save() has to make the file. On failure the result is empty, which
    // loadFailures takes as "no file", so that row then fails on its error text.
    if (!save(picture, file, {"GIF"}).isEmpty())
        return {};
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A small JPEG whose frame header claims width × height: the decoder knows the size before any pixel.
QByteArray jpegClaiming(int width, int height)
{
    QByteArray jpeg = encoded(testPicture(QSize(16, 16), 4), "jpeg");
    // After the marker come two length bytes and one precision byte, then height before width,
    // each with its high byte first. 17000 is 0x4268, stored as 0x42 and 0x68. Only the header
    // changes; the pixel data is still that of a 16 × 16 picture.
    const qsizetype sof = jpeg.indexOf("\xff\xc0");
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xff);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xff);
    return jpeg;
}

} // namespace

// QTest finds the tests through the private slots: a slot ending in _data fills a table, and the
// slot of the same name without the ending runs once per row, reading the columns by name with
// QFETCH.
class TestImageLibrary : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir; // a new, empty one for every test

    // Only joins the names; nothing is created, so a test can also ask for a file that does not
    // exist.
    QString path(const QString &name) const { return m_dir->filePath(name); }

private slots:
    // QTest calls this before each test and each data row. Replacing the pointer deletes the
    // previous folder with its files, which the tests that list the folder's whole content depend
    // on.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void resizeMatchesPillow_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QRect>("box"); // null: the whole picture
        QTest::addColumn<QSize>("target");
        QTest::newRow("down, odd sizes") << QSize(97, 61) << QRect() << QSize(31, 17);
        QTest::newRow("down by ten") << QSize(640, 480) << QRect() << QSize(64, 48);
        QTest::newRow("down to one pixel") << QSize(97, 61) << QRect() << QSize(1, 1);
        QTest::newRow("down to one row") << QSize(97, 61) << QRect() << QSize(40, 1);
        QTest::newRow("down to one column") << QSize(97, 61) << QRect() << QSize(1, 30);
        // The rows from here to "width only" keep one dimension, so an error in one direction of
        // the filter shows apart from the other.
        QTest::newRow("height only") << QSize(97, 61) << QRect() << QSize(97, 30);
        QTest::newRow("width only") << QSize(97, 61) << QRect() << QSize(50, 61);
        QTest::newRow("up, odd sizes") << QSize(97, 61) << QRect() << QSize(301, 203);
        QTest::newRow("up from one pixel") << QSize(1, 1) << QRect() << QSize(7, 5);
        QTest::newRow("up from one column") << QSize(1, 40) << QRect() << QSize(5, 9);
        // Shrinking 3 columns to 2 stretches the Lanczos window of 6 to 6 × 1.5 = 9 source
        // columns, more than there are, so it is cut off at both edges.
        QTest::newRow("narrower than the filter") << QSize(3, 200) << QRect() << QSize(2, 50);
        QTest::newRow("up one way, down the other") << QSize(333, 222) << QRect() << QSize(1000, 100);
        QTest::newRow("long rows") << QSize(4000, 3) << QRect() << QSize(1000, 3);
        // Windows of 2000 taps, whose partial sums pass 2^31.
        QTest::newRow("rows down by a thousand") << QSize(3000, 2) << QRect() << QSize(3, 2);
        QTest::newRow("columns down by a thousand") << QSize(5, 3000) << QRect() << QSize(5, 3);
        QTest::newRow("crop, then down") << QSize(640, 480) << QRect(13, 5, 301, 200) << QSize(150, 100);
        QTest::newRow("crop, then up to 1024") << QSize(333, 222) << QRect(10, 7, 200, 201) << QSize(1024, 1024);
    }

    void resizeMatchesPillow()
    {
        QFETCH(QSize, source);
        QFETCH(QRect, box);
        QFETCH(QSize, target);
        if (!havePillow())
            QSKIP("/usr/bin/python3 with PIL (python3-pil) is not installed");

        // The seed differs with the sizes, for example 97 × 31 + 17 = 3024 for the first row.
        const QImage picture = testPicture(source, quint32(source.width() * 31 + target.height()));
        // PNG is lossless, so Pillow starts from exactly the pixels that crop() gets below.
        QVERIFY(picture.save(path(QStringLiteral("in.png"))));
        // A default QRect has no width and no height and stands for the whole picture; from here
        // on the box is explicit for both sides.
        const QRect whole = box.isNull() ? picture.rect() : box;
        // Crops first and resizes afterwards, the same order as the calls below. The filter then
        // stops at the edge of the box instead of reaching into pixels outside it.
        const QString script = QStringLiteral(
            "import sys\n"
            "from PIL import Image\n"
            "src, out, l, t, r, b, w, h = sys.argv[1:]\n"
            "im = Image.open(src).convert('RGB').crop((int(l), int(t), int(r), int(b)))\n"
            "im.resize((int(w), int(h)), Image.LANCZOS).save(out)\n");
        // Pillow and crop() take right and bottom as exclusive edges, so they are computed as x +
        // width: 13 + 301 = 314. QRect::right() would give 313 and lose a column.
        const QString failure = runPillow(script, {path(QStringLiteral("in.png")), path(QStringLiteral("out.png")),
                                                   QString::number(whole.x()), QString::number(whole.y()),
                                                   QString::number(whole.x() + whole.width()),
                                                   QString::number(whole.y() + whole.height()),
                                                   QString::number(target.width()), QString::number(target.height())});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QImage expected(path(QStringLiteral("out.png")));
        // An output file that could not be read gives a null image of size 0 × 0 and is caught
        // here, before its pixels are used.
        QCOMPARE(expected.size(), target);

        const Result cropped = crop(picture, whole.x(), whole.y(), whole.x() + whole.width(), whole.y() + whole.height());
        QVERIFY2(cropped.error.isEmpty(), qPrintable(cropped.error));
        const Result single = resize_lanczos(cropped.image, target);
        QVERIFY2(single.error.isEmpty(), qPrintable(single.error));
        QCOMPARE(single.image.size(), target);
        QCOMPARE(single.image.format(), QImage::Format_RGB32);
        // One step of 255 is allowed for differences in rounding between the two implementations.
        QVERIFY2(maxChannelDifference(single.image, expected) <= 1,
                 qPrintable(QStringLiteral("off by %1").arg(maxChannelDifference(single.image, expected))));
        // Rows split over threads give the same pixels.
        const Result threaded = resize_lanczos(cropped.image, target, 3);
        // This comparison has no tolerance, and it includes targets with fewer rows than the 3
        // asked for, such as 1 × 1.
        QCOMPARE(threaded.image, single.image);
        // The padding byte is 0xff, as RGB32 requires (pixel() would hide it).
        for (int y = 0; y < target.height(); ++y) {
            const auto *row = reinterpret_cast<const quint32 *>(single.image.constScanLine(y));
            for (int x = 0; x < target.width(); ++x)
                QCOMPARE(row[x] >> 24, 0xffu);
        }
    }

    // Bad input is reported through the error text: a null picture, a zero side and a negative
    // side each have to give one.
    void resizeRejects()
    {
        const QImage picture = testPicture(QSize(8, 8), 1);
        QVERIFY(!resize_lanczos(QImage(), QSize(4, 4)).error.isEmpty());
        QVERIFY(!resize_lanczos(picture, QSize(0, 4)).error.isEmpty());
        QVERIFY(!resize_lanczos(picture, QSize(4, -1)).error.isEmpty());
        // Far more memory than the machine has: an error, not a crash.
        const Result huge = resize_lanczos(picture, QSize(200000, 200000));
        QVERIFY(huge.image.isNull());
        // The text means "out of memory".
        QVERIFY(huge.error.contains(QStringLiteral("内存不足")));
    }

    void loadDetectsFormatByContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("writeAs");
        QTest::addColumn<QString>("format");
        // Some names contradict the content or have no extension, so a loader that trusted the
        // name would report the wrong format or fail.
        QTest::newRow("PNG named .jpg") << "x.jpg" << QByteArray("png") << "PNG";
        QTest::newRow("JPEG") << "x.jpeg" << QByteArray("jpeg") << "JPEG";
        QTest::newRow("WEBP named .png") << "x.png" << QByteArray("webp") << "WEBP";
        QTest::newRow("BMP without extension") << "x" << QByteArray("bmp") << "BMP";
        QTest::newRow("GIF") << "x.gif" << QByteArray("gif") << "GIF";
    }

    void loadDetectsFormatByContent()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, writeAs);
        QFETCH(QString, format);
        const QImage picture = testPicture(QSize(33, 21), 7);
        // GIF is made with save(), since Qt cannot write it. Comparing with an empty string
        // instead of testing isEmpty() prints the error text when the check fails.
        if (writeAs == "gif")
            QCOMPARE(save(picture, path(name), {"GIF"}), QString());
        else
            writeBytes(path(name), encoded(picture, writeAs.constData()));
        const LoadedImage loaded = load_rgb(path(name));
        QVERIFY2(loaded.error.isEmpty(), qPrintable(loaded.error));
        QCOMPARE(loaded.format, format);
        QCOMPARE(loaded.image.size(), QSize(33, 21));
        // The decoders may deliver other layouts, such as a palette for GIF; the result has to be
        // RGB32 for each of them.
        QCOMPARE(loaded.image.format(), QImage::Format_RGB32);
    }

    void loadTurnsByTheOrientationTag_data()
    {
        QTest::addColumn<int>("orientation");
        // EXIF defines eight orientations: 1 is upright, the others are the mirrored and turned
        // ones.
        for (int orientation = 1; orientation <= 8; ++orientation)
            QTest::addRow("%d", orientation) << orientation;
    }

    void loadTurnsByTheOrientationTag()
    {
        QFETCH(int, orientation);
        if (!havePillow())
            QSKIP("/usr/bin/python3 with PIL (python3-pil) is not installed");
        // Stored 60 × 40; the orientations 5 to 8 show it 40 × 60.
        const QString file = path(QStringLiteral("photo.jpg"));
        writeBytes(file, jpegWithOrientation(encoded(testPicture(QSize(60, 40), 11), "jpeg"), orientation));
        // Pillow applies the tag and saves the upright picture as PNG, so no second lossy step
        // comes between the two results.
        const QString failure = runPillow(QStringLiteral("import sys\n"
                                                         "from PIL import Image, ImageOps\n"
                                                         "ImageOps.exif_transpose(Image.open(sys.argv[1])).convert('RGB').save(sys.argv[2])\n"),
                                          {file, path(QStringLiteral("upright.png"))});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // QImage's == is false for different formats even if the pixels agree, so the reference is
        // brought to the loader's format first.
        const QImage expected = QImage(path(QStringLiteral("upright.png"))).convertToFormat(QImage::Format_RGB32);
        // Checks the reference itself: if Pillow had not seen the tag, both sides could agree on a
        // picture that was never turned. The unequal sides make a quarter turn visible in the
        // size.
        QCOMPARE(expected.size(), orientation >= 5 ? QSize(40, 60) : QSize(60, 40));

        const LoadedImage loaded = load_rgb(file);
        QVERIFY2(loaded.error.isEmpty(), qPrintable(loaded.error));
        QCOMPARE(loaded.format, QStringLiteral("JPEG"));
        // The noise has no symmetry, so a wrong turn or mirror cannot match, and the decoded JPEG
        // pixels must also equal Pillow's exactly.
        QCOMPARE(loaded.image, expected);
    }

    void loadDropsAlpha_data()
    {
        QTest::addColumn<QImage>("transparent");
        QImage argb(4, 3, QImage::Format_ARGB32);
        // Fully transparent but coloured: blending onto a background or premultiplying would lose
        // 200, 100, 50, so the colour survives only if alpha is simply discarded.
        argb.fill(qRgba(200, 100, 50, 0));
        QTest::newRow("8-bit RGBA") << argb;
        // In 16 bits 200 becomes 200 × 257 = 51400, which has to come back as exactly 200.
        QTest::newRow("16-bit RGBA") << argb.convertToFormat(QImage::Format_RGBA64);
        QImage palette(4, 3, QImage::Format_Indexed8);
        palette.setColorTable({qRgba(200, 100, 50, 0)});
        palette.fill(0);
        QTest::newRow("palette with a transparent entry") << palette;
    }

    void loadDropsAlpha()
    {
        QFETCH(QImage, transparent);
        QVERIFY(transparent.save(path(QStringLiteral("a.png"))));
        const LoadedImage loaded = load_rgb(path(QStringLiteral("a.png")));
        QCOMPARE(loaded.image.format(), QImage::Format_RGB32);
        QCOMPARE(loaded.image.pixel(2, 1), qRgb(200, 100, 50));
    }

    void loadBeyondQtsDefaultLimit()
    {
        // 6000 × 6000 is 144 MB decoded, over Qt's default limit of 128 MB.
        QImage big(6000, 6000, QImage::Format_RGB32);
        big.fill(qRgb(10, 20, 30));
        QVERIFY(big.save(path(QStringLiteral("big.bmp"))));
        // Frees the 144 MB before load_rgb allocates its own copy.
        big = QImage();
        const LoadedImage loaded = load_rgb(path(QStringLiteral("big.bmp")));
        QVERIFY2(loaded.error.isEmpty(), qPrintable(loaded.error));
        QCOMPARE(loaded.image.size(), QSize(6000, 6000));
        // The far corner shows that the picture is there up to its last row and column.
        QCOMPARE(loaded.image.pixel(5999, 5999), qRgb(10, 20, 30));
    }

    void loadFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // empty: no file
        // The texts say, in order: file does not exist, unrecognised picture format, cannot decode
        // the picture, and file incomplete because the data breaks off before the picture ends.
        QTest::addColumn<QString>("errorPart");
        const QImage picture = testPicture(QSize(64, 64), 3);
        const QByteArray jpeg = encoded(picture, "jpeg");
        const QByteArray bmp = encoded(picture, "bmp");
        QTest::newRow("missing") << "none.png" << QByteArray() << "文件不存在";
        QTest::newRow("text named .png") << "t.png" << QByteArray("not a picture") << "无法识别的图片格式";
        // The first 100 bytes keep the signature and header, so the format is recognised and it is
        // the decoding that fails.
        QTest::newRow("truncated PNG") << "cut.png" << encoded(picture, "png").left(100) << "无法解码 PNG 图片";
        QTest::newRow("truncated WEBP") << "cut.webp" << encoded(picture, "webp").left(100) << "无法解码 WEBP 图片";
        // Qt's own readers give these as whole pictures with a grey or black band.
        QTest::newRow("JPEG cut in half") << "cut.jpg" << jpeg.left(jpeg.size() / 2)
                                          << "文件不完整: JPEG 数据在图片结束之前中断";
        // Removes the two-byte end marker and two bytes of picture data. Without the marker alone
        // the file has to load, as loadsFilesCutAfterTheirPicture checks, so these two rows fix
        // the boundary.
        QTest::newRow("JPEG cut two bytes into its end marker's place") << "cut2.jpg" << jpeg.left(jpeg.size() - 4)
                                                                          << "文件不完整: JPEG";
        QTest::newRow("BMP one byte short") << "cut.bmp" << bmp.left(bmp.size() - 1)
                                            << "文件不完整: BMP 数据在图片结束之前中断";
        // The two BMP headers written here take at least 14 + 40 = 54 bytes, so 30 bytes end
        // inside the second one.
        QTest::newRow("BMP cut in its header") << "head.bmp" << bmp.left(30) << "文件不完整: BMP";
        QTest::newRow("GIF cut in its first frame") << "cut.gif" << gif(picture).left(gif(picture).size() / 2)
                                                    << "文件不完整: GIF 数据在图片结束之前中断";
        // 17000 × 17000 × 4 bytes is about 1102 MiB, just over the cap. The file itself is tiny,
        // so the claimed size alone has to cause the refusal.
        QTest::newRow("over the decoding cap") << "huge.jpg" << jpegClaiming(17000, 17000) << "1024 MiB";
    }

    void loadFailures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, errorPart);
        if (!content.isEmpty())
            writeBytes(path(name), content);
        const LoadedImage loaded = load_rgb(path(name));
        // No partial picture may come along with an error, even where a decoder could supply one.
        QVERIFY(loaded.image.isNull());
        QVERIFY2(loaded.error.contains(errorPart), qPrintable(loaded.error));
    }

    // The counterpart of loadFailures: here the first picture is complete, and what is missing or
    // added comes after it, so loading must succeed.
    void loadsFilesCutAfterTheirPicture_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("format");
        const QImage picture = testPicture(QSize(64, 48), 8);
        const QByteArray jpeg = encoded(picture, "jpeg");
        // Makes sure that chopping two bytes below removes exactly the end marker and no picture
        // data.
        QVERIFY(jpeg.endsWith("\xff\xd9"));
        // Pillow reads all of these too.
        QTest::newRow("JPEG without its end marker") << jpeg.chopped(2) << QByteArray("JPEG");
        QTest::newRow("JPEG with bytes after its end") << jpeg + QByteArray(100, 'x') << QByteArray("JPEG");
        QTest::newRow("BMP with bytes after its rows") << encoded(picture, "bmp") + "xx" << QByteArray("BMP");
        QByteArray twoFrames = gif(picture);
        twoFrames.chop(1); // the trailer, where a second frame begins
        // Byte 10 holds the flags: the top bit says that a colour table follows, and the low three
        // bits N give its size as 3 × 2^(N + 1) bytes. For 256 colours N is 7, so the table has
        // 768 bytes and the frame begins at 13 + 768 = 781.
        const QByteArray second = gif(testPicture(QSize(64, 48), 9));
        // After the header and the global colour table, whose size the header's flags give.
        twoFrames += second.mid(13 + (second[10] & 0x80 ? 3 << ((second[10] & 7) + 1) : 0));
        // The last 40 bytes are the trailer and the end of the second frame; the first frame stays
        // whole.
        QTest::newRow("GIF cut in its second frame") << twoFrames.left(twoFrames.size() - 40) << QByteArray("GIF");
        QTest::newRow("GIF without its trailer") << gif(picture).chopped(1) << QByteArray("GIF");
    }

    void loadsFilesCutAfterTheirPicture()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, format);
        // The name has no extension, so only the content can tell the format.
        writeBytes(path(QStringLiteral("whole")), content);
        const LoadedImage loaded = load_rgb(path(QStringLiteral("whole")));
        QVERIFY2(loaded.error.isEmpty(), qPrintable(loaded.error));
        QCOMPARE(loaded.format, QString::fromLatin1(format));
        QCOMPARE(loaded.image.size(), QSize(64, 48));
    }

    void jpegPixelsAreThoseOfPillow_data()
    {
        QTest::addColumn<QString>("options"); // Pillow's save options
        // The text is pasted into the Python call as arguments. Without a subsampling argument
        // Pillow uses 4:2:0 here; 1 selects 4:2:2 and 0 selects 4:4:4.
        QTest::newRow("4:2:0") << "quality=90";
        QTest::newRow("4:2:2") << "quality=90, subsampling=1";
        QTest::newRow("4:4:4") << "quality=90, subsampling=0";
        QTest::newRow("progressive") << "quality=80, progressive=True";
        // mode is a parameter of the script's own save(), which converts the picture first; the
        // remaining arguments go on to Pillow.
        QTest::newRow("grey") << "mode='L'";
        QTest::newRow("CMYK") << "mode='CMYK', quality=95";
    }

    void jpegPixelsAreThoseOfPillow()
    {
        QFETCH(QString, options);
        if (!havePillow())
            QSKIP("/usr/bin/python3 with PIL (python3-pil) is not installed");
        // Noise with sharp edges, odd sizes: every upsampling and rounding path shows.
        const QString script = QStringLiteral(
            "import sys, random\n"
            "from PIL import Image\n"
            "def save(im, mode='RGB', **kw):\n"
            "    im.convert(mode).save(sys.argv[1], 'JPEG', **kw)\n"
            "random.seed(4)\n"
            "im = Image.frombytes('RGB', (97, 61), bytes(random.randrange(256) for _ in range(97 * 61 * 3)))\n"
            "save(im, %1)\n"
            "Image.open(sys.argv[1]).convert('RGB').save(sys.argv[2])\n").arg(options);
        // The reference is Pillow's decoding of the JPEG, not the noise it was made from, since
        // the compression has already changed that.
        const QString failure = runPillow(script, {path(QStringLiteral("p.jpg")), path(QStringLiteral("p.png"))});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const LoadedImage loaded = load_rgb(path(QStringLiteral("p.jpg")));
        QVERIFY2(loaded.error.isEmpty(), qPrintable(loaded.error));
        // Exact equality, with no tolerance as in the resize test, and for grey and CMYK files it
        // covers the conversion to RGB as well.
        QCOMPARE(loaded.image, QImage(path(QStringLiteral("p.png"))).convertToFormat(QImage::Format_RGB32));
    }

    void cropBoxes_data()
    {
        QTest::addColumn<QRect>("box"); // left, top, right - left, bottom - top of a 1000 × 800 picture
        QTest::addColumn<bool>("valid");
        QTest::newRow("square in the middle") << QRect(100, 0, 800, 800) << true;
        QTest::newRow("whole picture") << QRect(0, 0, 1000, 800) << true;
        // The exclusive edges are 1000 and 800, equal to the picture's size, which is the last
        // valid position. "right outside" reaches 900 + 101 = 1001, one too far.
        QTest::newRow("one pixel in the corner") << QRect(999, 799, 1, 1) << true;
        QTest::newRow("no width") << QRect(10, 10, 0, 5) << false;
        QTest::newRow("no height") << QRect(10, 10, 5, 0) << false;
        QTest::newRow("right before left") << QRect(10, 10, -3, 5) << false;
        QTest::newRow("left outside") << QRect(-1, 0, 10, 10) << false;
        QTest::newRow("top outside") << QRect(0, -1, 10, 10) << false;
        QTest::newRow("right outside") << QRect(900, 0, 101, 10) << false;
        QTest::newRow("bottom outside") << QRect(0, 700, 10, 101) << false;
    }

    void cropBoxes()
    {
        QFETCH(QRect, box);
        QFETCH(bool, valid);
        const QImage picture = testPicture(QSize(1000, 800), 5);
        const Result result = crop(picture, box.x(), box.y(), box.x() + box.width(), box.y() + box.height());
        QCOMPARE(result.error.isEmpty(), valid);
        QCOMPARE(result.image.isNull(), !valid);
        if (!valid)
            return;
        QCOMPARE(result.image.size(), box.size());
        QCOMPARE(result.image, picture.copy(box));
        // Writing to the crop leaves the source alone.
        QImage changed = result.image;
        changed.setPixel(0, 0, qRgb(1, 2, 3));
        // The expected pixel comes from a picture rebuilt from the seed; a copy of the source
        // might share its memory and change along with it.
        QCOMPARE(picture.pixel(box.topLeft()), testPicture(QSize(1000, 800), 5).pixel(box.topLeft()));
    }

    void cropNullImage()
    {
        QVERIFY(!crop(QImage(), 0, 0, 1, 1).error.isEmpty());
    }

    void savedFiles_data()
    {
        QTest::addColumn<QByteArray>("format");
        // -1 asks for the format's default, which for JPEG must turn out as quality 75 in the
        // quantisation table.
        QTest::addColumn<int>("quality");
        QTest::addColumn<bool>("optimize");
        QTest::addColumn<QByteArray>("magic");
        QTest::newRow("JPEG at 90") << QByteArray("JPEG") << 90 << false << QByteArray("\xff\xd8\xff");
        QTest::newRow("JPG at the default") << QByteArray("JPG") << -1 << false << QByteArray("\xff\xd8\xff");
        QTest::newRow("PNG optimised") << QByteArray("PNG") << -1 << true << QByteArray("\x89PNG\r\n\x1a\n");
        QTest::newRow("PNG default") << QByteArray("PNG") << -1 << false << QByteArray("\x89PNG\r\n\x1a\n");
        QTest::newRow("WEBP at 90") << QByteArray("WEBP") << 90 << false << QByteArray("RIFF");
        QTest::newRow("BMP") << QByteArray("BMP") << -1 << false << QByteArray("BM");
        // These four bytes begin both GIF87a and GIF89a.
        QTest::newRow("GIF") << QByteArray("GIF") << -1 << false << QByteArray("GIF8");
    }

    void savedFiles()
    {
        QFETCH(QByteArray, format);
        QFETCH(int, quality);
        QFETCH(bool, optimize);
        QFETCH(QByteArray, magic);
        QImage picture = testPicture(QSize(123, 77), 9);
        // Replaces the noise with one flat colour, which lossy formats keep within a few steps;
        // only the size and format of the generated picture remain.
        picture.fill(qRgb(20, 120, 220));
        for (int x = 0; x < 60; ++x)
            picture.setPixel(x, 10, qRgb(250, 250, 0));
        // The extension names no picture format, so save() has to go by the format in its options.
        const QString file = path(QStringLiteral("out.img"));
        QCOMPARE(save(picture, file, {format, quality, optimize}), QString());
        const QByteArray bytes = readBytes(file);
        QVERIFY(bytes.startsWith(magic));
        QImageReader reader(file);
        // Makes the reader ignore the extension. Using Qt's reader here also keeps the check
        // independent of load_rgb.
        reader.setDecideFormatFromContent(true);
        const QImage decoded = reader.read();
        QCOMPARE(decoded.size(), QSize(123, 77));
        // Far from the yellow line at y = 10, so compression artefacts around that line do not
        // reach this pixel.
        const QRgb centre = decoded.pixel(100, 50);
        QVERIFY(std::abs(qRed(centre) - 20) <= 4 && std::abs(qGreen(centre) - 120) <= 4 && std::abs(qBlue(centre) - 220) <= 4);
        if (format.startsWith("JP"))
            QCOMPARE(firstLuminanceQuantisation(bytes), quality == 90 ? 3 : 8);
        // With optimize the flag must be 3, the strongest levels; without it 2, which zlib writes
        // for its default level 6.
        if (format == "PNG")
            QCOMPARE(pngCompressionLevelFlag(bytes), optimize ? 3 : 2);
        // "RIFF", a four-byte size and "WEBP" fill the first 12 bytes, so the name of the first
        // chunk comes next.
        if (format == "WEBP")
            QCOMPARE(bytes.mid(12, 4), QByteArray("VP8 ")); // lossy, not "VP8L"
        // Nothing but the output is left in the folder.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.img")});
    }

    void failedSaveKeepsOldFile_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("errorPart");
        // The rows with a size go one pixel past the limit that the message has to name, with a
        // short other side to keep the picture small.
        QTest::newRow("WEBP too wide") << QSize(16384, 2) << QByteArray("WEBP") << "16383";
        QTest::newRow("WEBP too tall") << QSize(2, 16384) << QByteArray("WEBP") << "16383";
        QTest::newRow("JPEG too wide for libjpeg") << QSize(65501, 1) << QByteArray("JPEG") << "65500";
        QTest::newRow("GIF too wide") << QSize(65536, 1) << QByteArray("GIF") << "65535";
        QTest::newRow("unknown format") << QSize(4, 4) << QByteArray("XYZ") << "XYZ";
        QTest::newRow("no format") << QSize(4, 4) << QByteArray() << "格式";
        // A default QSize is -1 × -1, hence invalid, and the test turns it into a null image. The
        // expected text means "no picture to save".
        QTest::newRow("null picture") << QSize() << QByteArray("PNG") << "没有可保存的图片";
    }

    void failedSaveKeepsOldFile()
    {
        QFETCH(QSize, size);
        QFETCH(QByteArray, format);
        QFETCH(QString, errorPart);
        const QString file = path(QStringLiteral("kept.png"));
        writeBytes(file, "old content");
        const QImage picture = size.isValid() ? testPicture(size, 2) : QImage();
        const QString error = save(picture, file, {format, 90, false});
        QVERIFY2(error.contains(errorPart), qPrintable(error));
        // "Unknown error" is QImageWriter's text when it has no reason to give, so a real reason
        // has to reach the caller.
        QVERIFY(!error.contains(QStringLiteral("Unknown error")));
        QCOMPARE(readBytes(file), QByteArray("old content"));
        // Hidden files are listed too, so a temporary file with a leading dot would also be
        // noticed.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.png")});
    }

    void saveIntoMissingFolder()
    {
        // The folder "gone" is never created: save() must report the failure and name the full
        // path.
        const QString file = path(QStringLiteral("gone/out.png"));
        const QString error = save(testPicture(QSize(4, 4), 1), file, {"PNG"});
        QVERIFY2(error.contains(file), qPrintable(error));
    }
};

// Images need no window system, so a core application is enough and the tests run without a
// display.
QTEST_GUILESS_MAIN(TestImageLibrary)
#include "test_image_library.moc"
