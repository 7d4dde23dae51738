/*
 * Tests a view that shows one picture at a time out of a list and opens files only as pages are
 * needed. A subclass records the reads, so the tests can count them and compare decoded sizes.
 * Navigation tests use paths that do not exist, while size and paint tests write real files to a
 * temporary directory. Pages are read after the view is shown, so most tests set mode, item size
 * and images, then call showAt() and wait for the reads.
 */
#include "kit/flip_view.h"
#include "kit/theme.h"
#include "kit/theme_tokens.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Records every file the view opens and the size it decoded it to.
class RecordingFlipView : public kit::FlipView
{
public:
    // Paths in the order they were read, repeats included, so the size of the list counts reads
    // and not distinct files.
    QStringList opened;
    // Runs parallel to opened. A failed read adds 0 x 0, the size of a null image.
    QList<QSize> decoded;

    // Matches the names made by fakePaths(), so the two patterns must stay the same.
    int openedIndex(int i) const { return int(opened.count(QStringLiteral("/no/such/%1.png").arg(i))); }

protected:
    Picture readPicture(const QString &path, qreal devicePixelRatio) const override
    {
        // The method it overrides is const, so recording needs the cast. The views in these tests
        // are not const objects.
        auto *self = const_cast<RecordingFlipView *>(this);
        self->opened << path;
        // The real reader does the work, so recording does not change what the view shows.
        Picture picture = kit::FlipView::readPicture(path, devicePixelRatio);
        self->decoded << picture.image.size();
        return picture;
    }
};

// Paths whose files do not exist, for tests that need many pages but no picture. A read of one
// fails, yet it still counts as an open.
QStringList fakePaths(int count)
{
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i)
        paths << QStringLiteral("/no/such/%1.png").arg(i);
    return paths;
}

// A JPEG whose EXIF orientation (6) says: turn a quarter clockwise to display.
bool writeTurnedJpeg(const QString &path, const QSize &stored)
{
    QImage image(stored, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG"))
        return false;
    const QByteArray tiff = QByteArray::fromHex("4d4d002a00000008" "0001" "011200030000000100060000" "00000000");
    // The explicit length 6 keeps both zero bytes, where a plain C string would end at the first
    // one.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment = QByteArray::fromHex("ffe1");
    // A JPEG segment length is stored high byte first and counts its own two bytes, hence the + 2.
    // Here 6 + 26 payload bytes give 34.
    segment.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xff)).append(payload);
    // The first two bytes of a JPEG are its start marker, and the new segment has to come right
    // after them.
    jpeg.insert(2, segment);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size();
}

// Shows the widget and waits until it is exposed, as a view that is not yet shown opens no file.
void showAt(QWidget &widget, const QSize &size)
{
    widget.resize(size);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
}

} // namespace

class TestFlipView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void opensOnlyShownPageAndNeighbours();
    void setCurrentIndex_data();
    void setCurrentIndex();
    void clearAndRefill();
    void pageSize_data();
    void pageSize();
    void newItemSizeDecodesAgain();
    void paintsPictureCentredAndClipped();
    void saysWhenAPictureCannotBeShown_data();
    void saysWhenAPictureCannotBeShown();
    void keyboardWheelAndButtons_data();
    void keyboardWheelAndButtons();

private:
    QString picture(const QString &name, const QSize &size, const QColor &color);
    // Shared by all tests and data rows of the run and deleted with the test object.
    QTemporaryDir m_dir;
};

void TestFlipView::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// Writes the picture only if the name is not taken; otherwise the old file is returned with its
// old size and colour. 100x300.png, for example, is asked for in green by pageSize() and in blue
// by newItemSizeDecodesAgain(), which compares sizes alone. A test that looks at colours needs
// names of its own.
QString TestFlipView::picture(const QString &name, const QSize &size, const QColor &color)
{
    const QString path = m_dir.filePath(name);
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    if (!QFile::exists(path))
        image.save(path);
    return path;
}

void TestFlipView::opensOnlyShownPageAndNeighbours()
{
    RecordingFlipView view;
    view.setItemSize(QSize(300, 200));
    // Created before the images are added, so it also counts the first change from no page to page
    // 0. The jump to 50000 is the second.
    QSignalSpy changed(&view, &kit::FlipView::currentIndexChanged);
    view.addImages(fakePaths(100000));
    QCOMPARE(view.count(), 100000);
    QCOMPARE(view.currentIndex(), 0);
    QVERIFY(view.opened.isEmpty());

    showAt(view, QSize(300, 200));
    // Page 0 has a single neighbour, so two files are opened. Waiting for the neighbour first
    // makes the exact counts below meaningful.
    QTRY_COMPARE(view.openedIndex(1), 1);
    QCOMPARE(view.openedIndex(0), 1);
    QCOMPARE(view.opened.size(), 2);

    view.setCurrentIndex(50000);
    // The two earlier reads plus the target and its two neighbours make 5. The pages jumped over
    // are not read.
    QTRY_COMPARE(view.opened.size(), 5);
    for (const int i : {49999, 50000, 50001})
        QCOMPARE(view.openedIndex(i), 1);

    // An unreadable file has an empty page and is not opened again on repaint.
    QCOMPARE(view.pageSize(50000), QSize(300, 200));
    // The page size checked above is the full item because the aspect mode is left at its default.
    // With KeepAspectRatio, pageSize() expects width 0 for an unreadable file.
    view.repaint();
    QCOMPARE(view.opened.size(), 5);
    QCOMPARE(changed.size(), 2);
}

void TestFlipView::setCurrentIndex_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("notified");

    QTest::newRow("the shown index") << 2 << 2 << 2 << false;
    QTest::newRow("negative") << 2 << -1 << 2 << false;
    // Five pages have indexes 0 to 4, so 5 is the first one out of range. Such a request is
    // ignored and not clamped to the last page.
    QTest::newRow("one past the end") << 2 << 5 << 2 << false;
    QTest::newRow("next") << 2 << 3 << 3 << true;
    QTest::newRow("far") << 0 << 4 << 4 << true;
}

void TestFlipView::setCurrentIndex()
{
    QFETCH(int, start);
    QFETCH(int, requested);
    QFETCH(int, expected);
    QFETCH(bool, notified);

    kit::FlipView view;
    view.addImages(fakePaths(5));
    view.setCurrentIndex(start);
    // Created after the move to the start page, so that only the requested change is counted.
    QSignalSpy changed(&view, &kit::FlipView::currentIndexChanged);
    view.setCurrentIndex(requested);
    QCOMPARE(view.currentIndex(), expected);
    QCOMPARE(changed.size(), notified ? 1 : 0);
    if (notified)
        QCOMPARE(changed.at(0).at(0).toInt(), expected);
}

void TestFlipView::clearAndRefill()
{
    kit::FlipView view;
    view.addImages(fakePaths(3));
    view.setCurrentIndex(2);
    QSignalSpy changed(&view, &kit::FlipView::currentIndexChanged);

    view.clear();
    QCOMPARE(view.count(), 0);
    // An empty view has index -1, and clearing reports no change. Asking for page 0 while it is
    // empty does nothing either.
    QCOMPARE(view.currentIndex(), -1);
    QCOMPARE(changed.size(), 0);
    view.setCurrentIndex(0);
    QCOMPARE(changed.size(), 0);

    view.addImages(fakePaths(2));
    QCOMPARE(view.currentIndex(), 0);
    // The first images put into an empty view select page 0 and announce it.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 0);

    // Adding to a filled view keeps the shown page.
    view.setCurrentIndex(1);
    view.addImages(fakePaths(2));
    QCOMPARE(view.count(), 4);
    QCOMPARE(view.currentIndex(), 1);
    // One signal from the refill and one from the move to page 1; adding more images sends none.
    QCOMPARE(changed.size(), 2);
}

void TestFlipView::pageSize_data()
{
    QTest::addColumn<QString>("kind"); // picture, turned, broken or fifo
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<Qt::AspectRatioMode>("mode");
    QTest::addColumn<QSize>("itemSize");
    QTest::addColumn<QSize>("expected");

    const auto keep = Qt::KeepAspectRatio;
    const QSize item(300, 300);
    // With the ratio kept, the height fills the item and the width follows, even past the item:
    // 400 * 300 / 200 = 600.
    QTest::newRow("wide, kept") << "picture" << QSize(400, 200) << keep << item << QSize(600, 300);
    QTest::newRow("tall, kept") << "picture" << QSize(100, 300) << keep << item << QSize(100, 300);
    // 300 * 101 / 200 = 151.5, which is cut to 151 and not rounded up.
    QTest::newRow("fraction dropped") << "picture" << QSize(300, 200) << keep << QSize(100, 101)
                                      << QSize(151, 101);
    QTest::newRow("stretched") << "picture" << QSize(400, 200) << Qt::IgnoreAspectRatio << item << item;
    // A camera picture stored wide but marked as turned a quarter shows tall.
    QTest::newRow("turned by its orientation tag") << "turned" << QSize(400, 200) << keep << item
                                                   << QSize(150, 300);
    // Nothing gives an unreadable file a width, so its page is 0 wide at the full item height.
    QTest::newRow("unreadable, kept") << "broken" << QSize() << keep << item << QSize(0, 300);
#ifdef Q_OS_UNIX
    // Opening a pipe named like a picture would wait for a writer for ever.
    QTest::newRow("named pipe") << "fifo" << QSize() << keep << item << QSize(0, 300);
#endif
}

void TestFlipView::pageSize()
{
    QFETCH(QString, kind);
    QFETCH(QSize, picture);
    QFETCH(Qt::AspectRatioMode, mode);
    QFETCH(QSize, itemSize);
    QFETCH(QSize, expected);

    QString path;
    if (kind == QLatin1String("picture")) {
        // The fetched size named picture hides the method of the same name, hence this->.
        path = this->picture(QStringLiteral("%1x%2.png").arg(picture.width()).arg(picture.height()),
                             picture, Qt::green);
    } else if (kind == QLatin1String("turned")) {
        path = m_dir.filePath(QStringLiteral("turned.jpg"));
        // Stored as 400 x 200 but shown as 200 x 400, the page is 200 * 300 / 400 = 150 wide. If
        // the tag were ignored it would be 600.
        QVERIFY(writeTurnedJpeg(path, picture));
    } else if (kind == QLatin1String("broken")) {
        path = m_dir.filePath(QStringLiteral("broken.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    } else {
#ifdef Q_OS_UNIX
        path = m_dir.filePath(QStringLiteral("pipe.png"));
        // mkfifo() fails on a name that is already taken, so a pipe left by an earlier run of this
        // row is used again.
        QVERIFY(QFile::exists(path) || ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
#endif
    }

    RecordingFlipView view;
    view.setAspectRatioMode(mode);
    view.setItemSize(itemSize);
    view.addImages({path});
    // Before the file is read its size is unknown, which the view reports as an invalid QSize and
    // not as 0 x 0.
    QCOMPARE(view.pageSize(0), QSize());
    showAt(view, itemSize);
    QTRY_COMPARE(view.opened.size(), 1);
    QCOMPARE(view.pageSize(0), expected);
    const bool readable = kind == QLatin1String("picture") || kind == QLatin1String("turned");
    // Page sizes are in logical pixels while decoding is done in device pixels: 600 x 300 at a
    // ratio of 2 is decoded as 1200 x 600.
    QCOMPARE(view.decoded.value(0), readable ? expected * view.devicePixelRatio() : QSize(0, 0));
}

void TestFlipView::newItemSizeDecodesAgain()
{
    RecordingFlipView view;
    view.setAspectRatioMode(Qt::KeepAspectRatio);
    view.setItemSize(QSize(200, 200));
    view.addImages({picture(QStringLiteral("400x200.png"), QSize(400, 200), Qt::green),
                    picture(QStringLiteral("100x300.png"), QSize(100, 300), Qt::blue)});
    showAt(view, QSize(200, 200));
    // Both pages must have been read at the old size first, or the count of 4 further down would
    // not prove a second decoding.
    QTRY_COMPARE(view.opened.size(), 2);

    view.setItemSize(QSize(100, 100));
    // Sizes follow at once; decoding waits until the size settles and covers both pages.
    QCOMPARE(view.pageSize(0), QSize(200, 100));
    // 100 * 100 / 300 = 33.3, cut to 33.
    QCOMPARE(view.pageSize(1), QSize(33, 100));
    QTRY_COMPARE(view.opened.size(), 4);
    const qreal ratio = view.devicePixelRatio();
    // mid(2) skips the two reads at the old size. The outer parentheses keep the commas in the
    // braces from splitting the macro's arguments.
    QCOMPARE(view.decoded.mid(2), (QList<QSize>{QSize(200, 100) * ratio, QSize(33, 100) * ratio}));
}

void TestFlipView::paintsPictureCentredAndClipped()
{
    kit::FlipView view;
    view.setAspectRatioMode(Qt::KeepAspectRatio);
    view.setItemSize(QSize(300, 300));
    view.addImages({picture(QStringLiteral("red-wide.png"), QSize(400, 200), Qt::red),
                    picture(QStringLiteral("blue-tall.png"), QSize(100, 300), Qt::blue)});
    showAt(view, QSize(300, 300));

    QImage shot = view.grab().toImage();
    // A grab is in device pixels, so the logical points below are multiplied by the ratio.
    const qreal r = view.devicePixelRatio();
    // The wide page overflows the pane on both sides and is clipped to it.
    QCOMPARE(shot.pixelColor(QPoint(150, 150) * r), QColor(Qt::red));
    // The red page is 600 wide in a pane of 300, so it reaches from -150 to 450 and covers x = 2.
    QCOMPARE(shot.pixelColor(QPoint(2, 150) * r), QColor(Qt::red));

    view.setCurrentIndex(1);
    // Takes a new grab on each try until the second page has reached the middle.
    QTRY_COMPARE(view.grab().toImage().pixelColor(QPoint(150, 150) * r), QColor(Qt::blue));
    shot = view.grab().toImage();
    // The blue page is 100 wide and centred, from 100 to 200, so x = 60 and x = 240 lie beside it.
    QVERIFY(shot.pixelColor(QPoint(60, 150) * r) != QColor(Qt::blue));
    QVERIFY(shot.pixelColor(QPoint(240, 150) * r) != QColor(Qt::blue));
}

void TestFlipView::saysWhenAPictureCannotBeShown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<kit::Theme>("theme");

    // Noise, so that most of a JPEG file is its picture data.
    QImage image(200, 100, QImage::Format_RGB32);
    // The noise is computed from x and y, so the encoded files and the places where they are cut
    // stay the same from run to run.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(0, 128 + (x * 31 + y * 17) % 128, (x * y) % 64));
    const auto encoded = [&](const char *format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    const QByteArray jpeg = encoded("JPEG");
    const QByteArray bmp = encoded("BMP");
    const QList<std::pair<const char *, QByteArray>> kinds{
        {"garbage.png", "not a picture at all"}, // no header
        {"truncated.png", encoded("PNG").left(60)}, // a header, no pixels
        {"half.jpg", jpeg.left(jpeg.size() / 2)}, // the readers below give these as whole pictures
        {"short.bmp", bmp.chopped(1)},
    };
    // Each damaged file is tried in both themes because the message takes its colour from the
    // theme.
    for (const auto &[name, bytes] : kinds) {
        QTest::addRow("%s, light", name) << QString::fromLatin1(name) << bytes << kit::Theme::LIGHT;
        QTest::addRow("%s, dark", name) << QString::fromLatin1(name) << bytes << kit::Theme::DARK;
    }
}

void TestFlipView::saysWhenAPictureCannotBeShown()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(kit::Theme, theme);
    // Set before kit::tokens() is called without an argument below, which then gives this theme's
    // colours.
    kit::setTheme(theme);
    const QString path = m_dir.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    // Closing flushes the bytes to disk, so the view reads the whole test file.
    file.close();

    QWidget window;
    // Gives the view a known opaque background, without which the blended text colour could not be
    // worked out.
    window.setAutoFillBackground(true);
    QPalette background;
    background.setColor(QPalette::Window, kit::tokens().windowBackground);
    window.setPalette(background);
    kit::FlipView view(&window);
    view.setAspectRatioMode(Qt::KeepAspectRatio);
    view.setItemSize(QSize(320, 240));
    view.setGeometry(0, 0, 320, 240);
    view.addImages({path});
    showAt(window, QSize(320, 240));

    // Text in the theme's text colour, over two lines in the middle of the pane.
    const QColor ink = kit::tokens().text;
    const QColor base = kit::tokens().windowBackground;
    // The text colour may be translucent. Each channel is ink * a + base * (1 - a): ink 255 over
    // base 0 at a = 0.5 gives about 128.
    const qreal a = ink.alphaF();
    const QColor expected = QColor::fromRgbF(ink.redF() * a + base.redF() * (1 - a),
                                             ink.greenF() * a + base.greenF() * (1 - a),
                                             ink.blueF() * a + base.blueF() * (1 - a));
    const QImage shot = window.grab().toImage();
    const qreal r = window.devicePixelRatio();
    // Grows to the box around all pixels in the text colour. It starts empty, and uniting with an
    // empty rectangle gives the other one.
    QRect inked;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // The margin of 8 per channel allows for rounding, while the paler smoothed edges of
            // the letters mostly drop out.
            if (qAbs(c.red() - expected.red()) <= 8 && qAbs(c.green() - expected.green()) <= 8
                && qAbs(c.blue() - expected.blue()) <= 8)
                inked |= QRect(x, y, 1, 1);
        }
    QVERIFY2(!inked.isEmpty(), "no text drawn");
    QVERIFY(inked.height() > 24 * r); // the file name and the line below it
    // The pane is 320 x 240, so the text should be centred on 160, 120. The 12 px of play allow
    // for uneven letter shapes.
    QVERIFY(qAbs(inked.center().x() - 160 * r) <= 12 * r);
    QVERIFY(qAbs(inked.center().y() - 120 * r) <= 12 * r);
    // Near the corner the window shows through, so an unreadable page does not fill the pane.
    QCOMPARE(shot.pixelColor(QPoint(4, 4) * r), base);
}

void TestFlipView::keyboardWheelAndButtons_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("expected");

    QTest::newRow("right key") << 1 << "right" << 2;
    QTest::newRow("left key") << 1 << "left" << 0;
    // Moving past either end stays on that page and does not wrap around.
    QTest::newRow("right key on the last") << 2 << "right" << 2;
    QTest::newRow("wheel down") << 0 << "wheel down" << 1;
    QTest::newRow("wheel up on the first") << 0 << "wheel up" << 0;
    QTest::newRow("next button") << 0 << "next button" << 1;
    QTest::newRow("previous button") << 2 << "previous button" << 1;
}

void TestFlipView::keyboardWheelAndButtons()
{
    QFETCH(int, start);
    QFETCH(QString, input);
    QFETCH(int, expected);

    kit::FlipView view;
    view.addImages(fakePaths(3));
    view.setCurrentIndex(start);
    showAt(view, QSize(300, 200));

    // Wheel events go to the middle of the 300 x 200 pane; the button clicks land 10 px from its
    // left and right edges.
    const QPoint middle(150, 100);
    if (input == QLatin1String("right"))
        QTest::keyClick(&view, Qt::Key_Right);
    else if (input == QLatin1String("left"))
        QTest::keyClick(&view, Qt::Key_Left);
    else if (input.startsWith(QLatin1String("wheel"))) {
        // One wheel notch is 120, and a negative value means down, which goes to the next page.
        const int delta = input.endsWith(QLatin1String("down")) ? -120 : 120;
        QWheelEvent wheel(middle, view.mapToGlobal(middle), {}, QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &wheel);
    } else if (input == QLatin1String("next button"))
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(290, 100));
    else
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(10, 100));
    // Compared without waiting: the index has to change within the handling of the input itself.
    QCOMPARE(view.currentIndex(), expected);
}

QTEST_MAIN(TestFlipView)
#include "test_flip_view.moc"
