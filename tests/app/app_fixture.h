#pragma once

#include "config.h"
#include "resource/resource_img.h"
#include "kit/theme.h"
#include "platform/console.h"
#include "platform/program_folder.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// A program folder of its own with the style sheets beside it, a working folder of its own
// (a custom theme colour writes config/config.json there), a fresh settings store, and the
// console lines captured.
class AppFixture
{
public:
    AppFixture()
    {
        QDir::setCurrent(work.path());
        QStandardPaths::setTestModeEnabled(true);
        resource_img::qInitResources();
        platform::setProgramFolderForTests(program.path());
        copyStyleSheets();
        console::setSink([this](const QString &line) { lines << line; });
    }

    ~AppFixture()
    {
        resetSettingsStoreForTests();
        console::setSink({});
        platform::setProgramFolderForTests(QString());
        QDir::setCurrent(m_startFolder);
    }

    // Starts a new settings store over the folder's settings file.
    void startStore()
    {
        resetSettingsStoreForTests();
        QString error;
        QVERIFY2(createSettingsStore(&error), qPrintable(error));
        kit::setSystemThemeReader([] { return std::optional<bool>(); });
    }

    QTemporaryDir program;
    QTemporaryDir work;
    QStringList lines;

private:
    const QString m_startFolder = QDir::currentPath();

    void copyStyleSheets()
    {
        const QDir source(QStringLiteral(HALVANE_QSS_DIR));
        for (const QString &theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
            const QString target = program.filePath(QStringLiteral("resource/qss/") + theme);
            QDir().mkpath(target);
            for (const QString &file : QDir(source.filePath(theme)).entryList(QDir::Files))
                QFile::copy(source.filePath(theme + QLatin1Char('/') + file), target + QLatin1Char('/') + file);
        }
    }
};
