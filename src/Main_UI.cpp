/*
 * Builds the main window and handles its events. The constructor creates the four pages first,
 * because initNavigation names and registers them and initWindow styles the stack that shows them.
 * Afterwards an application-wide event filter draws the pages' tooltips, a theme change refreshes
 * the home page after a delay, and closing asks first when captions are unsaved. The settings
 * store must exist before a Window is made, since the constructor reads cfg().
 */
#include "Main_UI.h"

#include "config.h"
#include "modules/avatar_widget.h"
#include "modules/floor_div.h"
#include "modules/home/card_deck_widget.h"
#include "modules/image_cropper/image_cropper_app.h"
#include "modules/settings/setting_interface.h"
#include "modules/tag_manager/folder_state.h"
#include "modules/tag_manager/tag_manager_widget.h"
#include "kit/config_item.h"
#include "kit/fluent_icon.h"
#include "kit/message_box.h"
#include "kit/navigation_panel.h"
#include "kit/primary_push_button.h"
#include "platform/console.h"
#include "platform/windows_version.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHelpEvent>
#include <QIcon>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

Window::Window()
{
    setObjectName(QStringLiteral("mainWindow"));

    deckWidget = new CardDeckWidget(this);
    tagManagementInterface = new TagManagerWidget(this);
    imageCroppingInterface = new ImageCropperApp(this);
    settingInterface = new SettingInterface(this);

    initNavigation();
    initWindow();

    // The connection below reports only later changes, so the stored setting is applied once here.
    // Both paths require Windows 11 as well as the setting.
    setMicaEffectEnabled(platform::isWin11() && cfg().enableAcrylicBackground->value().toBool());
    connect(cfg().enableAcrylicBackground, &kit::ConfigItem::valueChanged, this,
            [this](const QVariant &value) { setMicaEffectEnabled(platform::isWin11() && value.toBool()); });
}

void Window::initNavigation()
{
    deckWidget->setObjectName(QStringLiteral("deckWidget"));
    tagManagementInterface->setObjectName(QStringLiteral("tagManagementInterface"));
    imageCroppingInterface->setObjectName(QStringLiteral("imageCroppingInterface"));
    settingInterface->setObjectName(QStringLiteral("settingInterface"));

    using kit::NavigationItemPosition;
    addSubInterface(deckWidget, kit::icon(kit::FluentIcon::HOME), QStringLiteral("首页"));
    navigationInterface()->addSeparator();
    addSubInterface(tagManagementInterface, kit::icon(kit::FluentIcon::TAG), QStringLiteral("标签管理"));
    addSubInterface(imageCroppingInterface, kit::icon(kit::FluentIcon::CUT), QStringLiteral("图片裁剪"));
    // The avatar is not a page: it is added as a bare widget whose callback opens the support box.
    navigationInterface()->addWidget(QStringLiteral("avatar"), new AvatarWidget(),
                                     [this] { showMessageBox(); }, NavigationItemPosition::BOTTOM);
    addSubInterface(settingInterface, kit::icon(kit::FluentIcon::SETTING), QStringLiteral("设置"),
                    NavigationItemPosition::BOTTOM);
}

void Window::initWindow()
{
    resize(1200, 800);
    setWindowIcon(QIcon(QStringLiteral(":/images/Main_LOGO.svg")));
    setWindowTitle(QStringLiteral("QUORBEL TOOLBOX"));
    stackedWidget()->setStyleSheet(QStringLiteral("background: transparent"));
    // That rule would cascade into the tooltips of the pages' widgets and leave their text on
    // nothing: they are shown for the window instead (see eventFilter).
    qApp->installEventFilter(this);

    const QRect available = QApplication::screens().at(0)->availableGeometry();
    const int w = width();
    const int h = height();
    // Centres the window by subtracting half its size from half the available size. For 1920 by
    // 1040 available and a window of 1200 by 800 that gives x = 960 - 600 = 360 and y = 520 - 400
    // = 120.
    move(floor_div(available.width(), 2) - floor_div(w, 2), floor_div(available.height(), 2) - floor_div(h, 2));
}

bool Window::eventFilter(QObject *watched, QEvent *event)
{
    // The filter is installed on qApp and so sees events of other objects too; isWidgetType() is
    // what makes the cast below valid.
    if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (!widget->toolTip().isEmpty() && stackedWidget()->isAncestorOf(widget)) {
            // The tip belongs to the window, so the widget's rectangle is mapped into window
            // coordinates; the tip hides when the cursor leaves it. Returning true keeps the
            // widget from showing its own tip as well.
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), widget->toolTip(), this,
                               QRect(widget->mapTo(this, QPoint(0, 0)), widget->size()), widget->toolTipDuration());
            return true;
        }
    }
    return kit::FluentWindow::eventFilter(watched, event);
}

void Window::onThemeChanged()
{
    // The window is the timer's context object, so a pending call is dropped if the window is
    // destroyed within the 10 ms.
    QTimer::singleShot(10, this, &Window::_delayedThemeUpdate);
}

void Window::_delayedThemeUpdate()
{
    if (deckWidget)
        deckWidget->updateTheme();
}

void Window::showMessageBox(bool)
{
    // The box has the window as parent but lives on the stack, so it is gone on return, before the
    // window deletes its children.
    kit::MessageBox w(QStringLiteral("支持作者🥰"),
                      QStringLiteral("个人开发不易，如果这个项目帮助到了您，可以考虑请作者喝一瓶快乐水🥤。"
                                     "您的支持就是作者开发和维护项目的动力🚀"),
                      this);
    w.yesButton->setText(QStringLiteral("来啦老弟"));
    w.cancelButton->setText(QStringLiteral("下次一定"));
    if (w.exec())
        QDesktopServices::openUrl(QUrl(QString::fromLatin1(AUTHOR_URL)));
}

void Window::closeEvent(QCloseEvent *event)
{
    // Unsaved captions live only in memory: closing would drop them.
    const qsizetype unsaved = folder_state().unsaved_changes.flagged().size();
    if (unsaved > 0) {
        kit::MessageBox box(QStringLiteral("未保存的更改"),
                            QStringLiteral("有 %1 个标签文件的更改尚未保存，退出将丢失这些更改。是否不保存就退出？")
                                .arg(unsaved),
                            this);
        // A zero result keeps the window open: the event is ignored and the base class does not
        // see it. With nothing unsaved, no question is asked.
        if (!box.exec()) {
            event->ignore();
            return;
        }
    }
    console::line(QStringLiteral("主窗口正在关闭，开始执行全局清理程序..."));
    kit::FluentWindow::closeEvent(event);
}
