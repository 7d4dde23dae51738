/*
 * Drives a real LoginWindow against a settings store in the fixture's program folder and checks
 * what a login does from outside. Tests seed the store through local_secrets_cfg(), build the
 * window, type into its fields and then click, press Return or call handle_login(). Results are
 * read from the loginSuccess signal, the window's visibility, recorded popups, the lines gathered
 * in m_app.lines and the values left in the store. Since the window reads remembered credentials
 * while it is being constructed, the store has to be seeded before that.
 */
#include "app_fixture.h"

#include "login_window.h"
#include "kit/check_box.h"
#include "kit/config_item.h"
#include "kit/line_edit.h"
#include "kit/primary_push_button.h"
#include "kit/popup_recorder.h"
#include "kit/split_title_bar.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>

// QTEST_MAIN creates the QApplication before this object, so m_app is already constructed with an
// application running. The fixture lives as long as the whole run, which is why init() has to undo
// what earlier tests left in it.
class TestLoginWindow : public QObject
{
    Q_OBJECT
    AppFixture m_app;

    QString configFolder() const { return m_app.program.filePath(QStringLiteral("config")); }

    // Writes the three items straight into the store without going through a window. Called before
    // a LoginWindow is built, it stands for what an earlier session remembered.
    void remember(bool on, const QString &user, const QString &password)
    {
        LocalSecrets &s = local_secrets_cfg();
        s.set(s.rememberMe, on);
        s.set(s.savedUsername, user);
        s.set(s.savedPassword, password);
    }

private slots:
    // Qt Test runs this before each test function and again before each data row. The settings
    // file is deleted ahead of startStore(), so a login or remembered name from the previous row
    // is not there for the next one.
    void init()
    {
        QFile::remove(m_app.program.filePath(QStringLiteral("config/configsetting.json")));
        m_app.startStore();
        kit::setTheme(kit::Theme::DARK);
        // Cleared last, so that lines printed by the steps above do not count in a test.
        m_app.lines.clear();
    }

    void builtAsTheFormSays()
    {
        LoginWindow w;
        QCOMPARE(w.objectName(), QStringLiteral("Form"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Quorbel Pellim打标管理器"));
        QCOMPARE(w.minimumSize(), QSize(700, 500));
        QVERIFY(w.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(!w.label->hasScaledContents());
        QVERIFY(w.checkBox->isChecked());
        QCOMPARE(w.checkBox->text(), QStringLiteral("记住密码"));
        QCOMPARE(w.lineEdit_4->echoMode(), QLineEdit::Password);
        // Twelve bullet characters, U+2022, serve as the hint in the empty password field.
        QCOMPARE(w.lineEdit_4->placeholderText(), QString(12, QChar(0x2022)));
        QVERIFY(w.lineEdit_3->isClearButtonEnabled() && w.lineEdit_4->isClearButtonEnabled());
        // qobject_cast gives null for another title bar class, and the check after it ends the
        // test before bar is dereferenced.
        auto *bar = qobject_cast<kit::SplitTitleBar *>(w.titleBar());
        QVERIFY(bar);
        QCOMPARE(bar->titleLabel()->text(), w.windowTitle());
        // Dark is in force from init(). The hex value is the dark row's colour in the painting
        // test below: 0x19, 0x21, 0x2a are 25, 33, 42.
        QVERIFY(w.styleSheet().contains(QLatin1String("background: #19212a")));
        QVERIFY(w.styleSheet().contains(QLatin1String("border-radius: 15px")));
    }

    // A translucent window must still paint its panel colour.
    void backgroundPaintedInBothThemes_data()
    {
        QTest::addColumn<kit::Theme>("theme");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("dark") << kit::Theme::DARK << QColor(25, 33, 42);
        QTest::newRow("light") << kit::Theme::LIGHT << QColor(240, 244, 249);
    }
    void backgroundPaintedInBothThemes()
    {
        QFETCH(kit::Theme, theme);
        QFETCH(QColor, expected);
        // Replaces the dark theme set by init(), and does so before the window is built.
        kit::setTheme(theme);
        LoginWindow w;
        w.resize(960, 780);
        const QImage shot = w.grab().toImage();
        // Samples (930, 750) in the 960 x 780 window, far enough in to clear the 15 px rounded
        // corner. rgb() leaves the real alpha out, so this line compares colour alone.
        QCOMPARE(shot.pixelColor(w.width() - 30, w.height() - 30).rgb(), expected.rgb());
        // The corner is cut round.
        QCOMPARE(shot.pixelColor(w.width() - 1, w.height() - 1).alpha(), 0);
    }

    void pictureFillsTheLabel_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("as shown") << QSize(960, 780);
        QTest::newRow("wide") << QSize(1800, 700);
        QTest::newRow("tall") << QSize(800, 1200);
    }
    // The picture is scaled to cover the label in both directions while keeping its proportions,
    // so one side may be larger than the label. Wide and tall windows make a different side the
    // deciding one.
    void pictureFillsTheLabel()
    {
        QFETCH(QSize, size);
        LoginWindow w;
        w.resize(size);
        w.show();
        // The label has its final size only once the window is laid out and exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.size(), size); // the picture never pushes the window larger
        QCOMPARE(w.widget->width(), 360);
        const QPixmap shown = w.label->pixmap();
        const QSize source = QPixmap(QStringLiteral(":/images/background.png")).size();
        QVERIFY(shown.width() >= w.label->width() && shown.height() >= w.label->height());
        const double ratio = double(shown.width()) / shown.height();
        // Scaling rounds to whole pixels, so the ratios may differ slightly.
        QVERIFY(qAbs(ratio - double(source.width()) / source.height()) < 0.01);
    }

    // With no login set, even two empty fields must be refused rather than match an empty stored
    // pair. The other refusals show that case, a trailing blank and a missing last letter all
    // count.
    void login_data()
    {
        QTest::addColumn<bool>("loginSet");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("no login set, empty") << false << "" << "" << false;
        QTest::newRow("no login set, anything") << false << "alice" << "pw" << false;
        QTest::newRow("empty") << true << "" << "" << false;
        QTest::newRow("wrong case") << true << "Alice" << "s3cret" << false;
        QTest::newRow("trailing blank") << true << "alice " << "s3cret" << false;
        QTest::newRow("wrong password") << true << "alice" << "s3cre" << false;
        QTest::newRow("correct") << true << "alice" << "s3cret" << true;
    }
    void login()
    {
        QFETCH(bool, loginSet);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        if (loginSet)
            QVERIFY(local_secrets_cfg().setLogin(QStringLiteral("alice"), QStringLiteral("s3cret")));
        LoginWindow w;
        w.show();
        QSignalSpy success(&w, &LoginWindow::loginSuccess);
        // Has to exist before the click, so that the error bar raised during it is recorded.
        kit::PopupRecorder popups;
        w.lineEdit_3->setText(user);
        w.lineEdit_4->setText(password);
        // Drops what building the window and setting the login printed; the lists compared below
        // are exact.
        m_app.lines.clear();

        QTest::mouseClick(w.pushButton, Qt::LeftButton);
        QCOMPARE(success.count(), accepted ? 1 : 0);
        QCOMPARE(w.isVisible(), !accepted);
        LocalSecrets &s = local_secrets_cfg();
        // The box is checked by default, so an accepted login also stores the pair. The success
        // line comes before the saved line.
        if (accepted) {
            QCOMPARE(m_app.lines, (QStringList{QStringLiteral("登录成功!"),
                                               QStringLiteral("登录凭据已保存至 configsetting.json。")}));
            QVERIFY(popups.infoBars.isEmpty());
            QCOMPARE(s.get(s.savedUsername).toString(), user);
            QCOMPARE(s.get(s.savedPassword).toString(), password);
            return;
        }
        QCOMPARE(m_app.lines, QStringList{QStringLiteral("登录失败: 用户名或密码错误。")});
        QCOMPARE(popups.infoBars.size(), 1);
        const kit::PopupRecorder::InfoBarShown &bar = popups.infoBars.first();
        QCOMPARE(bar.kind, kit::InfoBarIcon::ERROR);
        QCOMPARE(bar.title, QStringLiteral("登录失败"));
        QCOMPARE(bar.content, QStringLiteral("用户名或密码不正确，请重试。"));
        QCOMPARE(bar.duration, 3000);
        QCOMPARE(bar.position, kit::InfoBarPosition::TOP);
        QVERIFY(bar.closable);
        QCOMPARE(bar.parent.data(), &w);
        // Nothing is remembered, and the fields keep what was typed.
        QVERIFY(!s.get(s.rememberMe).toBool());
        QCOMPARE(w.lineEdit_3->text(), user);
        QCOMPARE(w.lineEdit_4->text(), password);
    }

    void returnKeys()
    {
        QVERIFY(local_secrets_cfg().setLogin(QStringLiteral("alice"), QStringLiteral("s3cret")));
        LoginWindow w;
        w.show();
        QSignalSpy success(&w, &LoginWindow::loginSuccess);
        kit::PopupRecorder popups;
        w.lineEdit_3->setText(QStringLiteral("alice"));
        w.lineEdit_4->setText(QStringLiteral("s3cret"));
        // Both fields already hold a valid pair, so a login started from the name field would
        // succeed and be counted.
        QTest::keyClick(w.lineEdit_3, Qt::Key_Return);
        QCOMPARE(success.count(), 0);
        QTest::keyClick(w.lineEdit_4, Qt::Key_Return);
        QCOMPARE(success.count(), 1);
        // Once logged in, further Return presses do nothing.
        w.show();
        // The successful login hid the window, hence the show() above.
        QTest::keyClick(w.lineEdit_4, Qt::Key_Return);
        QCOMPARE(success.count(), 1);
        QVERIFY(popups.infoBars.isEmpty());
    }

    void rememberedCredentialsAreLoaded()
    {
        // Seeded first, because the constructor fills the fields and prints the loading line.
        remember(true, QStringLiteral("bob"), QStringLiteral("old"));
        m_app.lines.clear();
        LoginWindow w;
        QCOMPARE(w.lineEdit_3->text(), QStringLiteral("bob"));
        QCOMPARE(w.lineEdit_4->text(), QStringLiteral("old"));
        QVERIFY(w.checkBox->isChecked());
        QCOMPARE(m_app.lines, QStringList{QStringLiteral("已从 configsetting.json 加载登录凭据。")});
    }

    void uncheckedBoxClearsWhatWasRemembered()
    {
        QVERIFY(local_secrets_cfg().setLogin(QStringLiteral("alice"), QStringLiteral("s3cret")));
        remember(true, QStringLiteral("alice"), QStringLiteral("s3cret"));
        // The fields are filled from the remembered pair, so handle_login() below gets a valid
        // login without typing.
        LoginWindow w;
        w.checkBox->setChecked(false);
        m_app.lines.clear();
        w.handle_login();
        LocalSecrets &s = local_secrets_cfg();
        QVERIFY(!s.get(s.rememberMe).toBool());
        // Null and empty strings compare equal in Qt, so either counts as cleared.
        QCOMPARE(s.get(s.savedUsername).toString(), QString());
        QCOMPARE(s.get(s.savedPassword).toString(), QString());
        QCOMPARE(m_app.lines.last(), QStringLiteral("已从 configsetting.json 清除登录凭据。"));
    }

    // A settings file that cannot be written is reported, not announced as saved.
    void saveFailureIsReported()
    {
        QVERIFY(local_secrets_cfg().setLogin(QStringLiteral("alice"), QStringLiteral("s3cret")));
        LoginWindow w;
        w.lineEdit_3->setText(QStringLiteral("alice"));
        w.lineEdit_4->setText(QStringLiteral("s3cret"));
        // A folder where the file should be: no rename replaces it, not even for root.
        const QString file = configFolder() + QStringLiteral("/configsetting.json");
        // mkpath() fails while a plain file has that name, so the file goes first. The window is
        // already built, so its loading is not affected.
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file));
        m_app.lines.clear();
        w.handle_login();
        // Removed before the checks, since a failing check returns at once. QFile::remove() in
        // init() cannot delete a folder, so it would block the settings file of later tests.
        QDir(file).removeRecursively();
        QCOMPARE(m_app.lines.last(), QStringLiteral("登录凭据未能保存至 configsetting.json。"));
        QVERIFY(!m_app.lines.contains(QStringLiteral("登录凭据已保存至 configsetting.json。")));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below it.
QTEST_MAIN(TestLoginWindow)
#include "test_login_window.moc"
