/*
 * Starts the desktop application: resources are registered and the settings store is created
 * before the QApplication, then come the theme and the ApplicationManager, and the event loop's
 * exit code becomes the process status.
 */
#include "config.h"
#include "modules/app_manager.h"
#include "resource/resource_img.h"
#include "theme_application.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <exception>

namespace {

int start(int argc, char *argv[])
{
    resource_img::qInitResources();

    QString error;
    if (!createSettingsStore(&error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }

    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/images/Main_LOGO.svg")));
    apply_theme_and_style();
    connect_theme_settings();
    // Declared after app, so it is destroyed before app once exec() has returned.
    ApplicationManager manager;
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    // Whatever escapes start-up ends the process with status 1 and says why.
    try {
        return start(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "启动失败: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "启动失败: 未知错误\n");
    }
    return 1;
}
