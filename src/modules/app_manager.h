#pragma once

#include <QObject>
#include <QSize>

#include <memory>

class LoadingSplashScreen;
class LoginWindow;
class QParallelAnimationGroup;
class Window;

// Leads a run from the splash screen to the login window to the main window, and holds
// the three top-level windows until it is destroyed. One per process: a second one
// builds nothing.
class ApplicationManager : public QObject
{
    Q_OBJECT
public:
    ApplicationManager();
    ~ApplicationManager() override;

    // The one manager, or nullptr before it is built and after it is destroyed.
    static ApplicationManager *instance() { return _instance; }

    // Top-left corner of a window of the given size on a screen area of the given size,
    // relative to the desktop's origin.
    static QPoint splash_position(const QSize &available, const QSize &window);

    void initialize_heavy_components();
    void show_login_window();
    void show_main_window();
    void onThemeChanged();

    std::unique_ptr<Window> main_window;
    std::unique_ptr<LoginWindow> login_window;
    const QSize WIN_SIZE{960, 780};
    std::unique_ptr<LoadingSplashScreen> splash_screen;
    QParallelAnimationGroup *animation_group = nullptr;

private:
    static ApplicationManager *_instance;
};
