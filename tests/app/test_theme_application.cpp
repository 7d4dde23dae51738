/*
 * Checks how theme mode, the system's answer and the accent option become the kit's active theme
 * and accent colour, and how that reaches the home page. Some tests set the items and call
 * apply_theme_and_style() themselves; others call connect_theme_settings() first and let a change
 * trigger it. Each application prints a line to m_app.lines, so counting lines counts
 * applications. The home page gets its new style sheet at once, but its inner view is refreshed
 * later through the event loop.
 */
#include "app_fixture.h"

#include "Main_UI.h"
#include "modules/app_manager.h"
#include "modules/home/card_deck_widget.h"
#include "modules/settings/setting_interface.h"
#include "resource/common/style_sheet.h"
#include "kit/config_item.h"
#include "kit/options_setting_card.h"
#include "kit/radio_button.h"
#include "theme_application.h"

#include "common/file_fixture.h"

#include <QColor>

class TestThemeApplication : public QObject
{
    Q_OBJECT
    AppFixture m_app;

    // Goes through cfg().set(), the path that also saves the file, whereas setValue() on the item
    // is used below to prepare values.
    static void setItem(kit::ConfigItem *item, const QVariant &value) { cfg().set(item, value); }

private slots:
    // Runs before each data row too, so the store is started again after a row has changed its
    // items.
    void init()
    {
        m_app.startStore();
        m_app.lines.clear();
    }

    void accentAndLines_data()
    {
        QTest::addColumn<kit::Theme>("mode");
        QTest::addColumn<std::optional<bool>>("systemDark");
        QTest::addColumn<ColorOption>("option");
        QTest::addColumn<QColor>("custom");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("accent");
        QTest::addColumn<QStringList>("lines");

        const QString applying = QStringLiteral("正在应用新的主题和样式...");
        // An empty optional means the system gave no answer, which is different from answering
        // false.
        const std::optional<bool> unknown;
        // An invalid QColor stands for no colour chosen. The default accent depends on the
        // resolved theme: #ed96a9 for dark, #28afe9 for light.
        QTest::newRow("defaults: dark") << kit::Theme::DARK << unknown << ColorOption::DEFAULT << QColor()
                                        << true << "#ed96a9" << QStringList{applying};
        QTest::newRow("light") << kit::Theme::LIGHT << unknown << ColorOption::DEFAULT << QColor() << false
                               << "#28afe9" << QStringList{applying};
        QTest::newRow("follow a dark system") << kit::Theme::AUTO << std::optional<bool>(true) << ColorOption::DEFAULT
                                              << QColor() << true << "#ed96a9" << QStringList{applying};
        QTest::newRow("follow a light system") << kit::Theme::AUTO << std::optional<bool>(false)
                                               << ColorOption::DEFAULT << QColor() << false << "#28afe9"
                                               << QStringList{applying};
        // Without an answer, follow-system ends up light.
        QTest::newRow("follow an unreadable system") << kit::Theme::AUTO << unknown << ColorOption::DEFAULT
                                                     << QColor() << false << "#28afe9" << QStringList{applying};
        // With no colour to use, the custom option falls back to the theme's default accent, and
        // the second line is not printed.
        QTest::newRow("custom without a colour") << kit::Theme::DARK << unknown << ColorOption::CUSTOM << QColor()
                                                 << true << "#ed96a9" << QStringList{applying};
        QTest::newRow("custom red") << kit::Theme::DARK << unknown << ColorOption::CUSTOM << QColor(Qt::red) << true
                                    << "#ff0000"
                                    << QStringList{applying, QStringLiteral("应用用户自定义主题色: #ff0000")};
        // A stored colour has no effect until the option is set to custom.
        QTest::newRow("chosen colour kept under default") << kit::Theme::LIGHT << unknown << ColorOption::DEFAULT
                                                          << QColor(Qt::red) << false << "#28afe9"
                                                          << QStringList{applying};
    }
    void accentAndLines()
    {
        QFETCH(kit::Theme, mode);
        QFETCH(std::optional<bool>, systemDark);
        QFETCH(ColorOption, option);
        QFETCH(QColor, custom);
        QFETCH(bool, dark);
        QFETCH(QString, accent);
        QFETCH(QStringList, lines);

        // Captured by copy, so the reader holds its own answer and does not depend on this row's
        // variable.
        kit::setSystemThemeReader([systemDark] { return systemDark; });
        // Set quietly: the connections are not made here, so this applies nothing yet.
        cfg().themeMode->setValue(QVariant::fromValue(mode));
        cfg().colorOption->setValue(QVariant::fromValue(option));
        // An empty QVariant stores the absence of a colour; a QVariant around an invalid QColor
        // would still hold a QColor.
        cfg().themeColor->setValue(custom.isValid() ? QVariant(custom) : QVariant());
        m_app.lines.clear();

        apply_theme_and_style();
        QCOMPARE(kit::isDarkTheme(), dark);
        QCOMPARE(kit::themeColor().name(), accent);
        QCOMPARE(m_app.lines, lines);
    }

    // Each real change runs one theme application; setting the value already held runs none.
    void changesRunTheApplication()
    {
        connect_theme_settings();
        // Applied once up front, so the lines counted below come from the changes alone.
        apply_theme_and_style();
        m_app.lines.clear();
        setItem(cfg().themeMode, QVariant::fromValue(kit::Theme::LIGHT));
        QCOMPARE(m_app.lines.size(), 1);
        QCOMPARE(kit::themeColor().name(), QStringLiteral("#28afe9"));
        setItem(cfg().themeMode, QVariant::fromValue(kit::Theme::LIGHT));
        QCOMPARE(m_app.lines.size(), 1);
        setItem(cfg().themeColor, QColor(0, 128, 0));
        setItem(cfg().colorOption, QVariant::fromValue(ColorOption::CUSTOM));
        // One line came from the switch to light. The colour change adds one, as the option is
        // still default, and the custom option adds two: the applying line and the line naming the
        // colour. That makes 4.
        QCOMPARE(m_app.lines.size(), 1 + 1 + 2);
        // 128 is 0x80, so QColor(0, 128, 0) is named #008000.
        QCOMPARE(kit::themeColor().name(), QStringLiteral("#008000"));
        // The colour's file goes to the working folder, the fixture's own.
        QVERIFY(QFile::exists(m_app.work.filePath(QStringLiteral("config/config.json"))));
    }

    // Under follow-system the system's answer is read when follow-system is chosen only.
    void followSystemIsReadOnce()
    {
        bool systemDark = false;
        // Captured by reference, so a second reading would return the value changed further down.
        // Theme and accent staying light shows that there was none.
        kit::setSystemThemeReader([&systemDark] { return std::optional<bool>(systemDark); });
        cfg().themeMode->setValue(QVariant::fromValue(kit::Theme::AUTO));
        apply_theme_and_style();
        QVERIFY(!kit::isDarkTheme());
        systemDark = true;
        apply_theme_and_style();
        QVERIFY(!kit::isDarkTheme());
        QCOMPARE(kit::themeColor().name(), QStringLiteral("#28afe9"));
    }

    // The relay reaches the home page 10 ms later, not at once.
    void homePageRefreshedLater()
    {
        ApplicationManager manager;
        // The manager creates its window from the event loop, so the test has to wait for the
        // pointer.
        QTRY_VERIFY(manager.main_window);
        CardDeckWidget *home = manager.main_window->deckWidget;
        // A red marker: as long as it is there, the delayed refresh has not run.
        home->view->setStyleSheet(QStringLiteral("#view { background: red; }"));
        apply_theme_and_style();
        QCOMPARE(home->view->styleSheet(), QStringLiteral("#view { background: red; }"));
        // QTRY_COMPARE runs the event loop, which lets the delayed refresh fire.
        QTRY_COMPARE(home->view->styleSheet(), QStringLiteral("#view { background: transparent; }"));
        QVERIFY(!home->viewport()->autoFillBackground());
    }

    // Light chosen with the real option on the settings page: restyled at once, the home page
    // refreshed 10 ms later, and the settings file holds the kit's "Light" and no appearance group.
    void lightFromTheSettingsPage()
    {
        apply_theme_and_style(); // as start-up does: dark
        // Connected after the first application and before the click, so the click's change is
        // what runs the next one.
        connect_theme_settings();
        ApplicationManager manager;
        QTRY_VERIFY(manager.main_window);
        Window &window = *manager.main_window;
        window.show();
        CardDeckWidget *home = window.deckWidget;
        QCOMPARE(home->styleSheet(), StyleSheet::LINK_CARD.content(kit::Theme::DARK));
        home->view->setStyleSheet(QStringLiteral("#view { background: red; }"));

        kit::RadioButton *light = nullptr;
        // Found by its visible label, so a renamed option fails at the check below rather than
        // clicking another button.
        for (kit::RadioButton *button : window.settingInterface->themeCard->findChildren<kit::RadioButton *>())
            if (button->text() == QStringLiteral("浅色"))
                light = button;
        QVERIFY(light);
        m_app.lines.clear();
        // Takes the user's whole path: button, setting card, config item, connected theme
        // application.
        QTest::mouseClick(light, Qt::LeftButton);

        QVERIFY(!kit::isDarkTheme());
        QCOMPARE(kit::themeColor().name(), QStringLiteral("#28afe9"));
        // An exact list, so one click must run one application and not several.
        QCOMPARE(m_app.lines, QStringList{QStringLiteral("正在应用新的主题和样式...")});
        QCOMPARE(home->styleSheet(), StyleSheet::LINK_CARD.content(kit::Theme::LIGHT));
        // The page itself is already light while its view still has the marker; the refresh of the
        // view comes later.
        QCOMPARE(home->view->styleSheet(), QStringLiteral("#view { background: red; }"));
        QTRY_COMPARE(home->view->styleSheet(), QStringLiteral("#view { background: transparent; }"));

        const QByteArray file = readBytes(config_file_path());
        // Prints the file's content if the check fails.
        QVERIFY2(file.contains("\"ThemeMode\": \"Light\""), file.constData());
        QVERIFY(!file.contains("Personalization"));
    }
};

QTEST_MAIN(TestThemeApplication)
#include "test_theme_application.moc"
