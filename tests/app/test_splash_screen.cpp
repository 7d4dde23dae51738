/*
 * Checks the loading splash: its colours, the centring of its logo, ring and text, and when its
 * ring spins. Sizes and positions are read from the laid-out widgets and the background from a
 * grabbed image, so the tests need a shown splash. The labels are told apart by content: one has a
 * picture, the other has text.
 */
#include "app_fixture.h"

#include "modules/splash_screen.h"
#include "kit/indeterminate_progress_ring.h"

#include <QLabel>
#include <QLayout>

class TestSplashScreen : public QObject
{
    Q_OBJECT
    AppFixture m_app;

private slots:
    void initTestCase() { m_app.startStore(); }

    void coloursChosenOnce_data()
    {
        QTest::addColumn<kit::Theme>("theme");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");
        QTest::newRow("dark") << kit::Theme::DARK << QColor(0x20, 0x20, 0x20) << QColor(Qt::white);
        QTest::newRow("light") << kit::Theme::LIGHT << QColor(0xf9, 0xf9, 0xf9) << QColor(Qt::black);
    }
    // The splash takes its colours when it is built and keeps them through a later theme change.
    void coloursChosenOnce()
    {
        QFETCH(kit::Theme, theme);
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        kit::setTheme(theme);
        LoadingSplashScreen splash;
        splash.resize(960, 780);
        splash.show();
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        // Switches to the opposite theme after the splash is shown; the expected colours still
        // belong to the first.
        kit::setTheme(theme == kit::Theme::DARK ? kit::Theme::LIGHT : kit::Theme::DARK);
        // A point near the corner, clear of the centred group.
        QCOMPARE(splash.grab().toImage().pixelColor(5, 5).rgb(), background.rgb());
        const QList<QLabel *> labels = splash.findChildren<QLabel *>();
        QLabel *line = nullptr;
        // The logo label has no text, so this picks out the message line.
        for (QLabel *l : labels)
            if (!l->text().isEmpty())
                line = l;
        QVERIFY(line);
        QCOMPARE(line->text(), QStringLiteral("正在为您准备 Quorbel Pellim..."));
        QCOMPARE(line->palette().color(QPalette::WindowText).rgb(), text.rgb());
    }

    void groupStaysCentred_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("960x780") << QSize(960, 780);
        QTest::newRow("small") << QSize(400, 420);
        QTest::newRow("wide") << QSize(1600, 700);
    }
    void groupStaysCentred()
    {
        QFETCH(QSize, size);
        LoadingSplashScreen splash;
        splash.resize(size);
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        QLabel *logo = nullptr;
        for (QLabel *l : splash.findChildren<QLabel *>())
            if (!l->pixmap().isNull())
                logo = l;
        QVERIFY(logo);
        QCOMPARE(logo->pixmap().size(), QSize(128, 128));
        const QRect ring = splash.spinner->geometry();
        QCOMPARE(ring.size(), QSize(60, 60));
        // At 400 px wide the 60 px ring should sit at x 170, as 170 + 30 = 200. One pixel is left
        // for rounding.
        QVERIFY(qAbs(ring.x() + ring.width() / 2 - size.width() / 2) <= 1);
        // Equal stretch above and below the group.
        const int spacing = splash.layout()->spacing();
        const int above = logo->geometry().top();
        // The message is the last label found. QRect's bottom() is the last row inside, so the
        // extra 1 gives the count of free rows below it.
        const int below = size.height() - splash.findChildren<QLabel *>().constLast()->geometry().bottom() - 1;
        QVERIFY(qAbs(above - below) <= 2);
        QLabel *text = splash.findChildren<QLabel *>().constLast();
        // The gap is the layout's own spacing plus a further 20 px; below the ring it is spacing
        // plus 15.
        QCOMPARE(ring.top() - logo->geometry().bottom() - 1, spacing + 20);
        QCOMPARE(text->geometry().top() - ring.bottom() - 1, spacing + 15);
    }

    // The splash is kept hidden for the rest of the run: its ring must not keep spinning.
    void ringPausesWhileHidden()
    {
        LoadingSplashScreen splash;
        // Creating the splash does not start the ring; showing it does, and closing it stops it
        // again.
        QVERIFY(!splash.spinner->isSpinning());
        splash.show();
        QVERIFY(splash.spinner->isSpinning());
        splash.close();
        QVERIFY(!splash.spinner->isSpinning());
    }
};

QTEST_MAIN(TestSplashScreen)
#include "test_splash_screen.moc"
