/*
 * Measures the painted bar instead of trusting its value: it grabs the widget and counts
 * accent-coloured pixels along the middle row. One test compares that count with an expected
 * length for several ranges in both themes. The other uses the same count to find where the bar
 * ends, then looks for text to the right of it. The theme is shared by the whole process, so it is
 * set before each bar is built.
 */
#include "kit/progress_bar.h"

#include "kit/theme.h"
#include "kit/theme_tokens.h"

#include <QTest>

class TestProgressBar : public QObject
{
    Q_OBJECT

private slots:
    void barFollowsValue_data();
    void barFollowsValue();
    void textStandsBesideTheBar();
};

namespace {

// Accent pixels along the bar's middle row.
int accentLength(kit::ProgressBar &bar)
{
    // A grab comes in device pixels; scaled back to the widget's size, one image column is one
    // logical pixel on a high-density screen too.
    const QImage shot = bar.grab().toImage().scaled(bar.size());
    int n = 0;
    for (int x = 0; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, bar.height() / 2);
        // Hue alone would also match faint or greyish pixels, so alpha and saturation must be high
        // as well.
        if (c.alpha() > 200 && qAbs(c.hue() - kit::themeColor().hue()) < 10 && c.saturation() > 80)
            ++n;
    }
    return n;
}

} // namespace

void TestProgressBar::barFollowsValue_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");

    QTest::newRow("start") << 4 << 0 << 0;
    QTest::newRow("half") << 4 << 2 << 100;
    QTest::newRow("full") << 4 << 4 << 200;
    // An empty range must paint no accent; a plain value / maximum would divide by zero here.
    QTest::newRow("no range") << 0 << 0 << 0;
}

void TestProgressBar::barFollowsValue()
{
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(int, expected);

    for (const kit::Theme theme : {kit::Theme::LIGHT, kit::Theme::DARK}) {
        kit::setTheme(theme);
        kit::ProgressBar bar;
        bar.setTextVisible(false);
        bar.resize(200, 20);
        bar.setRange(0, maximum);
        bar.setValue(value);
        // Two pixels either way allow for soft edges: half of 200 may measure 98 to 102.
        QVERIFY2(qAbs(accentLength(bar) - expected) <= 2, qPrintable(QString::number(accentLength(bar))));
    }
}

void TestProgressBar::textStandsBesideTheBar()
{
    kit::setTheme(kit::Theme::LIGHT);
    kit::ProgressBar bar;
    bar.setTextVisible(true);
    bar.resize(200, 20);
    bar.setRange(0, 4);
    bar.setValue(4);
    QCOMPARE(bar.text(), QStringLiteral("100%"));
    const int length = accentLength(bar);
    // Even at 100% the accent stays under 190 of the 200 pixels, which leaves room for the text.
    QVERIFY2(length > 100 && length < 190, qPrintable(QString::number(length)));

    // Text pixels right of the bar.
    const QImage shot = bar.grab().toImage().scaled(bar.size());
    bool ink = false;
    for (int x = length + 4; x < 200 && !ink; ++x)
        for (int y = 0; y < 20; ++y)
            ink = ink || shot.pixelColor(x, y).alpha() > 150;
    QVERIFY(ink);
}

QTEST_MAIN(TestProgressBar)
#include "test_progress_bar.moc"
