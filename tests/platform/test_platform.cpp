/*
 * Checks the platform helpers without opening a window: the program folder, the Windows 11 build
 * limit, the console sink and the writing of private files. The tests do not depend on each other.
 * Those that change the working directory or the sink put it back at their end, and the file tests
 * each write in a temporary folder of their own.
 */
#include "platform/console.h"
#include "platform/private_file.h"
#include "platform/program_folder.h"
#include "platform/windows_version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    void programFolderIsTheExecutablesFolder()
    {
        QCOMPARE(platform::programFolder(), QCoreApplication::applicationDirPath());
        const QString before = QDir::currentPath();
        // Moving elsewhere shows that the answer does not come from the working directory.
        QDir::setCurrent(QDir::tempPath());
        QCOMPARE(platform::programFolder(), QCoreApplication::applicationDirPath());
        QDir::setCurrent(before);
    }

    void win11Build_data()
    {
        QTest::addColumn<unsigned long>("build");
        QTest::addColumn<bool>("win11");
        QTest::newRow("Windows 10 22H2") << 19045ul << false;
        // 21999 and 22000 sit on either side of the limit, so a comparison off by one fails a row.
        QTest::newRow("last before") << 21999ul << false;
        QTest::newRow("first Windows 11") << 22000ul << true;
        QTest::newRow("later") << 26100ul << true;
    }
    void win11Build()
    {
        QFETCH(unsigned long, build);
        QFETCH(bool, win11);
        QCOMPARE(platform::isWin11Build(build), win11);
    }

    void consoleSinkCapturesLines()
    {
        QStringList lines;
        console::setSink([&](const QString &l) { lines << l; });
        console::line(QStringLiteral("正在应用新的主题和样式..."));
        // The sink holds a reference to the local lines, so it is removed before the check below
        // can leave the function.
        console::setSink({});
        QCOMPARE(lines, QStringList{QStringLiteral("正在应用新的主题和样式...")});
    }

    void privateFileIsOwnerOnlyAndReplacedWhole()
    {
        QTemporaryDir dir;
        // Neither a nor b exists yet, so the writer has to create both folders.
        const QString path = dir.filePath(QStringLiteral("a/b/settings.json"));
        QString error;
        QVERIFY(platform::writePrivateFile(path, "first", &error));
        QVERIFY(platform::writePrivateFile(path, "second", &error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("second"));
        // In QFile's flags 0x0077 covers the group and other bits; the result must be empty.
        QCOMPARE(QFileInfo(path).permissions() & 0x0077, QFile::Permissions());
        const auto folderPerms = QFileInfo(dir.filePath(QStringLiteral("a"))).permissions();
        QCOMPARE(folderPerms & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }

    void writeIntoAFolderFailsAndKeepsNothingHalfWritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("taken"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken")));
        QString error;
        // A folder already has this name, so the write must fail, give a reason and leave the
        // folder in place.
        QVERIFY(!platform::writePrivateFile(path, "x", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QFileInfo(path).isDir());
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "test_platform.moc"
