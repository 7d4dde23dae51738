// halvane-set-login: gives an installation the login that its login window accepts.
// Asks for a user name and a password (no echo on a terminal, given back also when the
// tool is interrupted); from a pipe it reads the user name from the first line and the
// password from the second. An empty password is refused.
// --check exits 0 when a login is set, 1 when not.

#include "config.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <csignal>

#include <termios.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
void setEcho(bool on)
{
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    GetConsoleMode(in, &mode);
    SetConsoleMode(in, on ? (mode | ENABLE_ECHO_INPUT) : (mode & ~DWORD(ENABLE_ECHO_INPUT)));
}
#else
// The terminal as it was before echo went off, for the signal handler to put back.
termios savedTerminal{};
volatile std::sig_atomic_t echoIsOff = 0;

void restoreTerminal()
{
    if (echoIsOff) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal); // async-signal-safe
        echoIsOff = 0;
    }
}

void onSignal(int signal)
{
    restoreTerminal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void restoreTerminalOnSignals()
{
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void setEcho(bool on)
{
    if (on) {
        restoreTerminal();
        return;
    }
    termios t{};
    if (tcgetattr(STDIN_FILENO, &t) != 0)
        return;
    savedTerminal = t;
    echoIsOff = 1;
    t.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
}
#endif

bool readLine(const char *prompt, bool interactive, bool secret, std::string *out)
{
    if (interactive) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        if (secret)
            setEcho(false);
    }
    const bool ok = bool(std::getline(std::cin, *out));
    if (interactive && secret) {
        setEcho(true);
        std::fputs("\n", stderr);
    }
    if (!out->empty() && out->back() == '\r')
        out->pop_back();
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);

    QString error;
    if (!createSettingsStore(&error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    if (app.arguments().contains(QStringLiteral("--check")))
        return local_secrets_cfg().hasLogin() ? 0 : 1;

    const bool interactive = isatty(fileno(stdin));
#ifndef Q_OS_WIN
    if (interactive)
        restoreTerminalOnSignals();
#endif
    std::string user, password, again;
    if (!readLine("用户名: ", interactive, false, &user) || user.empty()) {
        std::fprintf(stderr, "未输入用户名。\n");
        return 2;
    }
    if (!readLine("密码: ", interactive, true, &password)) {
        std::fprintf(stderr, "未输入密码。\n");
        return 2;
    }
    if (password.empty()) {
        std::fprintf(stderr, "密码不能为空，登录信息未保存。\n");
        return 2;
    }
    if (interactive) {
        if (!readLine("再次输入密码: ", interactive, true, &again) || again != password) {
            std::fprintf(stderr, "两次输入的密码不一致。\n");
            return 2;
        }
    }
    if (!local_secrets_cfg().setLogin(QString::fromStdString(user), QString::fromStdString(password))) {
        std::fprintf(stderr, "登录信息保存失败: %s\n", config_file_path().toUtf8().constData());
        return 1;
    }
    std::printf("登录信息已保存到 %s\n", config_file_path().toUtf8().constData());
    return 0;
}
