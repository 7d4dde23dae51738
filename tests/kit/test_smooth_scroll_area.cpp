/*
 * Sends made-up wheel events to the scroll area and follows the vertical scroll bar's value:
 * notches of a wheel must glide to a summed target, while pixel deltas must move the bar at once
 * and leave nothing running. A second group of checks renders the bar alone under several ancestor
 * style sheets and examines each painted pixel. The glide needs the event loop, so the tests read
 * the value once before the loop runs and again while it runs.
 */
#include "kit/smooth_scroll_area.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <cstdlib>

class TestSmoothScrollArea : public QObject
{
    Q_OBJECT

private slots:
    void wheelGlidesToTarget_data();
    void wheelGlidesToTarget();
    void pixelDeltasScrollAtOnce();
    void barKeepsItsLookUnderAncestorSheet_data();
    void barKeepsItsLookUnderAncestorSheet();
};

// Delivers one event synchronously at the target's centre. 120 angle units are one notch; a
// non-empty pixel delta makes the event look like one from a touchpad.
static void wheel(QWidget *target, QPoint angle, QPoint pixels = {})
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// Content 5000 pixels high in an area of 400 leaves ample range for the starts and distances used
// here. The single step is fixed at 20 so that the expected distances do not depend on a default.
// The area owns the content after setWidget().
struct Area
{
    Area()
    {
        auto *content = new QWidget;
        content->setFixedSize(300, 5000);
        area.setWidget(content);
        area.resize(200, 400);
        area.show();
        area.verticalScrollBar()->setSingleStep(20);
    }
    kit::SmoothScrollArea area;
};

void TestSmoothScrollArea::wheelGlidesToTarget_data()
{
    QTest::addColumn<int>("duration");
    QTest::addColumn<QList<int>>("notches"); // angle deltas, in order
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("expected");
    // One notch moves three single steps of 20 pixels.
    QTest::newRow("one notch down") << 250 << QList<int>{-120} << 0 << 60;
    // Each notch must add to the target, not to the current position: 3 x 60 = 180, although the
    // bar has hardly moved when the second notch arrives.
    QTest::newRow("notches during a glide add up") << 250 << QList<int>{-120, -120, -120} << 0 << 180;
    QTest::newRow("up from the middle") << 250 << QList<int>{120} << 1000 << 940;
    // Two notches up from 30 would lead to 30 - 120 = -90, so the target has to be limited to the
    // bar's minimum of 0.
    QTest::newRow("stops at the top") << 250 << QList<int>{120, 120} << 30 << 0;
    QTest::newRow("no glide scrolls at once") << 0 << QList<int>{-120} << 0 << 60;
}

void TestSmoothScrollArea::wheelGlidesToTarget()
{
    QFETCH(int, duration);
    QFETCH(QList<int>, notches);
    QFETCH(int, start);
    QFETCH(int, expected);
    Area fixture;
    auto &area = fixture.area;
    area.setScrollDuration(duration);
    area.verticalScrollBar()->setValue(start);
    for (int notch : notches)
        wheel(area.viewport(), QPoint(0, notch));
    // No events have been processed since the notches were sent, so a glide cannot have finished
    // yet. With a duration of 0 the bar is already at its target and this check must be left out.
    if (duration > 0 && expected != start)
        QVERIFY(area.verticalScrollBar()->value() != expected); // still on its way
    QTRY_COMPARE(area.verticalScrollBar()->value(), expected);
}

void TestSmoothScrollArea::pixelDeltasScrollAtOnce()
{
    Area fixture;
    auto &area = fixture.area;
    // A touchpad's deltas are handled by the scroll bar itself, at once.
    wheel(area.viewport(), QPoint(0, -120), QPoint(0, -45));
    const int moved = area.verticalScrollBar()->value();
    QVERIFY(moved > 0);
    // Longer than the 250 ms glide used in the rows above, so a glide started by mistake would
    // have moved the bar by the time it is compared.
    QTest::qWait(300);
    QCOMPARE(area.verticalScrollBar()->value(), moved);
}

// What the bar paints itself, without any background behind it.
static QImage barPaint(QScrollBar *bar)
{
    QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves untouched pixels at alpha 0, which is how
    // the caller tells painted from unpainted.
    bar->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void TestSmoothScrollArea::barKeepsItsLookUnderAncestorSheet_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::newRow("no sheet") << QString();
    // The main window gives its page stack the second; pages give themselves such rules too.
    QTest::newRow("rule without selector") << QStringLiteral("background: transparent");
    QTest::newRow("rule for every widget") << QStringLiteral("QWidget { background: transparent; }");
    QTest::newRow("colour rule") << QStringLiteral("QWidget { background-color: rgb(10, 20, 30); }");
}

void TestSmoothScrollArea::barKeepsItsLookUnderAncestorSheet()
{
    QFETCH(QString, sheet);
    QWidget host;
    // Set on the parent, because a sheet cascades to the area and its scroll bars, which are
    // created below it.
    host.setStyleSheet(sheet);
    auto *area = new kit::SmoothScrollArea(&host);
    auto *content = new QWidget;
    content->setFixedSize(300, 5000);
    area->setWidget(content);
    area->resize(200, 400);
    host.resize(200, 400);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QScrollBar *bar = area->verticalScrollBar();
    // Brings the handle to the middle of its track; at either end it would come near the 20 pixel
    // margins that must stay empty.
    bar->setValue(bar->maximum() / 2);

    // Only the thin handle in the bar's middle is painted: the style-sheet engine would draw
    // arrow buttons at both ends and a boxed handle across the whole width instead.
    const QImage painted = barPaint(bar);
    const int middle = painted.width() / 2;
    int paintedPixels = 0;
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            if (qAlpha(painted.pixel(x, y)) == 0)
                continue;
            ++paintedPixels;
            // The handle may cover at most five columns, from middle - 2 to middle + 2. The first
            // pixel outside them fails with its position in the message.
            QVERIFY2(std::abs(x - middle) <= 2 && y > 20 && y < painted.height() - 20,
                     qPrintable(QStringLiteral("painted at %1, %2").arg(x).arg(y)));
        }
    }
    // A bar that paints nothing would pass the loop above without a single check.
    QVERIFY(paintedPixels > 0);
}

QTEST_MAIN(TestSmoothScrollArea)
#include "test_smooth_scroll_area.moc"
