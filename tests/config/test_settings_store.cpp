/*
 * Exercises the settings store from start to restart against real files in a temporary program
 * folder. A load or write test puts bytes in config/configsetting.json, calls startStore(),
 * changes items through set(), then compares the items with the rewritten file, its .bak, its
 * permissions and the console lines. Calling resetSettingsStoreForTests() and then startStore()
 * again plays a program restart. The program folder, secret protector and system theme reader have
 * to be in place before startStore(), so init() sets them for every row. Tests of the built
 * programs copy them into the same folder, so that test and program work on one configuration
 * file.
 */
#include "config.h"
#include "secret_protector.h"

#include "kit/config_item.h"
#include "kit/config_manager.h"
#include "platform/console.h"
#include "platform/program_folder.h"

#include "common/file_fixture.h"
#include "common/pipe_feeder.h"
#include "common/small_tmpfs.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>


#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Seals as "test1:" + base64 so written files are byte-for-byte predictable.
class TestProtector final : public SecretProtector
{
public:
    // With seals false, protect() refuses while unprotect() still works, which gives a store that
    // can load its secrets but not save new ones.
    explicit TestProtector(bool seals = true) : m_seals(seals) {}

    std::optional<QString> protect(const QString &plain) override
    {
        // An empty optional means the value could not be sealed; the set() that needed it must
        // then fail instead of writing the plain text.
        if (!m_seals)
            return std::nullopt;
        // For example "p" becomes "test1:cA==", the text EXPECTED_LOCAL_FILE holds for the
        // password.
        return QStringLiteral("test1:") + QString::fromLatin1(plain.toUtf8().toBase64());
    }
    std::optional<QString> unprotect(const QString &stored) override
    {
        // Skips the six characters of "test1:", so the caller must have checked the prefix. The
        // abort option turns a character outside base64 into a failure; by default the decoder
        // would pass over it and return altered bytes.
        const auto decoded = QByteArray::fromBase64Encoding(stored.mid(6).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        // An exclamation mark is no base64 character, so a test can put one in a stored value to
        // have it count as tampered.
        if (!decoded || stored.contains(QLatin1Char('!')))
            return std::nullopt;
        return QString::fromUtf8(*decoded);
    }
    // Goes by the prefix alone: "pw" counts as a plain value, while "test1:!tampered" counts as
    // sealed even though it cannot be opened.
    bool isProtected(const QString &stored) const override
    {
        return stored.startsWith(QLatin1String("test1:"));
    }

private:
    bool m_seals;
};

// Nested arrays, depth levels deep.
QByteArray nested(int depth)
{
    // nested(2) gives "[[]]". Two enclosing objects in the callers add two more levels to the
    // depth asked for.
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// The key file of the real protector. The path depends on HOME and on Qt's test mode, so it is
// right only after initTestCase() has set both.
QString realKeyFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Halvane/secret.key"));
}

// A rename keeps the inode and a copy gets a new one, so equal numbers before and after show that
// a file was moved. Gives 0 when the path cannot be read, which no existing file is expected to
// have.
ino_t inodeOf(const QString &path)
{
    struct stat status{};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// Copies an executable into a folder of its own, so its program folder is that folder.
QString copyProgram(const QString &source, const QString &folder)
{
    const QString target = QDir(folder).filePath(QFileInfo(source).fileName());
    QFile::copy(source, target);
    // Sets the mode outright, so that the copy can be run by its owner whatever mode the source
    // had.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return target;
}

// Other fixtures are spliced from this text: mid(1) drops the opening brace to put a group in
// front, and "}}" occurs once, at the end, where a group can be added. Keep both properties when
// editing it.
const char GOOD_LOGIN[] = R"({"APISettings": {"BaiduAppId": "id-1", "BaiduAppKey": "key-1"},
"Login": {"RememberMe": true, "Username": "alice", "Password": "pw"}})";

// Takes the place of the final "}}" of GOOD_LOGIN: it closes Login, then adds a group whose theme
// name is not a known one.
const char THEME_BLUE_LAST_TAIL[] = R"(}, "HalvaneKit": {"ThemeMode": "Blue"}})";

// Ends in a comma, to be followed by GOOD_LOGIN without its opening brace.
const char THEME_BLUE_FIRST_HEAD[] = R"({"HalvaneKit": {"ThemeMode": "Blue"},)";

const char KIT_DARK[] = R"({"HalvaneKit": {"ThemeMode": "Dark", "ThemeColor": "#ff112233"}})";

const char REMEMBER_YES[] = R"({"Login": {"RememberMe": "yes"}})";

const char REMEMBER_0[] = R"({"Login": {"RememberMe": 0}})";

const char REMEMBER_1[] = R"({"Login": {"RememberMe": 1}})";

// One group name in the wrong case, and one wrong-case key inside a correctly named group, so both
// levels of the lookup are tried.
const char WRONG_CASE_KEYS[] = R"({"login": {"Username": "x"}, "Login": {"username": "y"}})";

const char GROUP_NOT_OBJECT[] = R"({"Login": 5, "APISettings": {"BaiduAppId": "id"}})";

const char TAMPERED_PASSWORD[] = R"({"Login": {"Password": "test1:!tampered", "Username": "u"}})";

// The comparison is byte for byte: four-space indent, no newline at the end, and keys in an order
// that is not alphabetical. Unset text items are written as empty strings, and the secrets "k" and
// "p" appear sealed as "aw==" and "cA==".
const char EXPECTED_LOCAL_FILE[] = R"({
    "APISettings": {
        "BaiduAppId": "2024",
        "BaiduAppKey": "test1:aw=="
    },
    "Login": {
        "RememberMe": true,
        "Password": "test1:cA==",
        "Username": "用户",
        "AcceptedUsername": "",
        "AcceptedPasswordHash": ""
    },
    "HalvaneKit": {
        "ThemeColor": "#ff009faa",
        "ThemeMode": "Light"
    }
})";

// Here the theme colour has no alpha part, unlike the one in the HalvaneKit group of the other
// file.
const char EXPECTED_APPEARANCE_FILE[] = R"({
    "Personalization": {
        "ColorOption": "默认颜色",
        "EnableAcrylicBackground": true,
        "Language": "Auto",
        "ThemeColor": "#ff0000",
        "Theme": "Dark"
    }
})";

// The load stops at the unknown theme "Blue", so the APISettings group after it is not taken in.
// "Extra" is an unknown key that tells the old file from a rewritten one.
const char PARTIAL_FILE[] = R"({"Login": {"Username": "u", "Extra": 1}, "HalvaneKit": {"ThemeMode": "Blue"}, "APISettings": {"BaiduAppId": "lost"}})";

const char LIGHT_IN_FILE[] = R"("ThemeMode": "Light")";

// The stored text is no argon2id hash, though the user name beside it is filled in.
const char MALFORMED_HASH[] = R"({"Login": {"AcceptedUsername": "alice", "AcceptedPasswordHash": "plain"}})";

} // namespace

class TestSettingsStore : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home; // the key file lives under it, apart from other tests' runs
    // Emptied and made anew by init() at the same path, so nothing one test writes here reaches
    // the next.
    QTemporaryDir m_program;
    // Lines the code sent to the console sink since init() or since the test last cleared it.
    QStringList m_console;

    QString configFile() const { return m_program.filePath(QStringLiteral("config/configsetting.json")); }

    // Reports the store's own error text on failure. QVERIFY2 returns from this helper alone, so
    // the calling test still runs on after a failed start.
    void startStore()
    {
        QString error;
        QVERIFY2(createSettingsStore(&error), qPrintable(error));
    }

private slots:
    void initTestCase()
    {
        // Comes before any path is asked for, and is inherited by the programs the tests start.
        // Qt's test mode below acts on this process only.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QStandardPaths::setTestModeEnabled(true);
        console::setSink([this](const QString &l) { m_console << l; });
    }

    void init()
    {
        // Clears away leftovers such as a .bak, a pipe or a file named config, each of which would
        // change what the next start finds.
        QDir(m_program.path()).removeRecursively();
        QDir().mkpath(m_program.path());
        platform::setProgramFolderForTests(m_program.path());
        setSecretProtector(std::make_unique<TestProtector>());
        // Reports the system theme as unknown, so that results do not depend on the desktop the
        // tests run on. It also drops a reader left by an earlier test that refers to that test's
        // local variables.
        kit::setSystemThemeReader([] { return std::optional<bool>(); });
        m_console.clear();
    }

    void cleanup()
    {
        // The store goes first, while the protector and the folder it was started with are still
        // in place.
        resetSettingsStoreForTests();
        setSecretProtector(nullptr);
        platform::setProgramFolderForTests({});
    }

    // Checks the defaults with no file present. A start makes the folder but writes no file; the
    // file appears with the first set().
    void firstStartCreatesFolderButNoFile()
    {
        startStore();
        QVERIFY(QFileInfo(m_program.filePath(QStringLiteral("config"))).isDir());
        QVERIFY(!QFile::exists(configFile()));
        QCOMPARE(cfg().themeMode->value().value<kit::Theme>(), kit::Theme::DARK);
        QCOMPARE(cfg().enableAcrylicBackground->value(), QVariant(true));
        QCOMPARE(cfg().language->value().value<Language>(), Language::AUTO);
        QCOMPARE(cfg().colorOption->value().value<ColorOption>(), ColorOption::DEFAULT);
        // An invalid variant means that no theme colour has been chosen.
        QVERIFY(!cfg().themeColor->value().isValid());
        QCOMPARE(local_secrets_cfg().rememberMe->value(), QVariant(false));
    }

    // Each row gives the file's bytes and the values expected after the start. Empty texts, false
    // and "Light" are the defaults, so a row expecting just these says that nothing was taken from
    // the file.
    void load_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("appId");
        QTest::addColumn<bool>("rememberMe");
        QTest::addColumn<QString>("kitTheme");

        const QByteArray good(GOOD_LOGIN);
        QTest::newRow("empty") << QByteArray() << "" << "" << false << "Light";
        QTest::newRow("array top level") << QByteArray("[1, 2]") << "" << "" << false << "Light";
        // The cut falls after the complete APISettings group, yet "id-1" is not loaded: a file
        // that does not parse as a whole gives no values at all.
        QTest::newRow("truncated") << good.left(good.size() / 2) << "" << "" << false << "Light";
        // The text after the mark is valid, so the mark alone makes the file count as malformed.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + good << "" << "" << false << "Light";
        // The bytes ff and fe never occur in UTF-8. The whole file is refused, instead of the name
        // being loaded with replacement characters.
        QTest::newRow("invalid UTF-8")
            << QByteArray("{\"Login\": {\"Username\": \"a\xff\xfe\"}}") << "" << "" << false << "Light";
        QTest::newRow("complete") << good << "alice" << "id-1" << true << "Light";
        // Values are applied in file order, so the groups before the bad theme are kept.
        QTest::newRow("bad theme after the groups")
            << QByteArray(GOOD_LOGIN).replace("}}", THEME_BLUE_LAST_TAIL)
            << "alice" << "id-1" << true << "Light";
        // The same bad theme placed first stops the load before the login is reached. The two rows
        // together fix that the order in the file matters, so a parser that sorts keys would break
        // them.
        QTest::newRow("bad theme first")
            << QByteArray(THEME_BLUE_FIRST_HEAD) + good.mid(1)
            << "" << "" << false << "Light";
        QTest::newRow("kit theme read")
            << QByteArray(KIT_DARK)
            << "" << "" << false << "Dark";
        // A value that is not a boolean is judged by whether it is empty or zero: "yes" and 1
        // count as true, 0 as false.
        QTest::newRow("RememberMe yes")
            << QByteArray(REMEMBER_YES) << "" << "" << true << "Light";
        QTest::newRow("RememberMe 0")
            << QByteArray(REMEMBER_0) << "" << "" << false << "Light";
        QTest::newRow("RememberMe 1")
            << QByteArray(REMEMBER_1) << "" << "" << true << "Light";
        QTest::newRow("keys match case exactly")
            << QByteArray(WRONG_CASE_KEYS)
            << "" << "" << false << "Light";
        // Unlike an unknown theme, a group of the wrong type does not end the load: the
        // APISettings group after it is still read.
        QTest::newRow("group not an object is passed over")
            << QByteArray(GROUP_NOT_OBJECT)
            << "" << "id" << false << "Light";
        // Eight arrays inside two objects make ten levels, which is within the limit of 16.
        QTest::newRow("unknown key nested a little is passed over")
            << QByteArray("{\"X\": {\"y\": " + nested(8) + "}, ") + good.mid(1)
            << "alice" << "id-1" << true << "Light";
        // A recursive parser without a depth limit could run out of stack here. With the limit,
        // the file is refused like any other malformed one.
        QTest::newRow("unknown key nested 50 000 deep is malformed")
            << QByteArray("{\"X\": {\"y\": " + nested(50000) + "}, ") + good.mid(1)
            << "" << "" << false << "Light";
        // Trailing spaces are allowed in JSON, so the size is the one reason to refuse this file.
        QTest::newRow("larger than 1 MiB is unreadable")
            << good + QByteArray(1024 * 1024, ' ') << "" << "" << false << "Light";
    }

    void load()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, username);
        QFETCH(QString, appId);
        QFETCH(bool, rememberMe);
        QFETCH(QString, kitTheme);
        // The file has to exist before the start, since that is when it is read.
        writeBytes(configFile(), file);

        startStore();
        LocalSecrets &local = local_secrets_cfg();
        QCOMPARE(local.savedUsername->value().toString(), username);
        QCOMPARE(local.baiduAppId->value().toString(), appId);
        QCOMPARE(local.rememberMe->value(), QVariant(rememberMe));
        QCOMPARE(kit::themeName(local.themeModeItem()->value().value<kit::Theme>()), kitTheme);
        // The loaded theme must reach the kit's global configuration as well as the item.
        QCOMPARE(kit::themeName(kit::qconfig().theme()), kitTheme);
        QCOMPARE(readBytes(configFile()), file); // loading never rewrites
    }

    // Plain secrets are accepted on load, and the next write seals them, even when that write was
    // caused by another item.
    void protectedValuesReadPlainAndWriteSealed()
    {
        writeBytes(configFile(), GOOD_LOGIN); // plain values, as an earlier version wrote them
        startStore();
        LocalSecrets &local = local_secrets_cfg();
        QCOMPARE(local.savedPassword->value().toString(), QStringLiteral("pw"));
        QCOMPARE(local.baiduAppKey->value().toString(), QStringLiteral("key-1"));

        // Changing the user name rewrites the whole file, and with it the password and the key
        // that nobody touched.
        QVERIFY(local.set(local.savedUsername, QStringLiteral("bob")));
        const QByteArray written = readBytes(configFile());
        QVERIFY(!written.contains("\"pw\""));
        QVERIFY(!written.contains("key-1"));
        // For "pw" the sealed text is "test1:cHc=".
        QVERIFY(written.contains("test1:" + QByteArray("pw").toBase64()));

        // Starting again from the rewritten file shows that the sealed form reads back to the same
        // plain values.
        resetSettingsStoreForTests();
        startStore();
        QCOMPARE(local_secrets_cfg().savedPassword->value().toString(), QStringLiteral("pw"));
        QCOMPARE(local_secrets_cfg().baiduAppKey->value().toString(), QStringLiteral("key-1"));
    }

    void unreadableSecretIsKeptUntilReplaced()
    {
        writeBytes(configFile(), TAMPERED_PASSWORD);
        startStore();
        LocalSecrets &local = local_secrets_cfg();
        // A secret that cannot be opened reads as unset; the start itself goes on.
        QCOMPARE(local.savedPassword->value().toString(), QString());
        QCOMPARE(m_console.size(), 1);
        // The console line may name the item, but must not repeat the stored text.
        QVERIFY(!m_console.first().contains(QLatin1String("tampered")));

        // Saving another item carries the unreadable text over unchanged. Writing the empty value
        // in memory instead would destroy a secret that might be readable again later.
        QVERIFY(local.set(local.savedUsername, QStringLiteral("v")));
        QVERIFY(readBytes(configFile()).contains("test1:!tampered"));
        QVERIFY(local.set(local.savedPassword, QStringLiteral("new")));
        QVERIFY(!readBytes(configFile()).contains("tampered"));
    }

    void realProtectorSealsForTheUser()
    {
        // A null protector makes the store use the real one, which keeps its key in a file.
        setSecretProtector(nullptr);
        startStore();
        LocalSecrets &local = local_secrets_cfg();
        // Characters outside ASCII also check that the text survives its conversion to bytes and
        // back.
        QVERIFY(local.set(local.baiduAppKey, QStringLiteral("秘密-key")));
        const QByteArray written = readBytes(configFile());
        QVERIFY(written.contains("\"sbox1:"));
        QVERIFY(!written.contains("秘密"));
        const QString keyFile = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                                    .filePath(QStringLiteral("Halvane/secret.key"));
        QCOMPARE(QFileInfo(keyFile).size(), 32);
        // In Qt's permission bits, 0x0077 covers group and others, so an empty result means that
        // the owner alone has access.
        QCOMPARE(QFileInfo(keyFile).permissions() & 0x0077, QFile::Permissions());

        resetSettingsStoreForTests();
        startStore();
        QCOMPARE(local_secrets_cfg().baiduAppKey->value().toString(), QStringLiteral("秘密-key"));
    }

    // A key file that is not a regular file of the key's size counts as no key: the sealed
    // value reads as unset and the start neither waits on it nor reads without end. It is
    // not replaced by a new key either, so the good key, once back, reads the value again.
    void keyFileThatIsNoKey_data()
    {
        // The pipe would block a plain open, /dev/zero never ends, the long file differs from a
        // key by one byte, and a folder cannot be read as a file.
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("one byte too long") << "long";
        QTest::newRow("folder") << "folder";
    }
    void keyFileThatIsNoKey()
    {
        QFETCH(QString, kind);
        setSecretProtector(nullptr);
        startStore();
        QVERIFY(local_secrets_cfg().set(local_secrets_cfg().baiduAppKey, QStringLiteral("秘密-key")));
        // Kept to be put back at the end. The 32 bytes checked next are the size a file must have
        // to count as a key.
        const QByteArray goodKey = readBytes(realKeyFile());
        QCOMPARE(goodKey.size(), 32);
        // The configuration with the value sealed under the good key, to compare with after the
        // failed set().
        const QByteArray sealed = readBytes(configFile());
        resetSettingsStoreForTests();
        setSecretProtector(nullptr); // forgets the key it holds

        const QString key = realKeyFile();
        QVERIFY(QFile::remove(key));
        std::optional<PipeFeeder> feeder;
        if (kind == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(key).constData(), 0600), 0);
            // The feeder offers the good key. If the pipe were read, the secret would open and the
            // check for an empty value would fail, instead of the test hanging.
            feeder.emplace(QFile::encodeName(key), goodKey);
        } else if (kind == QLatin1String("zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), key));
        } else if (kind == QLatin1String("long")) {
            // 33 bytes: a reader that took the first 32 without checking the size would accept it.
            writeBytes(key, goodKey + 'x');
        } else {
            QVERIFY(QDir().mkdir(key));
        }
        // The feeder is joined first, so that it is not using the pipe as it goes. rmdir() deals
        // with the folder and remove() with the pipe, link or file; the call that does not fit
        // simply fails. Removing the link leaves /dev/zero alone.
        const auto removeHostileKey = [&] {
            feeder.reset();
            QDir().rmdir(key);
            QFile::remove(key);
        };
        // A failed check returns from the test at once. The key file lies under m_home, which
        // init() does not clear, so without this guard it would spoil later tests.
        auto removeOnFailure = qScopeGuard(removeHostileKey);

        startStore();
        // The start is over, so the feeder ends here and cannot serve the later set() that may
        // look for the key again.
        if (feeder)
            feeder->stop();
        LocalSecrets &local = local_secrets_cfg();
        QCOMPARE(local.baiduAppKey->value().toString(), QString());
        // The console names the item by group and key, so the user can tell which value was lost.
        QVERIFY(m_console.join(QLatin1Char('\n')).contains(QLatin1String("APISettings.BaiduAppKey")));

        // A new value cannot be sealed: the file keeps the sealed text, the key file stays.
        const QFileInfo before(key);
        QVERIFY(!local.set(local.baiduAppKey, QStringLiteral("new")));
        // Compares 60 bytes from the "sbox1:" mark on, since what surrounds them in the file may
        // differ.
        QVERIFY(readBytes(configFile()).contains(sealed.mid(sealed.indexOf("sbox1:"), 60)));
        // A new QFileInfo, because one that has already been asked keeps its cached answers.
        const QFileInfo after(key);
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.isDir(), before.isDir());
        QCOMPARE(after.isFile(), before.isFile());
        QCOMPARE(after.size(), before.size());

        // Has to run before the good key is written, as otherwise the bytes would go into the pipe
        // or through the link. The guard is then dismissed, or it would delete the restored key on
        // leaving.
        removeHostileKey();
        removeOnFailure.dismiss();
        writeBytes(key, goodKey);
        resetSettingsStoreForTests();
        // Makes the protector read the key file afresh, so the value opens with the restored key.
        setSecretProtector(nullptr);
        startStore();
        QCOMPARE(local_secrets_cfg().baiduAppKey->value().toString(), QStringLiteral("秘密-key"));
    }

    void writtenFilesAreExact()
    {
        startStore();
        LocalSecrets &local = local_secrets_cfg();
        QVERIFY(local.set(local.baiduAppId, QStringLiteral("2024")));
        QVERIFY(local.set(local.baiduAppKey, QStringLiteral("k")));
        QVERIFY(local.set(local.rememberMe, true));
        QVERIFY(local.set(local.savedUsername, QStringLiteral("用户")));
        QVERIFY(local.set(local.savedPassword, QStringLiteral("p")));
        // Each set() above rewrote the whole file; this compares the state after the last one.
        QCOMPARE(readBytes(configFile()), QByteArray(EXPECTED_LOCAL_FILE));
        QCOMPARE(QFileInfo(configFile()).permissions() & 0x0077, QFile::Permissions());

        QTemporaryDir work;
        const QString before = QDir::currentPath();
        // The appearance settings go to config/config.json under the current directory, not under
        // the program folder, so the test moves to a folder of its own for the write.
        QDir::setCurrent(work.path());
        // The result is kept and checked only after the directory is restored, since a failing
        // check returns at once and would leave later tests in the wrong directory.
        const bool written = cfg().set(cfg().themeColor, QColor(255, 0, 0));
        QDir::setCurrent(before);
        QVERIFY(written);
        QCOMPARE(readBytes(work.filePath(QStringLiteral("config/config.json"))), QByteArray(EXPECTED_APPEARANCE_FILE));
        // The two configurations keep to their own files.
        QVERIFY(!readBytes(configFile()).contains("Personalization"));
    }

    // A file that is not wholly read is moved to the .bak at the first write, not copied:
    // setting aside a file of any size costs nothing.
    void setAsideFileIsMovedToTheBackup_data()
    {
        // Each row is a file that the start does not read whole, for a different reason: a bad
        // value, its size or its depth.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qint64>("sparseSize"); // 0: the file is its bytes

        QTest::newRow("partial load") << QByteArray(PARTIAL_FILE) << qint64(0);
        QTest::newRow("valid but over 1 MiB") << QByteArray(GOOD_LOGIN) + QByteArray(1024 * 1024, ' ') << qint64(0);
        // Twenty arrays inside two objects make 22 levels, over the limit of 16.
        QTest::newRow("nested deeper than 16")
            << QByteArray("{\"X\": {\"y\": " + nested(20) + "}, ") + QByteArray(GOOD_LOGIN).mid(1) << qint64(0);
        // The size is a hole that takes no disk space, but copying the file would mean reading 1
        // GiB.
        QTest::newRow("sparse 1 GiB") << QByteArray(GOOD_LOGIN) << qint64(1) * 1024 * 1024 * 1024;
    }
    void setAsideFileIsMovedToTheBackup()
    {
        QFETCH(QByteArray, file);
        QFETCH(qint64, sparseSize);
        writeBytes(configFile(), file);
        if (sparseSize)
            QVERIFY(QFile::resize(configFile(), sparseSize));
        // In Qt's bits 0x6644 is mode 0644, readable by group and others. The .bak is later
        // expected to have lost those rights.
        QVERIFY(QFile::setPermissions(configFile(), QFile::Permissions(0x6644))); // an earlier version's mode
        const ino_t inode = inodeOf(configFile());
        startStore();

        // The start alone moves nothing; this first write sets the old file aside.
        QVERIFY(local_secrets_cfg().set(local_secrets_cfg().rememberMe, true));
        const QString backup = configFile() + QStringLiteral(".bak");
        // The same inode shows a rename. Equal contents alone would also fit a copy.
        QCOMPARE(inodeOf(backup), inode);
        QCOMPARE(QFileInfo(backup).size(), sparseSize ? sparseSize : file.size());
        // The sparse file is compared by size only, as reading it would take 1 GiB of memory.
        if (!sparseSize)
            QCOMPARE(readBytes(backup), file);
        QCOMPARE(QFileInfo(backup).permissions() & 0x0077, QFile::Permissions());
        const QByteArray written = readBytes(configFile());
        QVERIFY(written.contains("\"RememberMe\": true"));
        // The new file is written from the items in memory, so an unknown key lives on in the .bak
        // alone.
        QVERIFY(!written.contains("Extra"));

        // Only the first overwrite sets the file aside.
        QVERIFY(local_secrets_cfg().set(local_secrets_cfg().rememberMe, false));
        // Were the file set aside again, the .bak would now be the rewritten file and the user's
        // original would be lost.
        QCOMPARE(inodeOf(backup), inode);
    }

    // A write that fails on a full disk leaves the file as it was (not emptied, not moved)
    // and says why; the next write that succeeds sets it aside.
    void failedWriteLeavesTheFileWhereItWas()
    {
        // Mounted before the file is written, because a mount hides what the folder held. It is
        // taken away again when the test returns.
        SmallTmpfs disk(m_program.filePath(QStringLiteral("config")));
        if (!disk.isMounted())
            QSKIP("a small tmpfs cannot be mounted here (needs root): no full disk to write to");
        const QByteArray old = PARTIAL_FILE;
        writeBytes(configFile(), old);
        startStore();
        // The spies watch from after the start, so they count what the writes below report.
        QSignalSpy failed(&local_secrets_cfg(), &kit::ConfigBase::saveFailed);
        QSignalSpy saved(&local_secrets_cfg(), &kit::ConfigBase::saved);
        // Filled only once the old file is in place, so that the failure comes from the write
        // under test.
        disk.fill();

        QVERIFY(!local_secrets_cfg().set(local_secrets_cfg().rememberMe, true));
        // For the old bytes to survive a full disk, the new content must be written elsewhere
        // before the old file is moved or replaced.
        QCOMPARE(readBytes(configFile()), old);
        QVERIFY(!QFile::exists(configFile() + QStringLiteral(".bak")));
        QCOMPARE(failed.size(), 1);
        const QString message = failed.first().first().toString();
        // The message has to name both the file and the system's reason, here that no space is
        // left.
        QVERIFY2(message.contains(configFile()) && message.contains(qt_error_string(ENOSPC)), qPrintable(message));
        QCOMPARE(saved.size(), 0);

        disk.makeRoom();
        QVERIFY(local_secrets_cfg().set(local_secrets_cfg().savedUsername, QStringLiteral("v")));
        QCOMPARE(readBytes(configFile() + QStringLiteral(".bak")), old);
        // The failed set() kept its value in memory, so this later write of another item saves it
        // too.
        QVERIFY(readBytes(configFile()).contains("\"RememberMe\": true"));
        QCOMPARE(saved.size(), 1);
    }

    // A file that is set aside is named on standard error at start, with where it goes.
    // Its login counts as unset, so the set-login tool's check still asks for one.
    void setAsideFileIsNamedAtStart_data()
    {
        // "named" says whether standard error must mention the file, and "loginRead" whether the
        // tool's check must find the login. The row for the main program does not use "loginRead".
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("named");
        QTest::addColumn<bool>("loginRead");
        QTest::newRow("valid but over 1 MiB") << SET_LOGIN_EXE << "pad" << true << false;
        QTest::newRow("nested deeper than 16") << SET_LOGIN_EXE << "nest" << true << false;
        // The store writes HalvaneKit last, so the login is already loaded when the bad theme ends
        // the load: the file is set aside, yet the check succeeds.
        QTest::newRow("partial load after the login") << SET_LOGIN_EXE << "bad theme" << true << true;
        QTest::newRow("read whole") << SET_LOGIN_EXE << "" << false << true;
        QTest::newRow("the program, over 1 MiB") << HALVANE_EXE << "pad" << true << false;
    }
    void setAsideFileIsNamedAtStart()
    {
        QFETCH(QString, program);
        QFETCH(QString, change);
        QFETCH(bool, named);
        QFETCH(bool, loginRead);
        startStore();
        QVERIFY(local_secrets_cfg().setLogin(QStringLiteral("alice"), QStringLiteral("pw")));
        // The login is saved through the store to get a real file, then the store is closed before
        // that file is altered and handed to another process.
        resetSettingsStoreForTests();
        QByteArray file = readBytes(configFile());
        // Newlines after the JSON keep it valid, so only the size is wrong.
        if (change == QLatin1String("pad"))
            file += QByteArray(1024 * 1024, '\n');
        else if (change == QLatin1String("nest"))
            file = "{\"X\": {\"y\": " + nested(20) + "}, " + file.mid(1);
        else if (change == QLatin1String("bad theme"))
            file.replace(LIGHT_IN_FILE, R"("ThemeMode": "Blue")");
        writeBytes(configFile(), file);

        // The program looks for its configuration beside itself, so the copy finds the file
        // prepared here.
        const QString exe = copyProgram(program, m_program.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the main program open its window on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const bool tool = program == QLatin1String(SET_LOGIN_EXE);
        QProcess p;
        p.setProcessEnvironment(env);
        // waitForReadyRead() watches the current read channel, which is standard output unless
        // changed; the loop below waits for standard error.
        p.setReadChannel(QProcess::StandardError);
        p.start(exe, tool ? QStringList{QStringLiteral("--check")} : QStringList());
        QVERIFY(p.waitForStarted());
        QString error;
        if (!tool) {
            // The window stays: read standard error until the line comes, then end it.
            QDeadlineTimer deadline(20000);
            // One deadline of 20 seconds covers the whole loop, as each wait gets just the time
            // that remains. If the line never comes, the loop ends and the count of lines below
            // fails.
            while (!error.contains(QLatin1String(".bak")) && p.waitForReadyRead(int(deadline.remainingTime())))
                error += QString::fromUtf8(p.readAllStandardError());
            p.kill();
            p.waitForFinished();
        } else {
            QVERIFY(p.waitForFinished(30000));
            // The check exits with 0 when a login is set and 1 when it is not.
            QCOMPARE(p.exitCode(), loginRead ? 0 : 1);
            error = QString::fromUtf8(p.readAllStandardError());
        }
        // The .bak path begins with the file's own path, so this filter catches lines that name
        // either. Exactly one line is expected, and it must name the .bak.
        const QStringList lines = error.split(QLatin1Char('\n')).filter(configFile());
        QCOMPARE(lines.size(), named ? 1 : 0);
        if (named)
            QVERIFY2(lines.first().contains(configFile() + QStringLiteral(".bak")), qPrintable(lines.first()));
        QCOMPARE(readBytes(configFile()), file); // the start writes nothing
    }

    void setNotifiesOnceThenWrites()
    {
        startStore();
        LocalSecrets &local = local_secrets_cfg();
        QSignalSpy changed(local.savedUsername, &kit::ConfigItem::valueChanged);
        // Starts as true, so the check below also fails if the listener is never called.
        bool fileHadValueInListener = true;
        connect(local.savedUsername, &kit::ConfigItem::valueChanged, this, [&] {
            fileHadValueInListener = readBytes(configFile()).contains("carol");
        });
        QVERIFY(local.set(local.savedUsername, QStringLiteral("carol")));
        // With the file gone, a second write would show as a new file.
        QFile::remove(configFile());
        QVERIFY(local.set(local.savedUsername, QStringLiteral("carol")));
        // Setting an equal value succeeds but sends no signal.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!fileHadValueInListener);
        QVERIFY(!QFile::exists(configFile())); // the equal value wrote nothing
    }

    void nestedSetWritesInnerFirst()
    {
        startStore();
        LocalSecrets &local = local_secrets_cfg();
        QByteArray afterInner;
        connect(local.savedUsername, &kit::ConfigItem::valueChanged, this, [&] {
            // Runs inside the outer set(), after its value is in memory and before its write. The
            // inner write therefore saves both values.
            QVERIFY(local.set(local.baiduAppId, QStringLiteral("inner")));
            afterInner = readBytes(configFile());
        });
        QVERIFY(local.set(local.savedUsername, QStringLiteral("outer")));
        QVERIFY(afterInner.contains("inner"));
        QVERIFY(afterInner.contains("outer"));
        // The outer set() finishes after the inner one and must not bring back an older state: the
        // file still holds the same bytes.
        QCOMPARE(readBytes(configFile()), afterInner);
    }

    void restartRequest_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("restarts");
        // The last column is the number of restart requests expected: one for theme mode and
        // language, none for the other three.
        QTest::newRow("theme mode") << "themeMode" << QVariant::fromValue(kit::Theme::LIGHT) << 1;
        QTest::newRow("language") << "language" << QVariant::fromValue(Language::ENGLISH) << 1;
        QTest::newRow("acrylic") << "acrylic" << QVariant(false) << 0;
        QTest::newRow("colour option") << "colorOption" << QVariant::fromValue(ColorOption::CUSTOM) << 0;
        QTest::newRow("theme colour") << "themeColor" << QVariant(QColor(Qt::red)) << 0;
    }

    void restartRequest()
    {
        QFETCH(QString, item);
        QFETCH(QVariant, value);
        QFETCH(int, restarts);
        startStore();
        // The rows name items by text, and the items are looked up here once the store has been
        // started.
        const QHash<QString, kit::ConfigItem *> items{
            {"themeMode", cfg().themeMode}, {"language", cfg().language},
            {"acrylic", cfg().enableAcrylicBackground}, {"colorOption", cfg().colorOption},
            {"themeColor", cfg().themeColor}};
        // The request is expected on the local settings object, although the item changed belongs
        // to the appearance settings.
        QSignalSpy restart(&local_secrets_cfg(), &kit::ConfigBase::appRestartSig);
        // Setting cards store through the global manager, which writes configsetting.json.
        QVERIFY(kit::qconfig().set(items.value(item), value));
        QCOMPARE(restart.count(), restarts);
        QVERIFY(QFile::exists(configFile()));
        // Storing an appearance item through this manager writes configsetting.json, but without
        // the item's own group.
        QVERIFY(!readBytes(configFile()).contains("Personalization"));
    }

    void themeChangeReachesTheFileThroughTheListener()
    {
        startStore();
        // Passes a change of the appearance theme on to the kit, whose own theme is what
        // configsetting.json stores.
        connect(cfg().themeMode, &kit::ConfigItem::valueChanged, this,
                [](const QVariant &v) { kit::setTheme(v.value<kit::Theme>()); });
        // The kit's theme is Light by default, so it is first made dark; "Light" in the file can
        // then only come through the listener.
        kit::setTheme(kit::Theme::DARK);
        QVERIFY(kit::qconfig().set(cfg().themeMode, QVariant::fromValue(kit::Theme::LIGHT)));
        // Listeners run before the write, so the theme they set is already part of this file.
        QVERIFY(readBytes(configFile()).contains(LIGHT_IN_FILE));
        QCOMPARE(kit::qconfig().theme(), kit::Theme::LIGHT);
    }

    void followSystemResolvesOnce()
    {
        startStore();
        bool systemDark = true;
        kit::setSystemThemeReader([&] { return std::optional<bool>(systemDark); });
        kit::setTheme(kit::Theme::AUTO);
        QVERIFY(kit::isDarkTheme());
        // The system changes while the mode stays automatic; the theme resolved earlier is kept.
        systemDark = false;
        kit::setTheme(kit::Theme::AUTO); // same mode: not read again
        QVERIFY(kit::isDarkTheme());
        kit::setSystemThemeReader([] { return std::optional<bool>(); });
        // Leaving the automatic mode and returning to it makes the theme be read again, now from a
        // reader that knows nothing.
        kit::setTheme(kit::Theme::LIGHT);
        kit::setTheme(kit::Theme::AUTO); // unknown system setting: light
        QVERIFY(!kit::isDarkTheme());
    }

    void languageSerializer_data()
    {
        QTest::addColumn<QVariant>("member");
        QTest::addColumn<QString>("stored");
        QTest::newRow("auto") << QVariant::fromValue(Language::AUTO) << "Auto";
        QTest::newRow("chinese") << QVariant::fromValue(Language::CHINESE_SIMPLIFIED) << "zh_CN";
        // The name comes from QLocale instead of being spelled out, so the row follows whatever Qt
        // calls its default English locale.
        QTest::newRow("english") << QVariant::fromValue(Language::ENGLISH) << QLocale(QLocale::English).name();
    }
    void languageSerializer()
    {
        QFETCH(QVariant, member);
        QFETCH(QString, stored);
        const LanguageSerializer s;
        QCOMPARE(s.serialize(member).toString(), stored);
        // A rejected text turns into an invalid variant here, which differs from each of the
        // expected members.
        QCOMPARE(s.deserialize(stored).value_or(QVariant()), member);
    }

    void languageSerializerRejects()
    {
        const LanguageSerializer s;
        QVERIFY(!s.deserialize(QJsonValue(3)).has_value());
        // The system's own locale name may be accepted, so the check makes sense only where that
        // name is not de_DE.
        if (QLocale::system().name() != QLatin1String("de_DE"))
            QVERIFY(!s.deserialize(QStringLiteral("de_DE")).has_value());
    }

    void colorSerializer_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("none") << QVariant() << "";
        QTest::newRow("red") << QVariant(QColor(255, 0, 0)) << "#ff0000";
        // QColor(1, 2, 3, 4) has alpha 4, but the stored text is "#010203": colours lose their
        // transparency when saved.
        QTest::newRow("alpha dropped") << QVariant(QColor(1, 2, 3, 4)) << "#010203";
    }
    void colorSerializer()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, stored);
        const ColorSerializer s;
        QCOMPARE(s.serialize(value).toString(), stored);
        // The fallback 42 is a valid variant, so a rejected empty text is not mistaken for one
        // accepted as "no colour".
        const QVariant back = s.deserialize(stored).value_or(QVariant(42));
        // name() gives "#rrggbb" without alpha, so the row whose alpha is dropped still compares
        // equal.
        if (value.isValid())
            QCOMPARE(back.value<QColor>().name(), value.value<QColor>().name());
        else
            QVERIFY(!back.isValid());
    }

    void colorSerializerKeepsInvalidNames()
    {
        const ColorSerializer s;
        const QVariant v = s.deserialize(QStringLiteral("no colour")).value_or(QVariant());
        // An unknown colour name is accepted as a variant that holds an invalid colour, which is
        // not the same as a variant that holds nothing.
        QCOMPARE(v.typeId(), int(QMetaType::QColor));
        QVERIFY(!v.value<QColor>().isValid());
        // Null is accepted as "no colour". Were it rejected, the fallback 1 would be valid and
        // fail the check.
        QVERIFY(!s.deserialize(QJsonValue::Null).value_or(QVariant(1)).isValid());
    }

    void fifoIsNotRead()
    {
        const QByteArray path = QFile::encodeName(configFile());
        QDir().mkpath(QFileInfo(configFile()).absolutePath());
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        // Offers a complete login, so reading the pipe would show up as the user name "alice"
        // instead of as a hang.
        PipeFeeder feeder(path, GOOD_LOGIN);
        startStore();
        // Ended before the write below, so the feeder does not meet the regular file that replaces
        // the pipe.
        feeder.stop();
        QCOMPARE(local_secrets_cfg().savedUsername->value().toString(), QString());

        // A write replaces the pipe; nothing tries to copy from it.
        QVERIFY(local_secrets_cfg().set(local_secrets_cfg().rememberMe, true));
        QVERIFY(QFileInfo(configFile()).isFile());
        QVERIFY(!QFile::exists(configFile() + QStringLiteral(".bak")));
    }

    void kitColourThatNamesNoColourBecomesTheDefault_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("colour");
        QTest::newRow("number") << QByteArray("5") << "#ff009faa";
        QTest::newRow("null") << QByteArray("null") << "#ff009faa";
        QTest::newRow("array") << QByteArray("[1]") << "#ff009faa";
        QTest::newRow("no colour name") << QByteArray("\"mauve-ish\"") << "#ff009faa";
        // The alpha part 80 is kept here, unlike in the appearance settings.
        QTest::newRow("a colour") << QByteArray("\"#80112233\"") << "#80112233";
    }
    void kitColourThatNamesNoColourBecomesTheDefault()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, colour);
        // The colour stands before the login on purpose: "alice" is loaded only if a bad colour,
        // unlike a bad theme mode, lets the load go on.
        writeBytes(configFile(), "{\"HalvaneKit\": {\"ThemeColor\": " + stored + "}, "
                                     + QByteArray(GOOD_LOGIN).mid(1));
        startStore();
        LocalSecrets &local = local_secrets_cfg();
        QCOMPARE(local.themeColorItem()->value().value<QColor>().name(QColor::HexArgb), colour);
        QCOMPARE(local.savedUsername->value().toString(), QStringLiteral("alice")); // the load went on
    }

    // The remembered password cannot be sealed: the set fails and the file keeps what it held.
    void sealingFailureFailsTheSet_data()
    {
        QTest::addColumn<bool>("realProtector");
        QTest::newRow("protector refuses") << false;
        QTest::newRow("key file of the wrong size") << true;
    }
    void sealingFailureFailsTheSet()
    {
        QFETCH(bool, realProtector);
        // "b2xk" is base64 for "old", which the test protector opens at the start.
        writeBytes(configFile(), R"({"Login": {"Password": "test1:b2xk", "Username": "u"}})");
        startStore();
        QCOMPARE(local_secrets_cfg().savedPassword->value().toString(), QStringLiteral("old"));
        // The protector is changed after the load, so the old password has been read and only the
        // sealing of the new one can fail.
        if (realProtector) {
            // Five bytes where a key has 32. The file is in place before the real protector is put
            // in, so that is what it finds.
            writeBytes(realKeyFile(), "short");
            setSecretProtector(nullptr);
        } else {
            setSecretProtector(std::make_unique<TestProtector>(false));
        }
        m_console.clear();

        LocalSecrets &local = local_secrets_cfg();
        // The result is kept so that the bad key file is removed before a failing check can
        // return; it lies under m_home and would outlast this test.
        const bool written = local.set(local.savedPassword, QStringLiteral("new-secret"));
        if (realProtector)
            QFile::remove(realKeyFile());
        QVERIFY(!written);
        const QByteArray file = readBytes(configFile());
        // The old sealed password is still there: a failed set() neither empties it nor writes the
        // new one in plain text.
        QVERIFY2(file.contains(R"("Password": "test1:b2xk")"), file.constData());
        QVERIFY(!file.contains("new-secret"));
        const QString console = m_console.join(QLatin1Char('\n'));
        // The console names the item that could not be saved, never the value.
        QVERIFY(console.contains(QLatin1String("Login.Password")));
        QVERIFY(!console.contains(QLatin1String("new-secret")));
    }

    void wideConfigFolderIsTightened()
    {
        const QString folder = m_program.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkdir(folder));
        // In Qt's bits 0x7755 is mode 0755. The start has to take the rights of group and others
        // away from a folder it did not make itself.
        QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x7755)));
        startStore();
        QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFile::Permissions());
    }

    // A stored hash whose check would cost more than the ones we write counts as unset.
    void costlyStoredHashIsUnset_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("isSet");
        QTest::newRow("as written") << "" << "" << true;
        // 262144 KiB is 256 MiB, four times the 64 MiB written by default, and 8 passes are four
        // times 2. Both still count as a login.
        QTest::newRow("four times the memory and passes") << "m=65536,t=2" << "m=262144,t=8" << true;
        QTest::newRow("1 GiB") << "m=65536" << "m=1048576" << false;
        // One pass more than the 8 accepted in the row above.
        QTest::newRow("many passes") << "t=2" << "t=9" << false;
        QTest::newRow("several lanes") << "p=1" << "p=4" << false;
        // Removing the parameters leaves the version directly followed by the rest, so the cost
        // cannot be read from the text.
        QTest::newRow("no parameters") << "$m=65536,t=2,p=1" << "" << false;
    }
    void costlyStoredHashIsUnset()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, isSet);
        startStore();
        LocalSecrets &local = local_secrets_cfg();
        QVERIFY(local.setLogin(QStringLiteral("alice"), QStringLiteral("pw")));
        QString hash = local.signInSecret->value().toString();
        // Pins the parameters the store writes. If they change, the replacements in the rows would
        // no longer match and would test nothing.
        QVERIFY(hash.contains(QLatin1String("$v=19$m=65536,t=2,p=1$")));
        if (!from.isEmpty())
            hash.replace(from, to);
        QVERIFY(local.set(local.signInSecret, hash));
        // Looks at the form and cost of the hash, not at a password: after the edit it no longer
        // belongs to "pw", so acceptsLogin() is tried just for the rows that must be refused.
        QCOMPARE(local.hasLogin(), isSet);
        if (!isSet)
            QVERIFY(!local.acceptsLogin(QStringLiteral("alice"), QStringLiteral("pw")));
    }

    void login_data()
    {
        QTest::addColumn<bool>("setLogin");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        // Without a stored login nothing is accepted, not even empty input that would equal the
        // empty stored texts.
        QTest::newRow("unset, empty") << false << "" << "" << false;
        QTest::newRow("unset, anything") << false << "admin" << "admin" << false;
        QTest::newRow("empty") << true << "" << "" << false;
        QTest::newRow("wrong case") << true << "Alice" << "s3cret!" << false;
        QTest::newRow("wrong password") << true << "alice" << "s3cret" << false;
        QTest::newRow("correct") << true << "alice" << "s3cret!" << true;
    }
    void login()
    {
        QFETCH(bool, setLogin);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        startStore();
        LocalSecrets &local = local_secrets_cfg();
        if (setLogin) {
            QVERIFY(local.setLogin(QStringLiteral("alice"), QStringLiteral("s3cret!")));
            QVERIFY(local.signInSecret->value().toString().startsWith(QLatin1String("$argon2id$")));
            // Searches without the exclamation mark, so a password written in part would be found
            // too.
            QVERIFY(!readBytes(configFile()).contains("s3cret"));
        }
        QCOMPARE(local.acceptsLogin(user, password), accepted);
    }

    void malformedHashRejectsEverything()
    {
        writeBytes(configFile(), MALFORMED_HASH);
        startStore();
        QVERIFY(!local_secrets_cfg().hasLogin());
        // Even the exact stored text is refused as a password: there is no fallback to a plain
        // comparison.
        QVERIFY(!local_secrets_cfg().acceptsLogin(QStringLiteral("alice"), QStringLiteral("plain")));
    }

    void failedStartEndsWithStatus1_data()
    {
        QTest::addColumn<bool>("configIsAFile");
        QTest::addColumn<QString>("preload");
        QTest::addColumn<QString>("says");
        // A file named config stands where the folder should be made, so the start cannot go on
        // and has to say so.
        QTest::newRow("config is a file") << true << "" << "config";
        // The library named here is loaded into the program ahead of its own, to make a step of
        // the start throw.
        QTest::newRow("a start-up step throws") << false << THROW_AT_START_UP << "a start-up step failed";
    }
    void failedStartEndsWithStatus1()
    {
        QFETCH(bool, configIsAFile);
        QFETCH(QString, preload);
        QFETCH(QString, says);
        const QString exe = copyProgram(QStringLiteral(HALVANE_EXE), m_program.path());
        if (configIsAFile)
            writeBytes(m_program.filePath(QStringLiteral("config")), "not a folder");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (!preload.isEmpty())
            env.insert(QStringLiteral("LD_PRELOAD"), preload);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(exe, {});
        QVERIFY(p.waitForFinished(20000));
        // A normal exit means that the failure was caught and reported; an exception that nobody
        // catches would abort the process instead.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(says));
    }

    void setLoginToolWritesTheLoginBesideItself()
    {
        const QString tool = copyProgram(QStringLiteral(SET_LOGIN_EXE), m_program.path());
        // Runs the tool with the given standard input and gives its exit code, or -1 if it does
        // not finish within 30 seconds, a value none of the checks expects.
        auto run = [&](const QStringList &args, const QByteArray &input) {
            QProcess p;
            p.start(tool, args);
            p.write(input);
            // Gives the tool the end of its input, so a read past the last line returns instead of
            // waiting.
            p.closeWriteChannel();
            if (!p.waitForFinished(30000))
                return -1;
            return p.exitCode();
        };
        QCOMPARE(run({QStringLiteral("--check")}, {}), 1);
        // User name and password are read one per line when the input is not a terminal.
        QCOMPARE(run({}, "alice\nopen sesame\n"), 0);
        QCOMPARE(run({QStringLiteral("--check")}, {}), 0);
        QVERIFY(!readBytes(configFile()).contains("sesame"));

        startStore();
        QVERIFY(local_secrets_cfg().acceptsLogin(QStringLiteral("alice"), QStringLiteral("open sesame")));
        // The newline that ends the line is not part of the password.
        QVERIFY(!local_secrets_cfg().acceptsLogin(QStringLiteral("alice"), QStringLiteral("open sesame\n")));
    }

    void setLoginToolRefuses_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("says");
        // Besides the message, the rows share exit code 2, which sets a refused input apart from
        // the 1 of a check that finds no login.
        QTest::newRow("empty user name") << QByteArray("\nsecret\n") << "未输入用户名";
        QTest::newRow("empty password") << QByteArray("alice\n\n") << "密码不能为空";
        // The input ends after the user name, which is told apart from an empty password line by
        // its own message.
        QTest::newRow("no password") << QByteArray("alice\n") << "未输入密码";
    }
    void setLoginToolRefuses()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, says);
        const QString tool = copyProgram(QStringLiteral(SET_LOGIN_EXE), m_program.path());
        QProcess p;
        p.start(tool, {});
        p.write(input);
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(says));
        QVERIFY(!QFile::exists(configFile()));
    }

    // Interrupted at the password prompt, the tool gives the terminal its echo back.
    void setLoginToolRestoresTheTerminal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void setLoginToolRestoresTheTerminal()
    {
        QFETCH(int, signal);
        const QString tool = copyProgram(QStringLiteral(SET_LOGIN_EXE), m_program.path());
        // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
        // process.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(master >= 0);
        // Both calls are needed before the other end of the pair can be opened.
        QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
        // The test holds this end open itself, so the echo setting can still be read after the
        // tool has ended.
        const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(terminal >= 0);
        const auto closeBoth = qScopeGuard([&] {
            ::close(terminal);
            ::close(master);
        });
        // Reads the setting from the terminal the tool uses. If it cannot be read the answer is
        // false, so the first check also shows that reading works.
        auto echoOn = [terminal] {
            termios t{};
            return ::tcgetattr(terminal, &t) == 0 && (t.c_lflag & ECHO);
        };
        QVERIFY(echoOn());

        QProcess p;
        // Runs in the child before the tool is started and puts the terminal in place of its
        // standard input. The duplicate does not inherit O_CLOEXEC, so it stays open in the tool.
        p.setChildProcessModifier([terminal] { ::dup2(terminal, STDIN_FILENO); });
        p.start(tool, {});
        QVERIFY(p.waitForStarted());
        // Writing to the master end acts as typing at the keyboard.
        QCOMPARE(::write(master, "alice\n", 6), ssize_t(6));
        QTRY_VERIFY(!echoOn()); // at the password prompt
        ::kill(pid_t(p.processId()), signal);
        QVERIFY(p.waitForFinished(10000));
        // Qt reports a process ended by a signal as crashed. The tool must therefore restore the
        // echo and still die of the signal, not exit normally.
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QVERIFY(echoOn());
        QVERIFY(!QFile::exists(configFile()));
    }
};

// Needs no GUI application object; the main program, which has a window, runs as a separate
// process.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "test_settings_store.moc"
