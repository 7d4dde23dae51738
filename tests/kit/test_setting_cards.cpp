/*
 * Drives the cards with mouse clicks and with changes of the settings, and checks both directions:
 * a pick on a card reaches the item and the JSON file, and a change of the item shows on the card.
 * Before each test init() removes the file and loads a fresh settings object into the global
 * manager, so the tests begin from the default values. Links are observed through handlers
 * registered with QDesktopServices, which record the address instead of starting a browser. The
 * remaining tests check the layout of a plain card and of a group.
 */
#include "kit/combo_box.h"
#include "kit/combo_box_setting_card.h"
#include "kit/config_base.h"
#include "kit/config_item.h"
#include "kit/config_manager.h"
#include "kit/hyperlink_button.h"
#include "kit/hyperlink_card.h"
#include "kit/options_setting_card.h"
#include "kit/push_button.h"
#include "kit/push_setting_card.h"
#include "kit/radio_button.h"
#include "kit/setting_card_group.h"
#include "kit/switch_button.h"
#include "kit/switch_setting_card.h"
#include "kit/web_address.h"

#include "common/file_fixture.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A settings object of its own, bound to the kit's settings manager over a file of the test.
class Settings : public kit::ConfigBase
{
public:
    // The defaults matter to the tests: the mode cards must start on the dark choice and the
    // switch must start checked. In the file the items appear under their own names, "Mode" and
    // "Flag", not under the lower-case keys given to addItem.
    Settings()
    {
        mode = kit::makeThemeModeItem(QStringLiteral("Test"), QStringLiteral("Mode"), kit::Theme::DARK, false, this);
        flag = new kit::ConfigItem(QStringLiteral("Test"), QStringLiteral("Flag"), true,
                                   std::make_shared<kit::BoolValidator>(), {}, false, this);
        addItem(QStringLiteral("mode"), mode);
        addItem(QStringLiteral("flag"), flag);
    }
    kit::OptionsConfigItem *mode;
    kit::ConfigItem *flag;
};

// Paired with the options by position: index 0 is LIGHT, 1 is DARK and 2 is AUTO. The clicks and
// index changes below count on this order.
const QStringList MODE_TEXTS{QStringLiteral("浅色"), QStringLiteral("深色"), QStringLiteral("跟随系统设置")};

// Items and signals carry the enum inside a QVariant, so expected values are wrapped the same way
// before they are compared.
QVariant theme(kit::Theme t)
{
    return QVariant::fromValue(t);
}

// The callers index this list as light, dark, system, so they rely on the card creating its radio
// buttons in the order of its texts.
QList<kit::RadioButton *> choices(QWidget *card)
{
    return card->findChildren<kit::RadioButton *>();
}

} // namespace

class TestSettingCards : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this by its name through the meta-object system, so it must stay a
    // slot that takes a single QUrl, and a new name must also go into initTestCase().
    void open(const QUrl &url) { opened.append(url); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Settings> m_settings;
    QString file() const { return m_dir.filePath(QStringLiteral("settings.json")); }

private slots:
    // Both schemes are caught, although only https is expected to arrive, so an http address that
    // got through would be recorded and fail the count.
    void initTestCase()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    // The handlers are global and point to this object, so they are removed before it is
    // destroyed. The manager is reset here too, while m_settings still exists.
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        kit::ConfigManager::resetForTests();
    }
    // Runs before each test and each data row. The file has to go before load(), or values written
    // by the test before would be read back in place of the defaults.
    void init()
    {
        QFile::remove(file());
        m_settings = std::make_unique<Settings>();
        kit::qconfig().load(file(), m_settings.get());
        opened.clear();
    }

    // A pick stores the option, writes the file, and only then reports the change.
    void optionsCardStoresThenNotifies()
    {
        kit::OptionsSettingCard card(m_settings->mode, QIcon(), QStringLiteral("应用主题"),
                                     QStringLiteral("调整您的应用外观"), MODE_TEXTS);
        card.show();
        QCOMPARE(card.currentText(), QStringLiteral("深色"));
        const QList<kit::RadioButton *> buttons = choices(&card);
        QCOMPARE(buttons.size(), 3);
        QVERIFY(buttons.at(1)->isChecked());
        QCOMPARE(buttons.at(2)->text(), QStringLiteral("跟随系统设置"));

        QVariant storedWhenNotified;
        QByteArray fileWhenNotified;
        // Copies the item's value and the file's bytes at the moment of the signal. Looking only
        // after the click would show the final state and could not tell whether the signal came
        // before the write.
        connect(&card, &kit::OptionsSettingCard::optionChanged, this, [&](const QVariant &) {
            storedWhenNotified = m_settings->mode->value();
            fileWhenNotified = readBytes(file());
        });
        QSignalSpy changed(&card, &kit::OptionsSettingCard::optionChanged);
        QTest::mouseClick(buttons.at(0), Qt::LeftButton);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0), theme(kit::Theme::LIGHT));
        QCOMPARE(storedWhenNotified, theme(kit::Theme::LIGHT));
        QVERIFY(fileWhenNotified.contains("\"Mode\": \"Light\""));
        QCOMPARE(card.currentText(), QStringLiteral("浅色"));

        // The option already chosen changes nothing and writes nothing.
        QFile::remove(file());
        // The file has just been removed, so a write caused by this click would bring it back and
        // be seen.
        QTest::mouseClick(buttons.at(0), Qt::LeftButton);
        QCOMPARE(changed.size(), 1);
        QVERIFY(!QFile::exists(file()));

        // Later changes of the item show on the card, without a notification of the card.
        m_settings->set(m_settings->mode, theme(kit::Theme::AUTO));
        QVERIFY(buttons.at(2)->isChecked());
        QCOMPARE(card.currentText(), QStringLiteral("跟随系统设置"));
        QCOMPARE(changed.size(), 1);
    }

    void switchCardStoresAndFollows()
    {
        kit::SwitchSettingCard card(QIcon(), QStringLiteral("启用亚克力效果"), QStringLiteral("说明"), m_settings->flag);
        card.show();
        auto *button = card.findChild<kit::SwitchButton *>();
        // The pointer is tested first, so a card without a switch fails here instead of being
        // clicked through null.
        QVERIFY(button && card.isChecked());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(m_settings->flag->value(), QVariant(false));
        QVERIFY(readBytes(file()).contains("\"Flag\": false"));
        // Sets the value past the card, so a checked card afterwards proves that it listens to the
        // item and does not only remember its own clicks.
        m_settings->set(m_settings->flag, true);
        QVERIFY(card.isChecked());
    }

    void comboBoxCardStoresAndFollows()
    {
        kit::ComboBoxSettingCard card(m_settings->mode, QIcon(), QStringLiteral("语言"), QStringLiteral("说明"),
                                      MODE_TEXTS);
        auto *box = card.findChild<kit::ComboBox *>();
        QVERIFY(box);
        QCOMPARE(box->count(), 3);
        QCOMPARE(card.currentText(), QStringLiteral("深色"));
        box->setCurrentIndex(2); // as the popup's choice does
        QCOMPARE(m_settings->mode->value(), theme(kit::Theme::AUTO));
        QVERIFY(readBytes(file()).contains("\"Mode\": \"Auto\""));
        // Changes the item from outside while the box still stands on index 2, so the new text can
        // only come from the card following the item.
        m_settings->set(m_settings->mode, theme(kit::Theme::LIGHT));
        QCOMPARE(card.currentText(), QStringLiteral("浅色"));
    }

    void pushCardReportsItsButton()
    {
        kit::PushSettingCard card(QStringLiteral("选择颜色"), QIcon(), QStringLiteral("自定义颜色"),
                                  QStringLiteral("点击按钮"));
        card.show();
        QSignalSpy clicked(&card, &kit::PushSettingCard::clicked);
        auto *button = card.findChild<kit::PushButton *>();
        QCOMPARE(button->text(), QStringLiteral("选择颜色"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
    }

    void hyperlinkCardOpensItsAddress()
    {
        kit::HyperlinkCard card(QUrl(QStringLiteral("https://example.org/me")), QStringLiteral("GitHub"), QIcon(),
                                QStringLiteral("QuorbelPellim"), QStringLiteral("欢迎"));
        card.show();
        auto *link = card.findChild<kit::HyperlinkButton *>();
        QCOMPARE(link->text(), QStringLiteral("GitHub"));
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/me"))});
    }

    void onlyWebAddressesAreOpened_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("web");
        QTest::newRow("https") << "https://example.org/a?b=c" << true;
        QTest::newRow("http") << "http://example.org/" << false;
        QTest::newRow("a local file") << "file:///etc/passwd" << false;
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("a program's scheme") << "ms-settings:display" << false;
        QTest::newRow("empty") << "" << false;
    }
    void onlyWebAddressesAreOpened()
    {
        QFETCH(QString, address);
        QFETCH(bool, web);
        QCOMPARE(kit::isWebAddress(QUrl(address)), web);
        kit::HyperlinkButton link(QUrl(address), QStringLiteral("link"));
        link.show();
        QTest::mouseClick(&link, Qt::LeftButton);
        // init() has emptied the list for this row, so the count belongs to this click alone: one
        // opened address for a web address, none for the others.
        QCOMPARE(opened.size(), web ? 1 : 0);
    }

    // The plain card: its content line only when given; widgets appended sit at the right end.
    void plainCardRow()
    {
        kit::SettingCard bare(QIcon(), QStringLiteral("Baidu App ID"));
        // Without a content line the card is 50 pixels high; with one, as checked at the end, it
        // is 70.
        QCOMPARE(bare.height(), 50);
        auto *field = new QLabel(QStringLiteral("field"), &bare);
        field->setFixedWidth(80);
        bare.hBoxLayout()->addWidget(field);
        bare.resize(600, 50);
        bare.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bare));
        // QRect::right() is the last column inside the rectangle, so a right margin of 16 in a
        // width of 600 puts it at 583. The layout may settle only after some events, hence the
        // retry.
        QTRY_COMPARE(field->geometry().right(), 600 - 16 - 1);
        // Direct children only, so labels nested inside other child widgets do not disturb the
        // count. A content label that exists but is hidden is not counted either, since
        // isVisible() is added up.
        const QList<QLabel *> labels = bare.findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
        int shown = 0;
        for (QLabel *label : labels)
            shown += label->isVisible();
        QCOMPARE(shown, 2); // the title and the appended one, no empty content line

        kit::SettingCard full(QIcon(), QStringLiteral("语言"), QStringLiteral("为界面设置您的首选语言"));
        QCOMPARE(full.height(), 70);
        QCOMPARE(full.content(), QStringLiteral("为界面设置您的首选语言"));
    }

    void groupHoldsItsCardsInOrder()
    {
        kit::SettingCardGroup group(QStringLiteral("个性化"));
        QCOMPARE(group.title(), QStringLiteral("个性化"));
        // Created without a parent: addSettingCard() makes the group the parent, as checked below,
        // and the group on the stack then deletes both cards.
        auto *first = new kit::SettingCard(QIcon(), QStringLiteral("一"));
        auto *second = new kit::SettingCard(QIcon(), QStringLiteral("二"));
        group.addSettingCard(first);
        group.addSettingCard(second);
        group.resize(500, group.sizeHint().height());
        group.show();
        QVERIFY(QTest::qWaitForWindowExposed(&group));
        QCOMPARE(first->parentWidget(), &group);
        // The second card must start at or below the first one's bottom edge: with the first at y
        // 40 and 50 high, 90 passes and 89 fails.
        QTRY_VERIFY(second->y() > first->y() + first->height() - 1);
        // The cards take the group's whole width, with no side margin.
        QCOMPARE(first->width(), 500);
    }
};

QTEST_MAIN(TestSettingCards)
#include "test_setting_cards.moc"
