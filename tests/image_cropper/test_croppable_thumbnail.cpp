/*
 * Exercises a card widget that shows a picture with a crop frame of the output's aspect over it:
 * frame geometry, dragging, resizing, painting, the delete button, failed loads and the size of
 * the preview it keeps. Most tests build a shown card through card() and play mouse input on it.
 * They then compare crop_rect, which is in card pixels, with the rectangle for saving, which is in
 * pixels of the whole picture. The slots share one temporary directory, where pictures of the same
 * name are overwritten, and the global kit theme, which the tests that change it set back to
 * light.
 */
#include "modules/image_cropper/croppable_thumbnail.h"

#include "kit/info_bar.h"
#include "kit/popup_recorder.h"
#include "kit/push_button.h"
#include "kit/theme.h"
#include "kit/theme_tokens.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QScopeGuard>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Always encodes as PNG, whatever the name says. A failed write ends the run through qFatal,
// because the QtTest macros return without a value and can't be used in a function that returns a
// string.
QString writePicture(const QTemporaryDir &dir, const QString &name, QSize size, QColor colour = Qt::white)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    if (!image.save(path, "PNG"))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

class TestCroppableThumbnail : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // A shown card of the given size over a picture, so resizes reach it at once.
    std::unique_ptr<CroppableThumbnail> card(QSize picture, QSize cardSize, QSize target)
    {
        const QString path = writePicture(m_dir, QStringLiteral("p%1x%2.png").arg(picture.width()).arg(picture.height()),
                                          picture);
        auto c = std::make_unique<CroppableThumbnail>(path);
        c->show();
        c->resize(cardSize);
        // QSize() is (-1, -1) and not valid, so it means "leave the target unset"; a size such as
        // (0, 512) counts as valid and does reach the setter.
        if (target.isValid())
            c->set_target_output_size(target.width(), target.height());
        return c;
    }

    // A left-button drag of the frame from one card point to another.
    static void drag(CroppableThumbnail &c, QPoint from, QPoint to)
    {
        QTest::mousePress(&c, Qt::LeftButton, {}, from);
        QTest::mouseMove(&c, to);
        QTest::mouseRelease(&c, Qt::LeftButton, {}, to);
    }

private slots:
    void heightForWidth_data();
    void heightForWidth();
    void frameRule_data();
    void frameRule();
    void frameStaysWhereItWasDragged_data();
    void frameStaysWhereItWasDragged();
    void frameKeepsItsPlaceWhenTheCardIsResized();
    void resizesEndingAtOneWidthGiveOneFrame_data();
    void resizesEndingAtOneWidthGiveOneFrame();
    void newOutputSizeRecentres();
    void clamp_data();
    void clamp();
    void mapping_data();
    void mapping();
    void noFrameWithoutTarget_data();
    void noFrameWithoutTarget();
    void drags_data();
    void drags();
    void painting();
    void failedCardLook_data();
    void failedCardLook();
    void deleteButtonStandsOutOnAnyPicture_data();
    void deleteButtonStandsOutOnAnyPicture();
    void deleteButton();
    void failedCard();
    void cardKeepsOnlyAPreview_data();
    void cardKeepsOnlyAPreview();
    void previewFollowsTheCardWidth();
};

void TestCroppableThumbnail::heightForWidth_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    QTest::newRow("1000x500 at 220") << QSize(1000, 500) << 220 << 110;
    // The height is cut, not rounded: 201 * 500 / 1000 = 100.5 gives 100.
    QTest::newRow("1000x500 at 201, truncated") << QSize(1000, 500) << 201 << 100;
    QTest::newRow("300x200 at 200") << QSize(300, 200) << 200 << 133;
    QTest::newRow("tall") << QSize(100, 400) << 216 << 864;
}

void TestCroppableThumbnail::heightForWidth()
{
    QFETCH(QSize, picture);
    QFETCH(int, width);
    QFETCH(int, height);

    CroppableThumbnail c(writePicture(m_dir, QStringLiteral("h.png"), picture));
    QCOMPARE(c.heightForWidth(width), height);
    // The size hint is tied to a width of 200 and takes its height from heightForWidth, so a
    // change to one must keep the other in step.
    QCOMPARE(c.sizeHint(), QSize(200, c.heightForWidth(200)));
    QVERIFY(c.target_output_size == QSize());
    QVERIFY(c.crop_rect.isNull());
}

void TestCroppableThumbnail::frameRule_data()
{
    QTest::addColumn<QSize>("cardSize");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<QRect>("frame");

    // The frame is the largest rectangle of the target's aspect that fits the card, centred. A
    // square on 200 x 300 takes the full width, and its top is (300 - 200) / 2 = 50.
    QTest::newRow("square on tall") << QSize(200, 300) << QSize(512, 512) << QRect(0, 50, 200, 200);
    // The height is 200 * 540 / 960 = 112.5, cut to 112, and the top is (150 - 112) / 2 = 19.
    QTest::newRow("wide on landscape") << QSize(200, 150) << QSize(960, 540) << QRect(0, 19, 200, 112);
    QTest::newRow("tall on tall") << QSize(200, 300) << QSize(540, 960) << QRect(16, 0, 168, 300);
    QTest::newRow("equal aspects") << QSize(200, 150) << QSize(800, 600) << QRect(0, 0, 200, 150);
    // The target's aspect 1.5 is just below the card's 200 / 133 = 1.504, so the height is the
    // side that fills: 133 * 1.5 = 199.5 is cut to 199.
    QTest::newRow("just under the card's aspect") << QSize(200, 133) << QSize(300, 200) << QRect(0, 0, 199, 133);
    // The height 200 / 500 = 0.4 is cut to 0, yet the frame still has its width and its place.
    QTest::newRow("extreme width, zero height") << QSize(200, 150) << QSize(500, 1) << QRect(0, 75, 200, 0);
}

void TestCroppableThumbnail::frameRule()
{
    QFETCH(QSize, cardSize);
    QFETCH(QSize, target);
    QFETCH(QRect, frame);

    // The picture stays 400 x 300 even for cards of another shape, so the expected frames follow
    // from the card's size alone.
    const auto c = card({400, 300}, cardSize, target);
    QCOMPARE(c->crop_rect, frame);
    // QRect::isNull needs both width and height to be 0, so the zero-height frame of the last row
    // still counts as a frame; isEmpty would not tell it from none.
    QVERIFY(!c->crop_rect.isNull());
}

void TestCroppableThumbnail::frameStaysWhereItWasDragged_data()
{
    QTest::addColumn<int>("side");

    // Qt's centre of an even-sized rectangle lies half a pixel up-left of its middle: taken
    // as the frame's place, it moved such a frame a pixel at every recomputation.
    QTest::newRow("100 wide") << 100;
    QTest::newRow("101 wide") << 101;
}

void TestCroppableThumbnail::frameStaysWhereItWasDragged()
{
    QFETCH(int, side);

    const auto c = card({400, 300}, {300, side}, {1, 1});
    const QPoint grip = c->crop_rect.center();
    // The offset is worked out from the frame's present left edge, so the drag ends at x = 10 for
    // both sides: the 100 px frame starts at 100 and moves by -90.
    drag(*c, grip, grip + QPoint(10 - c->crop_rect.left(), 0));
    QCOMPARE(c->crop_rect, QRect(10, 0, side, side));
    // Forces a recomputation with nothing changed, which must give back the same frame.
    c->update_crop_rect_visuals();
    QCOMPARE(c->crop_rect, QRect(10, 0, side, side));
}

void TestCroppableThumbnail::frameKeepsItsPlaceWhenTheCardIsResized()
{
    const auto c = card({200, 300}, {200, 300}, {512, 512});
    QCOMPARE(c->crop_rect, QRect(0, 50, 200, 200));
    c->resize(300, 450);
    QCOMPARE(c->crop_rect, QRect(0, 75, 300, 300)); // still centred

    // Dragged to the bottom, it stays at the bottom of the picture as the card grows and shrinks.
    drag(*c, QPoint(150, 200), QPoint(150, 400));
    QCOMPARE(c->crop_rect, QRect(0, 150, 300, 300));
    c->resize(200, 300);
    QCOMPARE(c->crop_rect, QRect(0, 100, 200, 200));
    c->resize(400, 600);
    QCOMPARE(c->crop_rect, QRect(0, 200, 400, 400));
}

void TestCroppableThumbnail::resizesEndingAtOneWidthGiveOneFrame_data()
{
    QTest::addColumn<QList<int>>("widths"); // the card's widths in turn, back at 300 after the last

    // The sweep climbs to 700 and returns to 304 in small steps, so a rounding error made at each
    // resize would have many chances to add up.
    QList<int> sweep;
    for (int w = 304; w <= 700; w += 4)
        sweep << w;
    for (int w = 696; w > 300; w -= 4)
        sweep << w;
    QTest::newRow("swept wider and back in 4 px steps") << sweep;
    QTest::newRow("one pixel narrower") << QList<int>{299};
    QTest::newRow("far narrower, where the frame hits the edge") << QList<int>{120, 40, 9};
    // The fixed seed makes the walk the same on each run, so a failure can be repeated. The widths
    // lie between 150 and 549.
    QRandomGenerator random(16);
    QList<int> walk;
    for (int i = 0; i < 300; ++i)
        walk << 150 + int(random.bounded(400));
    QTest::newRow("random widths") << walk;
}

void TestCroppableThumbnail::resizesEndingAtOneWidthGiveOneFrame()
{
    QFETCH(QList<int>, widths);

    // A 16:9 picture, its square frame dragged 40 px left of the centre.
    const auto c = card({1920, 1080}, {300, 168}, {512, 512});
    // Gripping the frame's centre ensures that the press lands inside it; a press outside starts
    // no drag.
    const QPoint grip = c->crop_rect.center();
    drag(*c, grip, grip - QPoint(40, 0));
    const QRect frame = c->crop_rect;
    const QRect crop = c->get_crop_parameters_for_save();
    // The frame starts centred at (300 - 168) / 2 = 66, and the drag takes it to 66 - 40 = 26.
    QCOMPARE(frame, QRect(26, 0, 168, 168));
    // Each step resizes to the height the card itself asks for, as a layout honouring
    // heightForWidth would. At width 9 the frame is only 5 px high, so its whole-pixel position
    // there is far too coarse to restore x = 26 from.
    for (const int w : std::as_const(widths))
        c->resize(w, c->heightForWidth(w));
    c->resize(300, 168);
    // Equality is exact, both here and in picture pixels. Deriving each frame from the last
    // rounded one would drift, so the dragged place has to outlive the resizes unrounded.
    QCOMPARE(c->crop_rect, frame);
    QCOMPARE(c->get_crop_parameters_for_save(), crop);
}

void TestCroppableThumbnail::newOutputSizeRecentres()
{
    const auto c = card({200, 300}, {200, 300}, {512, 512});
    c->crop_rect.moveTop(0);
    // Setting the same size again still recentres the frame; the setter must not return early
    // because the size is unchanged.
    c->set_target_output_size(512, 512);
    QCOMPARE(c->crop_rect, QRect(0, 50, 200, 200));
    // A size with a zero or negative side clears the target to the invalid QSize() instead of
    // being stored, and the frame goes with it.
    c->set_target_output_size(0, 512);
    QCOMPARE(c->target_output_size, QSize());
    QVERIFY(c->crop_rect.isNull());
    c->set_target_output_size(-5, -5);
    QCOMPARE(c->target_output_size, QSize());
}

void TestCroppableThumbnail::clamp_data()
{
    QTest::addColumn<QPoint>("moveBy");
    QTest::addColumn<QPoint>("topLeft");

    // The frame is 150 wide on a card of 200, so its left edge may lie between 0 and 50.
    QTest::newRow("far right") << QPoint(1000, 0) << QPoint(50, 0);
    QTest::newRow("far left") << QPoint(-1000, 0) << QPoint(0, 0);
    // The frame fills the card's height, so its top stays at 0, while the sideways part of the
    // same move still applies: 25 + 10 = 35.
    QTest::newRow("up") << QPoint(10, -500) << QPoint(35, 0);
    QTest::newRow("down") << QPoint(-10, 500) << QPoint(15, 0);
}

void TestCroppableThumbnail::clamp()
{
    QFETCH(QPoint, moveBy);
    QFETCH(QPoint, topLeft);

    const auto c = card({400, 300}, {200, 150}, {1, 1});
    QCOMPARE(c->crop_rect, QRect(25, 0, 150, 150));
    QTest::mousePress(c.get(), Qt::LeftButton, {}, QPoint(100, 75));
    QTest::mouseMove(c.get(), QPoint(100, 75) + moveBy);
    // Checked before the release, so the limit has to hold during the move and not only once the
    // drag ends.
    QCOMPARE(c->crop_rect, QRect(topLeft, QSize(150, 150)));
    QTest::mouseRelease(c.get(), Qt::LeftButton, {}, QPoint(100, 75) + moveBy);
}

void TestCroppableThumbnail::mapping_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("cardSize");
    QTest::addColumn<int>("left");
    QTest::addColumn<QRect>("crop");

    // The picture is twice the card's size, so left 25 becomes 50 and the 150 px side becomes 300.
    QTest::newRow("centred") << QSize(400, 300) << QSize(200, 150) << 25 << QRect(50, 0, 300, 300);
    QTest::newRow("at the right edge") << QSize(400, 300) << QSize(200, 150) << 50 << QRect(100, 0, 300, 300);
    QTest::newRow("one short of it") << QSize(400, 300) << QSize(200, 150) << 49 << QRect(98, 0, 300, 300);
    // The exact left is 20 * 290 / 200 = 29, but the quotient in doubles falls just short of it
    // and is cut to 28. The side comes out as the full picture height 200, not 137 * 1.45 =
    // 198.65.
    QTest::newRow("double quotient truncated") << QSize(290, 200) << QSize(200, 137) << 20 << QRect(28, 0, 200, 200);
}

void TestCroppableThumbnail::mapping()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, cardSize);
    QFETCH(int, left);
    QFETCH(QRect, crop);

    const auto c = card(picture, cardSize, {512, 512});
    // Moves the public rectangle directly without a drag, so the mapping must read crop_rect as it
    // stands at the time of the call.
    c->crop_rect.moveLeft(left);
    QCOMPARE(c->get_crop_parameters_for_save(), crop);
}

void TestCroppableThumbnail::noFrameWithoutTarget_data()
{
    QTest::addColumn<QSize>("target");
    QTest::newRow("never set") << QSize();
    // Unlike the row above, this size does go through the setter, so both ways of having no target
    // are covered.
    QTest::newRow("zero width") << QSize(0, 512);
}

void TestCroppableThumbnail::noFrameWithoutTarget()
{
    QFETCH(QSize, target);
    const auto c = card({400, 300}, {200, 150}, target);
    QVERIFY(c->crop_rect.isNull());
    const QRect crop = c->get_crop_parameters_for_save();
    QCOMPARE(crop, QRect());
    QCOMPARE(crop.x(), 0);
    QCOMPARE(crop.width(), 0);
}

void TestCroppableThumbnail::drags_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<int>("emitted");

    // Card 200 x 150, frame 150 x 150 at (25, 0) over a 400 x 300 picture.
    QTest::newRow("left drag") << Qt::LeftButton << QPoint(100, 75) << QPoint(110, 75) << QRect(35, 0, 150, 150) << 1;
    // The frame's own top-left pixel is part of it, so a press there starts a drag, here 5 px to
    // the left.
    QTest::newRow("border pixel counts") << Qt::LeftButton << QPoint(25, 0) << QPoint(20, 0) << QRect(20, 0, 150, 150) << 1;
    // A press and release inside the frame reports once even if nothing moved, so receivers can't
    // take the signal as proof of a change.
    QTest::newRow("click without move") << Qt::LeftButton << QPoint(100, 75) << QPoint(100, 75) << QRect(25, 0, 150, 150) << 1;
    // What counts is where the press lands: the release at x = 60 is inside the frame, but no drag
    // was begun.
    QTest::newRow("press outside") << Qt::LeftButton << QPoint(10, 75) << QPoint(60, 75) << QRect(25, 0, 150, 150) << 0;
    QTest::newRow("right button") << Qt::RightButton << QPoint(100, 75) << QPoint(140, 75) << QRect(25, 0, 150, 150) << 0;
}

void TestCroppableThumbnail::drags()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(QRect, frame);
    QFETCH(int, emitted);

    const auto c = card({400, 300}, {200, 150}, {512, 512});
    // The spy is attached after the card is set up, so it counts only what the mouse events below
    // cause.
    QSignalSpy spy(c.get(), &CroppableThumbnail::crop_rect_changed_by_user);
    QTest::mousePress(c.get(), button, {}, press);
    QTest::mouseMove(c.get(), release);
    QTest::mouseRelease(c.get(), button, {}, release);
    QCOMPARE(c->crop_rect, frame);
    QCOMPARE(spy.count(), emitted);
    QVERIFY(!c->dragging);
    if (emitted) {
        QCOMPARE(spy.at(0).at(0).toString(), c->image_path);
        // The signal carries picture pixels, not card pixels: the frame at x = 35 is reported as x
        // = 70.
        QCOMPARE(spy.at(0).at(1).toRect(), c->get_crop_parameters_for_save());
        QCOMPARE(c->cursor().shape(), Qt::ArrowCursor);
    }
    // A release without a drag emits nothing.
    QTest::mouseRelease(c.get(), Qt::LeftButton, {}, QPoint(100, 75));
    QCOMPARE(spy.count(), emitted);
}

void TestCroppableThumbnail::painting()
{
    const auto c = card({200, 300}, {200, 300}, {512, 512});
    QImage shot(c->size(), QImage::Format_RGB32);
    // DrawWindowBackground without DrawChildren leaves child widgets out, so the delete button
    // doesn't appear in the shot.
    c->render(&shot, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    QCOMPARE(shot.pixelColor(100, 150), QColor(Qt::white));  // inside the frame
    const QColor dark = shot.pixelColor(100, 20);             // outside: darkened by alpha 100
    // Black at alpha 100 over white leaves 255 - 100 = 155; one level either way allows for
    // rounding, and equal red and blue rule out a tint.
    QVERIFY2(qAbs(dark.red() - 155) <= 1 && dark.red() == dark.blue(), qPrintable(dark.name()));
    // The frame's top edge is at y = 50, so this pixel lies on the outline, which must be clearly
    // redder than it is green.
    const QColor outline = shot.pixelColor(100, 50);
    QVERIFY2(outline.red() > outline.green() + 40, qPrintable(outline.name()));
}

void TestCroppableThumbnail::failedCardLook_data()
{
    QTest::addColumn<kit::Theme>("theme");
    QTest::newRow("light") << kit::Theme::LIGHT;
    QTest::newRow("dark") << kit::Theme::DARK;
}

void TestCroppableThumbnail::failedCardLook()
{
    QFETCH(kit::Theme, theme);
    kit::setTheme(theme);
    // The guard also runs when a failed check returns early, so a dark theme can't leak into later
    // tests.
    const auto restore = qScopeGuard([] { kit::setTheme(kit::Theme::LIGHT); });
    const kit::ThemeTokens &t = kit::tokens();

    CroppableThumbnail failed(m_dir.filePath(QStringLiteral("IMG_20240101_123456_0001_long_name.jpg")));
    failed.show();
    // The card takes the height it asks for at this width, so the checks below also show that the
    // height leaves room for the bar.
    failed.resize(220, failed.heightForWidth(220));

    // The bar stands whole on the card, its text wrapped to the card's width.
    auto *bar = failed.findChild<kit::InfoBar *>();
    QVERIFY(bar);
    QVERIFY2(failed.rect().contains(bar->geometry()), qPrintable(QStringLiteral("bar %1,%2 %3x%4 on a card %5 high")
        .arg(bar->x()).arg(bar->y()).arg(bar->width()).arg(bar->height()).arg(failed.height())));
    QCOMPARE(bar->title(), QStringLiteral("加载失败"));
    QCOMPARE(bar->content(), QStringLiteral("图片加载失败: IMG_20240101_123456_0001_long_name.jpg"));
    for (QLabel *label : bar->findChildren<QLabel *>()) {
        QVERIFY(bar->rect().contains(label->geometry()));
        QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
    }

    // Once the bar has gone, the card's own texts in the theme's colours on the theme's layer.
    bar->close();
    // Closing needn't remove the bar at once, so this keeps the event loop running until the card
    // no longer has it as a child.
    QTRY_VERIFY(!failed.findChild<kit::InfoBar *>());
    // The height is asked for again, because it may differ once there is no bar to make room for.
    failed.resize(220, failed.heightForWidth(220));
    const QImage shot = failed.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shot.pixelColor(4, shot.height() - 4), t.layerBackground);
    // Theme inks may be translucent, so the colour expected on screen is the ink mixed with the
    // layer by its alpha: ink * a + layer * (1 - a), per channel.
    const auto blended = [&](QColor ink) {
        const QColor under = t.layerBackground;
        const double a = ink.alphaF();
        return QColor::fromRgbF(ink.redF() * a + under.redF() * (1 - a), ink.greenF() * a + under.greenF() * (1 - a),
                                ink.blueF() * a + under.blueF() * (1 - a));
    };
    const QColor text = blended(t.text);
    // Takes each pixel's largest channel difference from the text colour and keeps the smallest of
    // them. Smoothed glyph edges are mixtures, so it is enough that one pixel comes within 8
    // levels.
    int closest = 255;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width() - 30; ++x) { // left of the delete button
            const QColor p = shot.pixelColor(x, y);
            closest = std::min(closest, std::max({qAbs(p.red() - text.red()), qAbs(p.green() - text.green()),
                                                  qAbs(p.blue() - text.blue())}));
        }
    }
    QVERIFY2(closest <= 8, qPrintable(QString::number(closest)));
}

void TestCroppableThumbnail::deleteButtonStandsOutOnAnyPicture_data()
{
    QTest::addColumn<kit::Theme>("theme");
    QTest::addColumn<QColor>("picture");
    QTest::newRow("light theme, white picture") << kit::Theme::LIGHT << QColor(Qt::white);
    QTest::newRow("light theme, black picture") << kit::Theme::LIGHT << QColor(Qt::black);
    QTest::newRow("dark theme, white picture") << kit::Theme::DARK << QColor(Qt::white);
    QTest::newRow("dark theme, black picture") << kit::Theme::DARK << QColor(Qt::black);
}

void TestCroppableThumbnail::deleteButtonStandsOutOnAnyPicture()
{
    QFETCH(kit::Theme, theme);
    QFETCH(QColor, picture);
    kit::setTheme(theme);
    const auto restore = qScopeGuard([] { kit::setTheme(kit::Theme::LIGHT); });

    CroppableThumbnail c(writePicture(m_dir, QStringLiteral("plain.png"), {400, 300}, picture));
    c.show();
    c.resize(220, 165);
    const QImage shot = c.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The X's strokes and the disc around them differ from the picture and from each other.
    const QRect button = c.delete_button->geometry().adjusted(3, 3, -3, -3);
    int darkest = 255, lightest = 0;
    for (int y = button.top(); y <= button.bottom(); ++y) {
        for (int x = button.left(); x <= button.right(); ++x) {
            const int grey = qGray(shot.pixel(x, y));
            darkest = std::min(darkest, grey);
            lightest = std::max(lightest, grey);
        }
    }
    // Both extremes must occur inside the button, so on white there is still something dark and on
    // black something light, under either theme.
    QVERIFY2(darkest < 80 && lightest > 200, qPrintable(QStringLiteral("%1..%2").arg(darkest).arg(lightest)));
}

void TestCroppableThumbnail::deleteButton()
{
    const auto c = card({1000, 500}, {220, 110}, {512, 512});
    // The button keeps 3 px from the top and right edges: 220 - 22 - 3 = 195.
    QCOMPARE(c->delete_button->geometry(), QRect(195, 3, 22, 22));
    QCOMPARE(c->delete_button->text(), QStringLiteral("X"));
    QCOMPARE(c->delete_button->toolTip(), QStringLiteral("删除这张图片"));
    QSignalSpy spy(c.get(), &CroppableThumbnail::delete_requested);
    QTest::mouseClick(c->delete_button, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), c->image_path);
}

void TestCroppableThumbnail::failedCard()
{
    // The recorder has to exist before the card, because the bar is shown from the card's
    // constructor.
    kit::PopupRecorder popups;
    // The subfolder is never created, so the load must fail; it also shows that the message names
    // the file without its path.
    const QString path = m_dir.filePath(QStringLiteral("sub/missing.png"));
    CroppableThumbnail c(path);
    QCOMPARE(popups.infoBars.size(), 1);
    const kit::PopupRecorder::InfoBarShown bar = popups.infoBars.at(0);
    QCOMPARE(bar.kind, kit::InfoBarIcon::ERROR);
    QCOMPARE(bar.title, QStringLiteral("加载失败"));
    QCOMPARE(bar.content, QStringLiteral("图片加载失败: missing.png"));
    QCOMPARE(bar.duration, 4000);
    QCOMPARE(bar.parent.data(), &c);

    QVERIFY(!c.original_size.isValid());
    QVERIFY(c.pixmap.isNull());
    QVERIFY(c.heightForWidth(300) >= 50);
    QCOMPARE(c.sizeHint(), QSize(200, c.heightForWidth(200)));
    // A card without a picture ignores a target size, so it never gets a frame and has nothing to
    // save.
    c.set_target_output_size(512, 512);
    QCOMPARE(c.target_output_size, QSize());
    QCOMPARE(c.get_crop_parameters_for_save(), QRect());
    // Deleting must still work on a failed card, or the user could not get rid of it.
    QSignalSpy spy(&c, &CroppableThumbnail::delete_requested);
    c.show();
    c.resize(200, c.heightForWidth(200));
    QTest::mouseClick(c.delete_button, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);

    // Content that is no picture fails the same way.
    writePicture(m_dir, QStringLiteral("real.png"), {4, 4});
    QFile garbage(m_dir.filePath(QStringLiteral("garbage.png")));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a picture");
    // Closing flushes the bytes to disk before the card opens the file by name.
    garbage.close();
    CroppableThumbnail broken(garbage.fileName());
    // The recorder keeps adding to one list, so the second failure is entry 1.
    QCOMPARE(popups.infoBars.size(), 2);
    QCOMPARE(popups.infoBars.at(1).content, QStringLiteral("图片加载失败: garbage.png"));
}

void TestCroppableThumbnail::cardKeepsOnlyAPreview_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("preview");

    // The preview is at most 960 wide and keeps the aspect: 2000 * 960 / 3000 = 640.
    QTest::newRow("wide PNG") << QSize(3000, 2000) << QByteArray("PNG") << QSize(960, 640);
    QTest::newRow("12 MP JPEG, decoded at a quarter") << QSize(4000, 3000) << QByteArray("JPEG") << QSize(960, 720);
    // At 500 wide the width limit doesn't apply, so the pixel count decides: 4,000,000 pixels come
    // down to 250 * 4000 = 1,000,000.
    QTest::newRow("tall PNG, bound by its pixels") << QSize(500, 8000) << QByteArray("PNG") << QSize(250, 4000);
    QTest::newRow("small enough to be its own") << QSize(300, 200) << QByteArray("PNG") << QSize(300, 200);
}

void TestCroppableThumbnail::cardKeepsOnlyAPreview()
{
    QFETCH(QSize, picture);
    QFETCH(QByteArray, format);
    QFETCH(QSize, preview);

    QImage image(picture, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = m_dir.filePath(QStringLiteral("big.") + QString::fromLatin1(format).toLower());
    QVERIFY(image.save(path, format));
    CroppableThumbnail c(path);
    QCOMPARE(c.pixmap.size(), preview);
    QCOMPARE(c.original_size, picture);
    QCOMPARE(c.original_format, QString::fromLatin1(format));
    QCOMPARE(c.source_stamp.size, QFileInfo(path).size());
    // Sizes and the crop rectangle stay in the whole picture's pixels.
    QCOMPARE(c.heightForWidth(200), int(200.0 * picture.height() / picture.width()));
    c.show();
    c.resize(200, c.heightForWidth(200));
    c.set_target_output_size(1, 1);
    const int side = std::min(picture.width(), picture.height());
    // A square target takes the picture's shorter side, so a 4000 x 3000 picture gives 3000 x
    // 3000, far beyond the 960 x 720 preview; the mapping can't be based on the preview's size.
    QCOMPARE(c.get_crop_parameters_for_save().size(), QSize(side, side));
}

void TestCroppableThumbnail::previewFollowsTheCardWidth()
{
    // Narrower than any preview source, so the picture is its own source; a gradient, so a
    // preview of another width or from another source shows.
    QImage picture(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 255 / 799, y * 255 / 599, (x * 7 + y * 3) & 255));
    }
    const QString path = m_dir.filePath(QStringLiteral("gradient.png"));
    QVERIFY(picture.save(path, "PNG"));
    CroppableThumbnail c(path);
    c.show();
    c.resize(300, 225);
    QImage shot(c.size(), QImage::Format_RGB32);
    // Painting once at width 300 gives the card a preview to replace, so a stale one would show up
    // in the later shot.
    c.render(&shot, QPoint(), QRegion(), QWidget::DrawWindowBackground);

    // Resized twice without a paint in between: what is painted is the picture at the last width.
    c.resize(250, 187);
    c.resize(180, 135);
    shot = QImage(c.size(), QImage::Format_RGB32);
    c.render(&shot, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    // The expected image is scaled once from the full picture; a card that scaled 300 down to 180
    // from its earlier preview would give other pixels.
    const QImage expected =
        QPixmap::fromImage(picture).scaledToWidth(180, Qt::SmoothTransformation).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(c.scaled_pixmap.size(), QSize(180, 135));
    const QRect left_of_button(0, 0, 150, 135);
    QCOMPARE(shot.copy(left_of_button), expected.copy(left_of_button));

    // The frame maps to the same pixels of the picture before and after the preview is rebuilt.
    c.set_target_output_size(100, 100);
    const QPoint grip = c.crop_rect.center();
    // The 135 px frame on the 180 x 135 card is moved to x = 30, off centre, so a recentring would
    // be noticed.
    drag(c, grip, grip + QPoint(30 - c.crop_rect.left(), 0));
    c.resize(240, 180);
    // Read after the resize but before any paint, while the preview may still be that of the old
    // width; the render that follows is there only to bring it up to date.
    const QRect waiting = c.get_crop_parameters_for_save();
    c.render(&shot, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    QCOMPARE(c.get_crop_parameters_for_save(), waiting);
    // The left edge is 30 * 800 / 180 = 133.3, cut to 133, and the side is the picture's full
    // height of 600.
    QCOMPARE(waiting, QRect(133, 0, 600, 600));
}

QTEST_MAIN(TestCroppableThumbnail)
#include "test_croppable_thumbnail.moc"
