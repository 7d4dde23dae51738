#pragma once

#include "Ui_LoginWindow.h"
#include "frameless/acrylic_window.h"

// The login screen between the splash screen and the main window. Checks the entered
// name and password against the accepted login of the local settings and remembers the
// entered pair there when asked to.
class LoginWindow : public frameless::AcrylicWindow, public Ui_Form
{
    Q_OBJECT
public:
    LoginWindow();

    void handle_login(bool checked = false);

signals:
    void loginSuccess();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _load_credentials();
    void _save_credentials();
    void _show_error_message(const QString &message);

    bool m_loggedIn = false; // a login has succeeded; later attempts are ignored
};
