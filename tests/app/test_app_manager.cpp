/*
 * Tests the start-up of the application: a splash is placed on the first screen, the main and
 * login windows are built while it shows, the login window takes over with a fade, and a
 * successful login brings up the main window. One AppFixture serves the whole class, and
 * initTestCase prepares the settings store, the login and the style before the other tests. The
 * manager builds its windows only once the event loop runs, so tests check the state right after
 * construction and then let the loop go on.
 */
#include "app_fixture.h"

#include "Main_UI.h"
#include "login_window.h"
#include "modules/app_manager.h"
#include "modules/floor_div.h"
#include "modules/splash_screen.h"
#include "kit/line_edit.h"
#include "theme_application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace {

// Records when a window is first shown, in ms since the clock started.
class ShowClock : public QObject
{
public:
    // The filter sees the window's events before the window does. The clock is kept by reference
    // and must outlive this object.
    ShowClock(QWidget *window, const QElapsedTimer &clock) : m_clock(clock) { window->installEventFilter(this); }
    qint64 shownAt = -1;
    std::function<void()> onShown;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only the first show counts: -1 stands for not shown yet, and a later show leaves the
        // recorded time alone.
        if (event->type() == QEvent::Show && shownAt < 0) {
            shownAt = m_clock.elapsed();
            if (onShown)
                onShown();
        }
        // False passes the event on, so watching does not change how the window behaves.
        return false;
    }

private:
    const QElapsedTimer &m_clock;
};

} // namespace

class TestAppManager : public QObject
{
    Q_OBJECT
    AppFixture m_app;

private slots:
    void initTestCase()
    {
        m_app.startStore();
        // startUpFlow types this login into the window, so the two places must agree.
        QVERIFY(local_secrets_cfg().setLogin(QStringLiteral("alice"), QStringLiteral("pw")));
        apply_theme_and_style();
    }

    // Plain C++ division cuts towards zero and gives -26 for -53 / 2, where floor_div must give
    // -27. Only a negative value with a remainder tells the two apart.
    void floorDivision_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("exact") << 960 << 2 << 480;
        QTest::newRow("positive half") << 405 << 2 << 202;
        QTest::newRow("negative half rounds down") << -53 << 2 << -27;
        QTest::newRow("negative exact") << -180 << 2 << -90;
        QTest::newRow("zero") << 0 << 2 << 0;
    }
    void floorDivision()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, expected);
        QCOMPARE(floor_div(a, b), expected);
    }

    // The position is half of the space left around a 960x780 splash, rounded down. 1365x727
    // leaves 405 and -53, hence 202 and -27. A screen smaller than the splash gives negative
    // positions, which are not raised to zero.
    void splashPlacement_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("1920x1040") << QSize(1920, 1040) << QPoint(480, 130);
        QTest::newRow("1365x727") << QSize(1365, 727) << QPoint(202, -27);
        QTest::newRow("smaller than the splash") << QSize(800, 600) << QPoint(-80, -90);
    }
    void splashPlacement()
    {
        QFETCH(QSize, available);
        QFETCH(QPoint, expected);
        QCOMPARE(ApplicationManager::splash_position(available, QSize(960, 780)), expected);
    }

    void placedOnTheFirstScreen()
    {
        ApplicationManager manager;
        // Only the size of this area enters the expected position, not its origin.
        const QRect area = QApplication::screens().at(0)->availableGeometry();
        QCOMPARE(manager.splash_screen->size(), QSize(960, 780));
        QCOMPARE(manager.splash_screen->pos(),
                 QPoint(floor_div(area.width() - 960, 2), floor_div(area.height() - 780, 2)));
    }

    void secondManagerBuildsNothing()
    {
        {
            // The order matters: the manager built first becomes the instance. The second has no
            // splash from the start, and the wait shows that the event loop does not give it a
            // main window later either.
            ApplicationManager first;
            ApplicationManager second;
            QCOMPARE(ApplicationManager::instance(), &first);
            QVERIFY(!second.splash_screen);
            QTest::qWait(100);
            QVERIFY(first.main_window);
            QVERIFY(!second.main_window);
        }
        // Both managers are destroyed by now, so the instance pointer has to be null again.
        QCOMPARE(ApplicationManager::instance(), nullptr);
    }

    void loginWindowMissing()
    {
        ApplicationManager manager;
        // Drops the lines printed so far, so that the comparison sees only those of the call
        // below. The event loop has not run, so there is no login window yet; the call must report
        // that and leave the splash up.
        m_app.lines.clear();
        manager.show_login_window();
        QCOMPARE(m_app.lines, QStringList{QStringLiteral("错误：登录窗口尚未初始化。")});
        QVERIFY(manager.splash_screen->isVisible());
    }

    void themeChangeBeforeTheWindowsIsNotPassedOn()
    {
        ApplicationManager manager;
        manager.onThemeChanged();
        QVERIFY(!manager.main_window);

        // A refresh re-applies the home page's style sheet, which replaces this marker. It is
        // set as soon as the page exists: this timer runs right after the manager's own.
        const QString marker = QStringLiteral("/* not refreshed */");
        // Null until the timer below finds the page, which is what QTRY_VERIFY waits for, and null
        // again if the page is deleted.
        QPointer<QWidget> home;
        QTimer::singleShot(50, Qt::PreciseTimer, &manager, [&] {
            QVERIFY(manager.main_window);
            home = manager.main_window->findChild<QWidget *>(QStringLiteral("deckWidget"));
            QVERIFY(home);
            home->setStyleSheet(marker);
        });
        QTRY_VERIFY(home);
        QTest::qWait(100); // far past the 10 ms a passed-on change would take
        QCOMPARE(home->styleSheet(), marker);

        // The same marker shows a change that is passed on.
        manager.onThemeChanged();
        QTRY_VERIFY(home->styleSheet() != marker);
    }

    // The whole flow in real time, ending the event loop three ways.
    void startUpFlow_data()
    {
        // ms after the login window shows: the steps before it take longer on a busy machine
        QTest::addColumn<int>("actAfter");
        QTest::addColumn<bool>("logIn");
        QTest::newRow("close login during the fade") << 250 << false;
        QTest::newRow("close login after the fade") << 800 << false;
        QTest::newRow("log in after the fade, then close the main window") << 800 << true;
    }
    // The windows are built but hidden within the first second, the login shows no earlier than 3
    // s, and the splash fades out after that. Acting 250 ms after the login shows falls inside the
    // fade, 800 ms falls past it.
    void startUpFlow()
    {
        QFETCH(int, actAfter);
        QFETCH(bool, logIn);
        QElapsedTimer clock;
        clock.start();
        ApplicationManager manager;
        QVERIFY(manager.splash_screen->isVisible());
        QVERIFY(!manager.main_window);

        // The 1000 ms timer below fills these two. They are declared after clock and manager, so
        // they are destroyed before the objects they refer to.
        std::unique_ptr<ShowClock> loginClock;
        std::unique_ptr<ShowClock> mainClock;
        bool mainShownBeforeLogin = false;
        const auto act = [&] {
            // Has to be read before the login below, which shows the main window itself.
            mainShownBeforeLogin = mainClock->shownAt >= 0;
            // 500 separates the rows: at 800 the splash must be gone and the login fully opaque,
            // at 250 the splash must still be up.
            if (actAfter > 500) {
                QVERIFY(!manager.splash_screen->isVisible());
                QCOMPARE(manager.login_window->windowOpacity(), 1.0);
            } else {
                QVERIFY(manager.splash_screen->isVisible());
            }
            if (!logIn) {
                manager.login_window->close();
                return;
            }
            manager.login_window->lineEdit_3->setText(QStringLiteral("alice"));
            manager.login_window->lineEdit_4->setText(QStringLiteral("pw"));
            manager.login_window->handle_login();
            QVERIFY(manager.main_window->isVisible());
            QVERIFY(!manager.login_window->isVisible());
            // Closing from a later timer gives the main window some time in the event loop first.
            // With the window as context, the timer is dropped if the window is deleted before.
            QTimer::singleShot(200, manager.main_window.get(), [&] { manager.main_window->close(); });
        };
        // Late enough for both windows to exist and early enough for both to be hidden, so the
        // clocks are attached before either is shown.
        QTimer::singleShot(1000, &manager, [&] {
            QVERIFY(manager.main_window && manager.login_window);
            QVERIFY(!manager.main_window->isVisible());
            QVERIFY(!manager.login_window->isVisible());
            loginClock = std::make_unique<ShowClock>(manager.login_window.get(), clock);
            mainClock = std::make_unique<ShowClock>(manager.main_window.get(), clock);
            loginClock->onShown = [&] { QTimer::singleShot(actAfter, &manager, act); };
        });

        // A failed QVERIFY inside a lambda leaves only that lambda, so this exit also ends a loop
        // whose remaining steps were never scheduled.
        QTimer::singleShot(15000, &manager, [] { QApplication::exit(1); }); // a stuck flow fails
        const int status = QApplication::exec();
        QCOMPARE(status, 0);
        QVERIFY(!mainShownBeforeLogin);
        QVERIFY2(loginClock->shownAt >= 3000, qPrintable(QString::number(loginClock->shownAt)));
        QCOMPARE(manager.login_window->pos(), manager.splash_screen->pos());
        QCOMPARE(manager.login_window->size(), QSize(960, 780));
        QVERIFY(!manager.splash_screen->isVisible());
        QCOMPARE(manager.splash_screen->windowOpacity(), 0.0);
        // Without a login the main window must never have been shown. The limit below adds 500 ms
        // of fade to the 3000 ms before the login window.
        if (!logIn) {
            QVERIFY(mainClock->shownAt < 0);
            // Closed during the fade: the loop ends only when the splash closes.
            QVERIFY(clock.elapsed() >= 3500);
        } else {
            QVERIFY(m_app.lines.contains(QStringLiteral("登录成功，显示主界面。")));
            // Closing the main window ends the flow, so nothing may be printed after its message.
            QCOMPARE(m_app.lines.last(), QStringLiteral("主窗口正在关闭，开始执行全局清理程序..."));
        }
    }
};

// Creates the QApplication before the test object, so it exists when the AppFixture member is
// constructed.
QTEST_MAIN(TestAppManager)
#include "test_app_manager.moc"
