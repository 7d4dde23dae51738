/*
 * Drives the settings page with real clicks and keystrokes and checks what it shows, what reaches
 * the configuration and what lands on disk. Two files are involved: the API values go through
 * local_secrets_cfg() to the settings file, and the appearance choices go through cfg() to
 * config/config.json under the working folder. Before each test the first is rewritten with known
 * values and loaded, and the second is removed, so a test can tell a write from its absence. The
 * failure test also swaps the disk or the protector under the running page.
 */
#include "app/app_fixture.h"

#include "modules/settings/setting_interface.h"
#include "secret_protector.h"
#include "kit/color_dialog.h"
#include "kit/combo_box_setting_card.h"
#include "kit/config_item.h"
#include "kit/expand_layout.h"
#include "kit/hyperlink_button.h"
#include "kit/hyperlink_card.h"
#include "kit/options_setting_card.h"
#include "kit/password_line_edit.h"
#include "kit/popup_recorder.h"
#include "kit/push_button.h"
#include "kit/push_setting_card.h"
#include "kit/radio_button.h"
#include "kit/setting_card_group.h"
#include "kit/switch_setting_card.h"
#include "kit/web_address.h"

#include "common/file_fixture.h"
#include "common/small_tmpfs.h"
#include "common/widget_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <optional>

namespace {

// The key is stored unsealed on purpose: loading must leave it so, and the first store must seal
// it.
const char STORED[] = R"({"APISettings": {"BaiduAppId": "2024001", "BaiduAppKey": "plain-key"}})";

// Searches all descendants of the card and returns null if it holds no such field.
kit::PasswordLineEdit *fieldOf(kit::SettingCard *card)
{
    return card->findChild<kit::PasswordLineEdit *>();
}

// Finds the option by its visible text. The return inside the loop stops after the first match, so
// QFAIL is reached only when no button carries the text.
void pick(kit::OptionsSettingCard *card, const QString &text)
{
    for (kit::RadioButton *button : card->findChildren<kit::RadioButton *>())
        if (button->text() == text)
            return QTest::mouseClick(button, Qt::LeftButton);
    QFAIL(qPrintable(QStringLiteral("no option ") + text));
}

// What the colour dialog showed when it opened, and how it was left.
struct DialogVisit
{
    QColor start;
    QString title;
    QWidget *parent = nullptr;
    // The defaults for parent, alpha and modal are the opposite of what the test expects, so a
    // dialog that never opened cannot pass as a visit.
    bool alpha = true;
    bool modal = false;
};

// Opens the colour dialog with the real button and answers it: picks colour (when valid) and
// accepts, or cancels.
DialogVisit chooseColour(SettingInterface &page, const QColor &colour, bool accept)
{
    DialogVisit visit;
    // The click below blocks in the dialog's own event loop until the dialog closes. The timer is
    // therefore queued first and fires inside that loop, and capturing locals by reference works
    // because this function is still running then.
    QTimer::singleShot(0, &page, [&] {
        auto *dialog = qobject_cast<kit::ColorDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Taken before setCurrentColor, which would overwrite the colour the dialog opened with.
        visit = {dialog->color(), dialog->windowTitle(), dialog->parentWidget(),
                 dialog->testOption(QColorDialog::ShowAlphaChannel), dialog->isModal()};
        // An invalid colour means the dialog is answered without touching its selection.
        if (colour.isValid())
            dialog->setCurrentColor(colour);
        accept ? dialog->accept() : dialog->reject();
    });
    // Returns only after the dialog has been answered, so visit is filled in by the next line.
    QTest::mouseClick(page.customColorCard->findChild<kit::PushButton *>(), Qt::LeftButton);
    return visit;
}

// Seals nothing, as when the key file cannot be used.
class RefusingProtector final : public SecretProtector
{
public:
    std::optional<QString> protect(const QString &) override { return std::nullopt; }
    std::optional<QString> unprotect(const QString &) override { return std::nullopt; }
    // Still recognises values sealed earlier by their prefix; only sealing and unsealing are
    // refused.
    bool isProtected(const QString &stored) const override { return stored.startsWith(QLatin1String("sbox1:")); }
};

} // namespace

class TestSettingsPage : public QObject
{
    Q_OBJECT
    AppFixture m_app;

    QString settingsFile() const { return config_file_path(); }

private slots:
    // The appearance settings file is written under the working folder: keep it in the fixture's.
    void initTestCase() { QVERIFY(QDir::setCurrent(m_app.program.path())); }
    void init()
    {
        // Written before startStore(), which loads it.
        writeBytes(m_app.program.filePath(QStringLiteral("config/configsetting.json")), STORED);
        m_app.startStore();
        kit::setTheme(kit::Theme::DARK);
        // Removed last, after the theme has been set, so that a config.json found later was
        // written by the test itself.
        QDir(QDir::currentPath()).remove(QStringLiteral("config/config.json"));
    }

    void startsFromTheStoredValuesAndWritesNothing()
    {
        const QByteArray before = readBytes(settingsFile());
        QWidget window;
        SettingInterface page(&window);
        QCOMPARE(page.objectName(), QStringLiteral("settingInterface"));
        QCOMPARE(page.styleSheet(), QStringLiteral("background: transparent;"));
        QCOMPARE(page.widget(), page.scrollWidget);
        QCOMPARE(page.scrollWidget->objectName(), QStringLiteral("scrollWidget"));
        QVERIFY(page.widgetResizable());
        QCOMPARE(page.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(page.expandLayout->spacing(), 28);
        QCOMPARE(page.expandLayout->contentsMargins(), QMargins(30, 30, 30, 30));

        QCOMPARE(page.personalGroup->title(), QStringLiteral("个性化"));
        QCOMPARE(page.apiGroup->title(), QStringLiteral("API 设置"));
        QCOMPARE(page.aboutGroup->title(), QStringLiteral("关于"));
        // Matches the dark theme that init() puts in force.
        QCOMPARE(page.themeCard->currentText(), QStringLiteral("深色"));
        QVERIFY(page.enableAcrylicCard->isChecked());
        QCOMPARE(page.enableAcrylicCard->title(), QStringLiteral("启用亚克力效果"));
        QCOMPARE(page.colorOptionCard->currentText(), QStringLiteral("默认颜色"));
        QCOMPARE(page.languageCard->currentText(), QStringLiteral("跟随系统设置"));
        // Three choices on every system, "follow the system" one of its own.
        auto *languages = page.languageCard->findChild<QComboBox *>();
        QCOMPARE(languages->count(), 3);
        QCOMPARE(languages->itemText(0), QStringLiteral("简体中文"));
        QCOMPARE(languages->itemText(1), QStringLiteral("English"));
        // Hidden because the default colour is selected; it appears with the custom option.
        QVERIFY(page.customColorCard->isHidden());
        QCOMPARE(page.customColorCard->buttonText(), QStringLiteral("选择颜色"));

        QCOMPARE(page.baiduAppIdCard->title(), QStringLiteral("Baidu App ID"));
        QCOMPARE(page.baiduAppKeyCard->title(), QStringLiteral("Baidu App Key"));
        for (auto [card, text] : {std::pair{page.baiduAppIdCard, QStringLiteral("2024001")},
                                  std::pair{page.baiduAppKeyCard, QStringLiteral("plain-key")}}) {
            kit::PasswordLineEdit *field = fieldOf(card);
            QVERIFY(field);
            QCOMPARE(field->text(), text);
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            // The value may appear only in the masked field, not as plain text in the card's
            // description.
            QVERIFY(card->content().isEmpty());
        }
        // Byte equality also shows that opening the page did not seal the plain key or reformat
        // the file.
        QCOMPARE(readBytes(settingsFile()), before);
        QVERIFY(!QFile::exists(QStringLiteral("config/config.json")));
    }

    void aboutLinksAndFooter()
    {
        // Has to exist before the clicks, whose addresses are read back from urls.opened.
        UrlCatcher urls;
        SettingInterface page;
        page.resize(900, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QList<kit::HyperlinkCard *> links{page.bilibiliCard, page.githubCard, page.xhsCard};
        const QStringList texts{QStringLiteral("Bilibili"), QStringLiteral("GitHub"), QStringLiteral("小红书")};
        const QStringList contents{QStringLiteral("获取最新版本和教程"), QStringLiteral("欢迎来访我的代码仓库"),
                                   QStringLiteral("关注我的生活分享")};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(links.at(i)->linkText(), texts.at(i));
            QCOMPARE(links.at(i)->content(), contents.at(i));
            QVERIFY(kit::isWebAddress(links.at(i)->url()));
            QCOMPARE(links.at(i)->parentWidget(), page.aboutGroup);
            // The clicks go through the cards in list order, which is the order urls.opened is
            // compared with below.
            QTest::mouseClick(links.at(i)->findChild<kit::HyperlinkButton *>(), Qt::LeftButton);
        }
        QCOMPARE(page.bilibiliCard->title(), QStringLiteral("QuorbelPellim"));
        QCOMPARE(page.xhsCard->title(), QStringLiteral("QuorbelPellim"));
        QCOMPARE(urls.opened, (QList<QUrl>{page.bilibiliCard->url(), page.githubCard->url(), page.xhsCard->url()}));

        QVERIFY(page.copyrightLabel->text().endsWith(QLatin1String("(Version 1.0.0)")));
        QCOMPARE(page.copyrightLabel->styleSheet(), QStringLiteral("color: grey; font-size: 11px;"));
        QCOMPARE(page.copyrightLabel->alignment(), Qt::AlignCenter);
        QCOMPARE(page.copyrightLabel->parentWidget(), page.scrollWidget);
        // The position settles once the layout has run, so the check is retried while events are
        // processed.
        QTRY_VERIFY(page.copyrightLabel->y() >= page.aboutGroup->geometry().bottom());
    }

    // The custom-colour card shows and hides at the pick; the cards under it move with it.
    void customColourCardFollowsTheOption()
    {
        SettingInterface page;
        page.resize(900, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Waits for the first layout; a position read before it would be a useless base for the
        // comparisons below.
        QTRY_VERIFY(page.languageCard->y() > 0);
        const int languageAt = page.languageCard->y();

        pick(page.colorOptionCard, QStringLiteral("自定义颜色"));
        QVERIFY(page.customColorCard->isVisible());
        QCOMPARE(cfg().colorOption->value().value<ColorOption>(), ColorOption::CUSTOM);
        // The language card moves down by the height of the new card plus a gap of 2: a card 50
        // high would shift it by 52.
        QTRY_COMPARE(page.languageCard->y(), languageAt + page.customColorCard->height() + 2);

        // Created after the first pick, so it sees only the second one, which selects the option
        // already stored and must change nothing.
        QSignalSpy changed(cfg().colorOption, &kit::ConfigItem::valueChanged);
        pick(page.colorOptionCard, QStringLiteral("自定义颜色"));
        QCOMPARE(changed.size(), 0);
        QVERIFY(page.customColorCard->isVisible());

        pick(page.colorOptionCard, QStringLiteral("默认颜色"));
        QVERIFY(page.customColorCard->isHidden());
        QTRY_COMPARE(page.languageCard->y(), languageAt);
    }

    void colourDialogStartsOnTheStoredColour()
    {
        QWidget window;
        // The window owns the page and deletes it. The parent is needed here because the dialog is
        // expected to belong to the window, not to the page.
        auto *page = new SettingInterface(&window);
        window.resize(900, 700);
        page->resize(900, 700);
        window.show();
        pick(page->colorOptionCard, QStringLiteral("自定义颜色"));

        const DialogVisit first = chooseColour(*page, QColor(200, 10, 20), true);
        // White is the colour in store before anything has been picked.
        QCOMPARE(first.start, QColor(Qt::white));
        QCOMPARE(first.title, QStringLiteral("选择一个颜色"));
        QCOMPARE(first.parent, &window);
        QVERIFY(!first.alpha);
        QVERIFY(first.modal);
        QCOMPARE(cfg().themeColor->value().value<QColor>(), QColor(200, 10, 20));
        // 200, 10 and 20 are c8, 0a and 14 in hexadecimal.
        QVERIFY(readBytes(QStringLiteral("config/config.json")).contains("\"ThemeColor\": \"#c80a14\""));

        // Accepting the same colour, or cancelling, stores nothing.
        QSignalSpy changed(cfg().themeColor, &kit::ConfigItem::valueChanged);
        // With the file gone, even a write of identical content would show, because the file would
        // be back.
        QFile::remove(QStringLiteral("config/config.json"));
        const DialogVisit second = chooseColour(*page, QColor(), true);
        QCOMPARE(second.start, QColor(200, 10, 20));
        // Green is selected in the dialog and then cancelled, so it must not reach the
        // configuration.
        chooseColour(*page, QColor(Qt::green), false);
        QCOMPARE(changed.size(), 0);
        QVERIFY(!QFile::exists(QStringLiteral("config/config.json")));
        QCOMPARE(cfg().themeColor->value().value<QColor>(), QColor(200, 10, 20));
    }

    // A keystroke stores the whole text once, sealed in the file; the cursor stays where it was.
    void typingStoresAtOnce()
    {
        SettingInterface page;
        page.show();
        kit::PasswordLineEdit *field = fieldOf(page.baiduAppKeyCard);
        QSignalSpy stored(local_secrets_cfg().baiduAppKey, &kit::ConfigItem::valueChanged);
        field->setFocus();
        // Position 5 is right after "plain", so typing X gives plainX-key with the cursor at 6.
        // Setting the field's text again after the store would move the cursor to the end, at 10.
        field->setCursorPosition(5);
        QTest::keyClicks(field, QStringLiteral("X"));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(local_secrets_cfg().baiduAppKey->value().toString(), QStringLiteral("plainX-key"));
        QCOMPARE(field->text(), QStringLiteral("plainX-key"));
        QCOMPARE(field->cursorPosition(), 6);
        const QByteArray file = readBytes(settingsFile());
        QVERIFY(file.contains("\"BaiduAppKey\""));
        // The key name is in the file but the typed text is not, so the value was sealed on its
        // way to disk.
        QVERIFY(!file.contains("plainX-key"));

        // Nothing is written later: the store happened inside the keystroke.
        QFile::remove(settingsFile());
        // Lets queued events and short timers run, so a delayed write would recreate the file.
        QTest::qWait(20);
        QVERIFY(!QFile::exists(settingsFile()));

        // No key is pressed here, so a change made from code must be stored as well. The empty
        // value is written as an empty string, neither sealed nor dropped from the file.
        fieldOf(page.baiduAppIdCard)->clear();
        QCOMPARE(local_secrets_cfg().baiduAppId->value().toString(), QString());
        QVERIFY(readBytes(settingsFile()).contains("\"BaiduAppId\": \"\""));
    }

    // A save that fails shows the error bar once for the run of failures, naming the file and
    // why; a save that succeeds ends the run. A failure while the window is still hidden (the
    // login's, before the main window shows) starts no run.
    void failedSaveShowsOneBarPerRun_data()
    {
        QTest::addColumn<bool>("fullDisk"); // else the key cannot be sealed
        QTest::newRow("full disk") << true;
        QTest::newRow("value cannot be sealed") << false;
    }
    void failedSaveShowsOneBarPerRun()
    {
        QFETCH(bool, fullDisk);
        // Filled only in the full-disk row; the other row needs no mount.
        std::optional<SmallTmpfs> disk;
        std::function<void(bool)> failing;
        QString reason;
        if (fullDisk) {
            // The mount covers the config folder and hides the file init() wrote, so the values
            // are written again and the store restarted on the new disk.
            disk.emplace(m_app.program.filePath(QStringLiteral("config")));
            if (!disk->isMounted())
                QSKIP("a small tmpfs cannot be mounted here (needs root): no full disk to write to");
            writeBytes(settingsFile(), STORED);
            m_app.startStore();
            // Both rows offer the same switch, so the steps below need not know which kind of
            // failure they cause.
            failing = [&](bool on) { on ? disk->fill() : disk->makeRoom(); };
            reason = qt_error_string(ENOSPC);
        } else {
            failing = [](bool on) {
                // Passing null goes back to a protector that can seal, as the sbox1: check further
                // down relies on.
                setSecretProtector(on ? std::make_unique<RefusingProtector>() : nullptr);
            };
            // Here the bar must name the entry that could not be sealed, where the other row
            // expects the system's text for a full disk.
            reason = QStringLiteral("APISettings.BaiduAppKey");
        }
        // Runs on every later way out, a failed check included. It is declared after disk and
        // failing, so it is run before either is destroyed.
        const auto mend = qScopeGuard([&] { failing(false); });

        QWidget window;
        auto *page = new SettingInterface(&window);
        window.resize(900, 700);
        page->resize(900, 700);
        kit::PopupRecorder popups;
        LocalSecrets &local = local_secrets_cfg();
        failing(true);
        // The window is not shown yet, so this failure must raise no bar. It must not open a run
        // either, or the first failure after showing would stay silent.
        QVERIFY(!local.set(local.savedPassword, QStringLiteral("at login")));
        QCOMPARE(popups.infoBars.size(), 0);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QByteArray before = readBytes(settingsFile());
        kit::PasswordLineEdit *field = fieldOf(page->baiduAppKeyCard);
        field->setFocus();
        // Moves to the end without selecting, so the typed letters are appended to plain-key.
        field->end(false);
        QTest::keyClicks(field, QStringLiteral("abc"));
        // Each of the three letters triggers a save that fails, but they belong to one run and
        // share one bar.
        QCOMPARE(popups.infoBars.size(), 1);
        const kit::PopupRecorder::InfoBarShown bar = popups.infoBars.first();
        QCOMPARE(bar.kind, kit::InfoBarIcon::ERROR);
        QCOMPARE(bar.title, QStringLiteral("保存失败"));
        QVERIFY2(bar.content.contains(settingsFile()) && bar.content.contains(reason), qPrintable(bar.content));
        QCOMPARE(bar.parent.data(), &window);
        // Failed writes to a full disk must leave the old file whole, byte for byte.
        if (fullDisk)
            QCOMPARE(readBytes(settingsFile()), before);

        failing(false);
        // This save succeeds, which ends the run without a bar of its own. The letters from the
        // failed saves were kept in memory, so the stored value is plain-keyabcd and not
        // plain-keyd.
        QTest::keyClicks(field, QStringLiteral("d"));
        QCOMPARE(popups.infoBars.size(), 1);
        QCOMPARE(local.baiduAppKey->value().toString(), QStringLiteral("plain-keyabcd"));
        const QByteArray written = readBytes(settingsFile());
        QVERIFY(written.contains("\"BaiduAppKey\": \"sbox1:") && !written.contains("plain-key"));

        // The success in between closed the first run, so this failure starts a new one and brings
        // the second bar.
        failing(true);
        QTest::keyClicks(field, QStringLiteral("e"));
        QCOMPARE(popups.infoBars.size(), 2);
    }

    void anotherStoreShowsInTheField()
    {
        SettingInterface page;
        QSignalSpy changed(local_secrets_cfg().baiduAppId, &kit::ConfigItem::valueChanged);
        // The change comes from outside the page, and the field has to follow it.
        local_secrets_cfg().set(local_secrets_cfg().baiduAppId, QStringLiteral("9999"));
        QCOMPARE(fieldOf(page.baiduAppIdCard)->text(), QStringLiteral("9999"));
        // One signal only: updating the field must not send the same value back as another change.
        QCOMPARE(changed.size(), 1);
    }
};

QTEST_MAIN(TestSettingsPage)
#include "test_settings_page.moc"
