/*
 * Shows the login form, checks the entered pair against the local secrets and announces success
 * once. The constructor builds the form, chooses the window's background and then fills in a
 * remembered pair. A click or Return leads to handle_login(), which saves or clears the remembered
 * pair before it emits loginSuccess() and closes the window. The background picture is fitted
 * again on every resize.
 */
#include "login_window.h"

#include "config.h"
#include "kit/check_box.h"
#include "kit/config_item.h"
#include "kit/info_bar.h"
#include "kit/line_edit.h"
#include "kit/primary_push_button.h"
#include "kit/split_title_bar.h"
#include "kit/theme.h"
#include "frameless/window_effect.h"
#include "platform/console.h"
#include "platform/windows_version.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>

LoginWindow::LoginWindow()
{
    setupUi(this);

    auto *titleBar = new kit::SplitTitleBar(this);
    setTitleBar(titleBar);
    // Keeps the title bar above the form's widgets, which were created before it.
    titleBar->raise();
    titleBar->titleLabel()->setStyleSheet(QStringLiteral(
        "QLabel{ background: transparent; font: 13px 'Segoe UI'; padding: 0 4px; color: white }"));

    label->setScaledContents(false);
    // The picture is rescaled to the label on every resize; its size must not push the
    // window larger.
    label->setMinimumSize(1, 1);

    setWindowTitle(QStringLiteral("Quorbel Pellim打标管理器"));

    connect(pushButton, &QPushButton::clicked, this, &LoginWindow::handle_login);
    // The lambda is needed because returnPressed carries no argument, and a default argument does
    // not count when connecting to a member function.
    connect(lineEdit_4, &QLineEdit::returnPressed, this, [this] { handle_login(); });

#ifdef Q_OS_WIN
    // On Linux this would only create the native window early, before translucency is set.
    windowEffect()->setMicaEffect(winId(), kit::isDarkTheme());
#endif
    // Off Windows 11 the window gets a plain rounded fill of its own. The dark colour (25, 33, 42)
    // enters the sheet as #19212a; the type selector keeps the rule from applying to child widgets
    // of other classes.
    if (!platform::isWin11()) {
        const QColor color = kit::isDarkTheme() ? QColor(25, 33, 42) : QColor(240, 244, 249);
        setStyleSheet(QStringLiteral("LoginWindow{background: %1; border-radius: 15px; "
                                     "border: 1px solid rgba(255, 255, 255, 0.1);}")
                          .arg(color.name()));
    }

    setAttribute(Qt::WA_TranslucentBackground);

    // Comes after setupUi(), since it writes to the form's fields.
    _load_credentials();
}

void LoginWindow::handle_login(bool)
{
    if (m_loggedIn)
        return;
    const QString username = lineEdit_3->text();
    const QString password = lineEdit_4->text();
    if (local_secrets_cfg().acceptsLogin(username, password)) {
        // Set before the signal goes out, so a further click or Return during or after the slots
        // cannot log in a second time.
        m_loggedIn = true;
        console::line(QStringLiteral("登录成功!"));
        // Reads the fields and the check box again, so it runs while the form is still as the user
        // submitted it.
        _save_credentials();
        emit loginSuccess();
        close();
    } else {
        console::line(QStringLiteral("登录失败: 用户名或密码错误。"));
        _show_error_message(QStringLiteral("用户名或密码不正确，请重试。"));
    }
}

void LoginWindow::_show_error_message(const QString &message)
{
    kit::InfoBar::error(QStringLiteral("登录失败"), message, this, 3000, kit::InfoBarPosition::TOP);
}

void LoginWindow::_load_credentials()
{
    LocalSecrets &secrets = local_secrets_cfg();
    // Without the remember flag the fields stay as the form made them.
    if (!secrets.get(secrets.rememberMe).toBool())
        return;
    checkBox->setChecked(true);
    lineEdit_3->setText(secrets.get(secrets.savedUsername).toString());
    lineEdit_4->setText(secrets.get(secrets.savedPassword).toString());
    console::line(QStringLiteral("已从 configsetting.json 加载登录凭据。"));
}

void LoginWindow::_save_credentials()
{
    LocalSecrets &secrets = local_secrets_cfg();
    const bool remember = checkBox->isChecked();
    // Every write is tried; the line tells whether all of them reached the file.
    bool written = secrets.set(secrets.rememberMe, remember);
    // When the box is not ticked, empty strings overwrite the pair saved earlier. The
    // non-short-circuit &= lets a later write run even if an earlier one failed.
    written &= secrets.set(secrets.savedUsername, remember ? lineEdit_3->text() : QString());
    written &= secrets.set(secrets.savedPassword, remember ? lineEdit_4->text() : QString());
    if (!written)
        console::line(remember ? QStringLiteral("登录凭据未能保存至 configsetting.json。")
                               : QStringLiteral("未能从 configsetting.json 清除登录凭据。"));
    else
        console::line(remember ? QStringLiteral("登录凭据已保存至 configsetting.json。")
                               : QStringLiteral("已从 configsetting.json 清除登录凭据。"));
}

void LoginWindow::resizeEvent(QResizeEvent *event)
{
    frameless::AcrylicWindow::resizeEvent(event);
    // Guards against a resize that arrives while there is no label to fill.
    if (!label)
        return;
    const QPixmap picture(QStringLiteral(":/images/background.png"));
    // Scales from the original resource each time, so repeated resizing loses no quality.
    // Expanding fills the label and lets the excess be cut off: a 1000x500 picture in a 400x400
    // label becomes 800x400.
    label->setPixmap(picture.scaled(label->size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
}

void LoginWindow::paintEvent(QPaintEvent *)
{
    // A translucent window paints nothing of itself; draw the style sheet's background.
    QStyleOption option;
    // Passes on the widget's size, palette and state, which the style needs to draw the
    // background.
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
