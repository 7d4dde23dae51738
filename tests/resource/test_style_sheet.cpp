/*
 * Checks how a style sheet picks its file for a theme, how it is applied to widgets and how
 * registered widgets are restyled when the theme or accent changes. Before each test the
 * configuration is reset and the program folder points at a temporary one, where the tests write
 * the sheets they need. The last test looks at the sheets laid out by the build instead. Theme,
 * accent and the list of registered widgets are shared by the whole process, so the order of the
 * switches within a test matters.
 */
#include "resource/common/style_sheet.h"

#include "kit/config_manager.h"
#include "kit/style_sheet_base.h"
#include "kit/theme.h"
#include "platform/program_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

// Reads like a named style sheet and counts how often its file is read.
class CountingSheet final : public kit::StyleSheetBase
{
public:
    explicit CountingSheet(QString folder) : m_folder(std::move(folder)) {}
    QString path(kit::Theme theme) const override
    {
        // AUTO names no file of its own, so it is resolved to the theme in force first; dark then
        // gives dark.qss.
        const kit::Theme t = theme == kit::Theme::AUTO ? kit::theme() : theme;
        return QDir(m_folder).filePath(kit::themeName(t).toLower() + QStringLiteral(".qss"));
    }
    QString content(kit::Theme theme) const override
    {
        // Counted before the base class reads, so an attempt on a missing file counts too.
        ++reads;
        return kit::StyleSheetBase::content(theme);
    }
    // Mutable because content() is const.
    mutable int reads = 0;

private:
    QString m_folder;
};

// Creates the parent folders first. The file is closed, and so flushed, when f goes out of scope,
// so a sheet read right after the call sees the full text.
void writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

} // namespace

class TestStyleSheet : public QObject
{
    Q_OBJECT
    QTemporaryDir m_program;

    QString sheetFile(const QString &theme, const QString &name) const
    {
        // For light and link_card this gives resource/qss/light/link_card.qss under the temporary
        // folder.
        return m_program.filePath(QStringLiteral("resource/qss/%1/%2.qss").arg(theme, name));
    }

private slots:
    void init()
    {
        kit::ConfigManager::resetForTests();
        // A fixed answer keeps the desktop that runs the tests from influencing the theme.
        kit::setSystemThemeReader([] { return std::optional<bool>(false); });
        platform::setProgramFolderForTests(m_program.path());
    }

    void cleanup() { platform::setProgramFolderForTests({}); }

    void path_data()
    {
        QTest::addColumn<int>("inForce");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("folder");
        // In the first two rows the theme in force is the opposite of the one asked for, so the
        // request has to win. The AUTO rows must follow the theme in force.
        QTest::newRow("dark asked") << int(kit::Theme::LIGHT) << int(kit::Theme::DARK) << "dark";
        QTest::newRow("light asked") << int(kit::Theme::DARK) << int(kit::Theme::LIGHT) << "light";
        QTest::newRow("follow system, light in force") << int(kit::Theme::LIGHT) << int(kit::Theme::AUTO) << "light";
        QTest::newRow("follow system, dark in force") << int(kit::Theme::DARK) << int(kit::Theme::AUTO) << "dark";
    }
    void path()
    {
        QFETCH(int, inForce);
        QFETCH(int, asked);
        QFETCH(QString, folder);
        kit::setTheme(kit::Theme(inForce));
        const QString before = QDir::currentPath();
        QDir::setCurrent(QDir::tempPath()); // the working directory plays no part
        const QString path = StyleSheet::AVATAR_WIDGET.path(kit::Theme(asked));
        QDir::setCurrent(before);
        QCOMPARE(path, sheetFile(folder, QStringLiteral("avatar_widget")));
    }

    void applyReadsTheThemesFileAndFollowsSwitches()
    {
        writeText(sheetFile("light", "link_card"), "QWidget { color: black; }");
        writeText(sheetFile("dark", "link_card"), "QWidget { color: white; }");
        kit::setTheme(kit::Theme::LIGHT);
        QWidget w;
        // Styles the widget at once and also registers it: the switches below change its sheet
        // without another apply.
        StyleSheet::LINK_CARD.apply(&w);
        QCOMPARE(w.styleSheet(), QStringLiteral("QWidget { color: black; }"));

        kit::setTheme(kit::Theme::DARK);
        QCOMPARE(w.styleSheet(), QStringLiteral("QWidget { color: white; }"));

        // A missing file gives an empty sheet; a file that comes back is read at the next switch.
        QFile::remove(sheetFile("light", "link_card"));
        kit::setTheme(kit::Theme::LIGHT);
        QCOMPARE(w.styleSheet(), QString());
        writeText(sheetFile("light", "link_card"), "QWidget { color: gray; }");
        // Light is already in force, so the detour through dark makes the next line a real switch
        // that reads the file again.
        kit::setTheme(kit::Theme::DARK);
        kit::setTheme(kit::Theme::LIGHT);
        QCOMPARE(w.styleSheet(), QStringLiteral("QWidget { color: gray; }"));
    }

    void registrationIsOnePerWidgetAndEndsWithIt()
    {
        CountingSheet sheet(m_program.path());
        // The count covers the whole process, so the test compares with its starting value and not
        // with zero.
        const int before = kit::registeredStyleSheetCount();
        auto w = std::make_unique<QWidget>();
        sheet.apply(w.get());
        sheet.apply(w.get());
        QCOMPARE(kit::registeredStyleSheetCount(), before + 1);
        // The applies above may have read the sheet, so counting starts afresh. One switch must
        // then cause one read, although apply ran twice.
        sheet.reads = 0;
        kit::setTheme(kit::Theme::DARK);
        QCOMPARE(sheet.reads, 1);

        // An accent change alone restyles every registered widget.
        kit::setThemeColor(QColor(255, 0, 0));
        QCOMPARE(sheet.reads, 2);

        // Destroying the widget ends its registration. The switch that follows finds nothing to
        // restyle, so reads stays at 2.
        w.reset();
        QCOMPARE(kit::registeredStyleSheetCount(), before);
        kit::setTheme(kit::Theme::LIGHT);
        QCOMPARE(sheet.reads, 2);
    }

    void accentPlaceholdersAreFilled()
    {
        kit::setThemeColor(QColor(0x28, 0xaf, 0xe9));
        const QString filled = kit::fillThemeColor(
            QStringLiteral("a { color: --ThemeColorPrimary; } b { color: --ThemeColorLight1; } c { x: --Other; }"));
        // The primary colour is checked in full, but for the light shade only the leading # is,
        // since its value is computed from the accent.
        QVERIFY(filled.startsWith(QLatin1String("a { color: #28afe9; } b { color: #")));
        QVERIFY(!filled.contains(QLatin1String("--ThemeColor")));
        // A placeholder with an unknown name is left as it stands.
        QVERIFY(filled.endsWith(QLatin1String("c { x: --Other; }")));
    }

    void shippedSheetsHaveTheirRules()
    {
        // The temporary folder set by init has to go first, or programFolder() below would not
        // start from the executable's own folder.
        platform::setProgramFolderForTests({});
        // The build lays resource/qss out beside the executables; tests sit one folder below.
        platform::setProgramFolderForTests(QDir(platform::programFolder()).absoluteFilePath(".."));
        kit::setTheme(kit::Theme::DARK);
        // Called without a theme, content() follows the one just set, so the same sheets are
        // checked again after the switch to light.
        QVERIFY(StyleSheet::LINK_CARD.content().contains(QLatin1String("color: white;")));
        QVERIFY(StyleSheet::AVATAR_WIDGET.content().contains(QLatin1String("rgb(255, 255, 255)")));
        kit::setTheme(kit::Theme::LIGHT);
        QVERIFY(StyleSheet::LINK_CARD.content().contains(QLatin1String("color: black;")));
        QVERIFY(StyleSheet::AVATAR_WIDGET.content().contains(QLatin1String("rgb(25, 25, 25)")));
        QVERIFY(StyleSheet::IMAGE_CROPPER_INTERFACE.content().contains(QLatin1String("QScrollArea#ImageScrollArea")));
    }
};

QTEST_MAIN(TestStyleSheet)
#include "test_style_sheet.moc"
