#include "kit/smooth_scroll_area.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

class TestSmoothScrollArea : public QObject
{
    Q_OBJECT

private slots:
    void wheelGlidesToTarget_data();
    void wheelGlidesToTarget();
    void pixelDeltasScrollAtOnce();
    void barEndsShowOnlyTheTrack_data();
    void barEndsShowOnlyTheTrack();
};

static void wheel(QWidget *target, QPoint angle, QPoint pixels = {})
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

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
    QTest::newRow("notches during a glide add up") << 250 << QList<int>{-120, -120, -120} << 0 << 180;
    QTest::newRow("up from the middle") << 250 << QList<int>{120} << 1000 << 940;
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
    QTest::qWait(300);
    QCOMPARE(area.verticalScrollBar()->value(), moved);
}

void TestSmoothScrollArea::barEndsShowOnlyTheTrack_data()
{
    QTest::addColumn<QString>("hostSheet");
    QTest::newRow("no style sheet") << QString();
    // The shell gives its pages a rule without a selector, which reaches every scroll bar inside.
    QTest::newRow("ancestor's rule for all widgets") << QStringLiteral("background: transparent");
    QTest::newRow("ancestor's rule for scroll bars") << QStringLiteral("QScrollBar { background: transparent; }");
}

void TestSmoothScrollArea::barEndsShowOnlyTheTrack()
{
    QFETCH(QString, hostSheet);
    QWidget host;
    host.setStyleSheet(hostSheet);
    auto *area = new kit::SmoothScrollArea(&host);
    auto *content = new QWidget;
    content->setFixedSize(300, 5000);
    area->setWidget(content);
    area->resize(200, 400);
    host.resize(200, 400);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    QScrollBar *bar = area->verticalScrollBar();
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.pageStep = bar->pageStep();
    option.sliderPosition = bar->value();
    for (QStyle::SubControl line : {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine})
        QVERIFY(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, line, bar).isEmpty());
    const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    QCOMPARE(handle.top(), 0);

    // Drawn over a known fill, the ends must look like the track below the handle.
    QImage image(bar->size(), QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    bar->render(&image);
    const int x = bar->width() / 2;
    const QRgb track = image.pixel(x, (handle.bottom() + bar->height()) / 2);
    for (int y : {1, 5, bar->height() - 6, bar->height() - 2})
        QCOMPARE(image.pixel(x, y) == track || handle.contains(x, y), true);
    for (int y = handle.bottom() + 1; y < bar->height(); ++y) {
        for (int dx : {1, bar->width() - 2})
            QCOMPARE(image.pixel(dx, y), track);
    }
}

QTEST_MAIN(TestSmoothScrollArea)
#include "test_smooth_scroll_area.moc"
