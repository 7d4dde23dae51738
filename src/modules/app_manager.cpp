/*
 * Runs the start-up sequence on timers and signals. The constructor shows the splash screen and
 * returns; a short timer then builds the main and login windows, a second one cross-fades splash
 * to login, and loginSuccess brings up the main window. The windows are closed along the way but
 * not deleted, so pointers to them remain usable until the manager goes.
 */
#include "modules/app_manager.h"

#include "Main_UI.h"
#include "login_window.h"
#include "modules/floor_div.h"
#include "modules/splash_screen.h"
#include "platform/console.h"

#include <QApplication>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

ApplicationManager *ApplicationManager::_instance = nullptr;

ApplicationManager::ApplicationManager()
{
    // A second manager leaves here with its window pointers empty and starts no timer.
    if (_instance)
        return;
    _instance = this;

    splash_screen = std::make_unique<LoadingSplashScreen>();
    splash_screen->resize(WIN_SIZE);
    const QRect screen_geometry = QApplication::screens().at(0)->availableGeometry();
    splash_screen->move(splash_position(screen_geometry.size(), WIN_SIZE));
    splash_screen->show();

    // Precise: a coarse timer may fire early, and the login window must not come before 3000 ms.
    QTimer::singleShot(50, Qt::PreciseTimer, this, &ApplicationManager::initialize_heavy_components);
}

ApplicationManager::~ApplicationManager()
{
    // A second manager's end must not clear the pointer to the first.
    if (_instance == this)
        _instance = nullptr;
}

QPoint ApplicationManager::splash_position(const QSize &available, const QSize &window)
{
    // Centres the window: 960x780 on 1920x1040 gives (480, 130).
    return {floor_div(available.width() - window.width(), 2), floor_div(available.height() - window.height(), 2)};
}

void ApplicationManager::initialize_heavy_components()
{
    main_window = std::make_unique<Window>();
    login_window = std::make_unique<LoginWindow>();
    connect(login_window.get(), &LoginWindow::loginSuccess, this, &ApplicationManager::show_main_window);
    // 50 + 2950 makes the 3000 ms. This timer starts only once both windows are built, so the time
    // spent building them comes on top.
    QTimer::singleShot(2950, Qt::PreciseTimer, this, &ApplicationManager::show_login_window);
}

void ApplicationManager::show_login_window()
{
    if (!login_window) {
        console::line(QStringLiteral("错误：登录窗口尚未初始化。"));
        return;
    }
    login_window->resize(WIN_SIZE);
    login_window->move(splash_screen->pos());
    // Made transparent before show(), or the window would flash at full opacity before the fade
    // begins.
    login_window->setWindowOpacity(0);
    login_window->show();

    animation_group = new QParallelAnimationGroup(this);
    auto *anim_splash_fade_out = new QPropertyAnimation(splash_screen.get(), "windowOpacity");
    anim_splash_fade_out->setDuration(500);
    anim_splash_fade_out->setStartValue(1.0);
    anim_splash_fade_out->setEndValue(0.0);
    auto *anim_login_fade_in = new QPropertyAnimation(login_window.get(), "windowOpacity");
    anim_login_fade_in->setDuration(500);
    anim_login_fade_in->setStartValue(0.0);
    anim_login_fade_in->setEndValue(1.0);
    // The group takes ownership of both animations and is itself a child of the manager, so
    // nothing here needs deleting.
    animation_group->addAnimation(anim_splash_fade_out);
    animation_group->addAnimation(anim_login_fade_in);
    connect(animation_group, &QAbstractAnimation::finished, splash_screen.get(), &QWidget::close);
    animation_group->start();
}

void ApplicationManager::show_main_window()
{
    console::line(QStringLiteral("登录成功，显示主界面。"));
    // Only closed, not destroyed: this slot runs inside the login window's handle_login(), which
    // still uses the object after the signal returns.
    login_window->close();
    main_window->show();
}

void ApplicationManager::onThemeChanged()
{
    // The theme can change while the splash screen is up and there is no main window yet.
    if (main_window)
        main_window->onThemeChanged();
}
