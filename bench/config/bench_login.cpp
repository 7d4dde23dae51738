// Times the login check for a wrong user name, a wrong password and the right login, and
// prints each against the wrong password in the same run: the three should take as long,
// so the time of a failed login tells nothing of the user name.
//   bench_login [--rounds N]

#include "config.h"

#include "platform/program_folder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--rounds"));
    const int rounds = at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : 10;

    QTemporaryDir program;
    platform::setProgramFolderForTests(program.path());
    QString error;
    if (!createSettingsStore(&error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    LocalSecrets &local = local_secrets_cfg();
    if (!local.setLogin(QStringLiteral("alice"), QStringLiteral("s3cret!"))) {
        std::fprintf(stderr, "no login could be set\n");
        return 1;
    }

    auto time = [&](const QString &name, const QString &password) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < rounds; ++i)
            (void)local.acceptsLogin(name, password);
        return double(clock.nsecsElapsed()) / 1e6 / rounds;
    };
    const double wrongPassword = time(QStringLiteral("alice"), QStringLiteral("guess"));
    const double wrongName = time(QStringLiteral("mallory"), QStringLiteral("guess"));
    const double right = time(QStringLiteral("alice"), QStringLiteral("s3cret!"));
    std::printf("wrong password  %8.2f ms  1.00\n", wrongPassword);
    std::printf("wrong name      %8.2f ms  %.2f\n", wrongName, wrongName / wrongPassword);
    std::printf("right login     %8.2f ms  %.2f\n", right, right / wrongPassword);
    resetSettingsStoreForTests();
    return 0;
}
