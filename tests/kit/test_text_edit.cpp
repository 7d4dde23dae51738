/*
 * Checks the editor's colours, its text round trip and its context menu. The text tests load a
 * string, edit it through key events or a cursor, and compare text() with what was loaded or
 * typed: separators from the loaded text must come back as the same characters, while breaks added
 * later read as line feeds. The colour tests read the palette or sample pixels from grabs and
 * compare them with the theme's tokens. Each colour test sets the process-wide theme first.
 */
#include "kit/text_edit.h"

#include "kit/theme.h"
#include "kit/theme_tokens.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>

#include <cstdlib>
#include <memory>

class TestTextEdit : public QObject
{
    Q_OBJECT

private slots:
    void paletteFollowsTheme();
    void paintsItsBoxUnderTheText_data();
    void paintsItsBoxUnderTheText();
    void textComesBackAsLoaded_data();
    void textComesBackAsLoaded();
    void editsReadAsTyped_data();
    void editsReadAsTyped();
    void pastedLineBreaksReadAsLf();
    void contextMenuInTheKitColours_data();
    void contextMenuInTheKitColours();
};

void TestTextEdit::paletteFollowsTheme()
{
    kit::setTheme(kit::Theme::LIGHT);
    const auto editor = std::make_unique<kit::TextEdit>();
    // The editor was built under LIGHT, so DARK comes first and both rounds are real switches. The
    // palette is read straight after setTheme(), without running the event loop, so it has to be
    // updated by then.
    for (const kit::Theme theme : {kit::Theme::DARK, kit::Theme::LIGHT}) {
        kit::setTheme(theme);
        const kit::ThemeTokens &t = kit::tokens(theme);
        const QPalette p = editor->palette();
        QCOMPARE(p.color(QPalette::Active, QPalette::Text), t.text);
        QCOMPARE(p.color(QPalette::Disabled, QPalette::Text), t.textDisabled);
        QCOMPARE(p.color(QPalette::Active, QPalette::Highlight), kit::themeColor());
        // The base must be transparent, or the viewport would cover the box that the editor paints
        // beneath the text.
        QCOMPARE(p.color(QPalette::Active, QPalette::Base), QColor(Qt::transparent));
    }
}

void TestTextEdit::paintsItsBoxUnderTheText_data()
{
    QTest::addColumn<kit::Theme>("theme");
    QTest::newRow("light") << kit::Theme::LIGHT;
    QTest::newRow("dark") << kit::Theme::DARK;
}

void TestTextEdit::paintsItsBoxUnderTheText()
{
    QFETCH(kit::Theme, theme);

    kit::setTheme(theme);
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette background;
    background.setColor(QPalette::Window, kit::tokens().windowBackground);
    window.setPalette(background);
    // Declared after the window, so it is destroyed first and leaves its parent's child list; the
    // window then does not delete it a second time.
    const auto owned = std::make_unique<kit::TextEdit>();
    QAbstractScrollArea *editor = owned.get();
    editor->setParent(&window);
    editor->setGeometry(10, 10, 200, 120);
    window.resize(220, 140);

    const QImage shot = window.grab().toImage();
    const qreal r = window.devicePixelRatio();
    // The editor covers x 10 to 209 and y 10 to 129. (5, 60) therefore lies in the window's left
    // rim, and (110, 70) in the middle of the editor, clear of its border.
    const QColor outside = shot.pixelColor(QPoint(5, 60) * r);
    const QColor inside = shot.pixelColor(QPoint(110, 70) * r);
    QCOMPARE(outside, kit::tokens().windowBackground);
    // The box's fill shows through the viewport: the inside differs from the window.
    QVERIFY(inside != outside);
    // The fill should be a slight tint of the window's colour; an opaque box of a contrasting
    // colour, such as black in the light theme, exceeds the 40 steps.
    QVERIFY(qAbs(inside.lightness() - outside.lightness()) < 40);
}

void TestTextEdit::textComesBackAsLoaded_data()
{
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QString>("text");
    const auto same = [](const char *name, const QString &text) { QTest::newRow(name) << text << text; };
    same("plain", QStringLiteral("a, b"));
    same("empty", QString());
    same("line feeds", QStringLiteral("a,\nb\n\nc\n"));
    // From here to the frame marks the rows use characters that QTextEdit::toPlainText() replaces
    // with a plain space or a line feed. text() has to give them back unchanged, also at the ends
    // and next to real line feeds.
    same("no-break space", QStringLiteral("a\u00A0b, \u00A0"));
    same("line separator", QStringLiteral("a\u2028b"));
    same("paragraph separator", QStringLiteral("a\u2029b"));
    same("separators at both ends", QStringLiteral("\u2029\u2028a\u2028\u2029"));
    same("mixed breaks", QStringLiteral("a\u2029b\nc\u2028d\n\u2029e"));
    same("frame marks", QStringLiteral("a\uFDD0b\uFDD1c"));
    // The astral character takes two QChars, so it shows whether both halves of the pair survive
    // the round trip.
    same("tab, BOM, astral", QStringLiteral("\uFEFF\ta, ") + QString::fromUcs4(U"\U0001F600"));
    // Carriage returns are the exception to the exact round trip: CR LF and a lone CR each come
    // back as one LF.
    QTest::newRow("CR LF as LF") << QStringLiteral("a\r\nb\r\n") << QStringLiteral("a\nb\n");
    QTest::newRow("lone CR as LF") << QStringLiteral("a\rb\r") << QStringLiteral("a\nb\n");
}

void TestTextEdit::textComesBackAsLoaded()
{
    QFETCH(QString, loaded);
    QFETCH(QString, text);
    kit::TextEdit editor;
    QSignalSpy changed(&editor, &QTextEdit::textChanged);
    editor.setPlainText(loaded);
    QCOMPARE(editor.text(), text);
    // From outside, a load must look like one clean step: a single textChanged, no modified mark
    // and nothing to undo, whatever the editor does to remember the loaded separators.
    QCOMPARE(changed.size(), 1);
    QVERIFY(!editor.document()->isModified());
    QVERIFY(!editor.document()->isUndoAvailable());
    // Loading again replaces everything noted for the text before.
    editor.setPlainText(QStringLiteral("x\ny"));
    QCOMPARE(editor.text(), QStringLiteral("x\ny"));
}

void TestTextEdit::editsReadAsTyped_data()
{
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("keys"); // \n presses Enter, \r Shift+Enter, \b Backspace
    QTest::addColumn<QString>("text");
    // Positions in this string: a 0, no-break space 1, b 2, paragraph separator 3, c 4, line
    // separator 5, d 6. A cursor at 3 is thus before the paragraph separator, at 4 after it and at
    // 6 after the line separator; -1 stands for the end.
    const QString mixed = QStringLiteral("a\u00A0b\u2029c\u2028d");
    QTest::newRow("typed at the end") << mixed << -1 << ", e" << mixed + ", e";
    QTest::newRow("typed at the start") << mixed << 0 << "x " << "x " + mixed;
    // Two paragraph breaks now stand side by side in the document. The loaded one must keep its
    // character and only the typed one reads as LF, so breaks have to be told apart one by one.
    QTest::newRow("Enter after a paragraph separator is LF")
        << mixed << 4 << "\n" << QStringLiteral("a\u00A0b\u2029\nc\u2028d");
    QTest::newRow("Enter before a paragraph separator is LF")
        << mixed << 3 << "\n" << QStringLiteral("a\u00A0b\n\u2029c\u2028d");
    // QTextEdit inserts U+2028 for Shift+Enter, the same character as the loaded separator, yet
    // the typed one must read as LF.
    QTest::newRow("Shift+Enter is LF") << mixed << -1 << "\r" << mixed + "\n";
    QTest::newRow("Shift+Enter after a loaded line separator is LF")
        << mixed << 6 << "\r" << QStringLiteral("a\u00A0b\u2029c\u2028\nd");
    // Backspace at 4 removes the character at 3 and joins b with c. Everything behind moves down
    // by one, and the line separator, now at 4, must still be known as a loaded one.
    QTest::newRow("paragraph separator deleted") << mixed << 4 << "\b" << QStringLiteral("a\u00A0bc\u2028d");
    QTest::newRow("line separator deleted") << mixed << 6 << "\b" << QStringLiteral("a\u00A0b\u2029cd");
}

void TestTextEdit::editsReadAsTyped()
{
    QFETCH(QString, loaded);
    QFETCH(int, position);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    kit::TextEdit editor;
    editor.setPlainText(loaded);
    QTextCursor cursor = editor.textCursor();
    if (position < 0)
        cursor.movePosition(QTextCursor::End);
    else
        cursor.setPosition(position);
    editor.setTextCursor(cursor);
    // Real key events, so that the text passes through the editor's own key handling rather than
    // being inserted by the cursor.
    for (const QChar c : keys) {
        if (c == u'\n')
            QTest::keyClick(&editor, Qt::Key_Return);
        else if (c == u'\r')
            QTest::keyClick(&editor, Qt::Key_Return, Qt::ShiftModifier);
        else if (c == u'\b')
            QTest::keyClick(&editor, Qt::Key_Backspace);
        else
            QTest::keyClicks(&editor, QString(c));
    }
    QCOMPARE(editor.text(), text);
    QVERIFY(editor.document()->isModified());
}

// Inserted HTML puts U+2028 into the document for the br tag. That one must read as LF, while the
// loaded U+2028 before it stays and the inserted no-break space is kept.
void TestTextEdit::pastedLineBreaksReadAsLf()
{
    kit::TextEdit editor;
    editor.setPlainText(QStringLiteral("a\u2028b"));
    QTextCursor cursor = editor.textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertHtml(QStringLiteral("c<br>d&nbsp;e"));
    QCOMPARE(editor.text(), QStringLiteral("a\u2028bc\nd\u00A0e"));
}


namespace {

// The pixel of the rectangle that stands out most from the background: the ink of its text.
QColor inkIn(const QImage &image, const QRect &rect, const QColor &background)
{
    QColor ink = background;
    // Any distance beats -1, so the first pixel is taken even if it equals the background. For an
    // empty rectangle the background itself is returned.
    int best = -1;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int distance = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                                 + std::abs(c.blue() - background.blue());
            if (distance > best) {
                best = distance;
                ink = c;
            }
        }
    }
    return ink;
}

// Searches by object name, which does not change with the language of the menu's texts. Returns
// null if no action has the name, so callers must check.
QAction *actionNamed(QMenu *menu, const QString &objectName)
{
    for (QAction *action : menu->actions()) {
        if (action->objectName() == objectName)
            return action;
    }
    return nullptr;
}

} // namespace

// Under the page stack's "background: transparent" the standard menu came up as a black box
// whose disabled entries looked like the enabled ones.
void TestTextEdit::contextMenuInTheKitColours_data()
{
    QTest::addColumn<kit::Theme>("theme");
    QTest::newRow("light") << kit::Theme::LIGHT;
    QTest::newRow("dark") << kit::Theme::DARK;
}

void TestTextEdit::contextMenuInTheKitColours()
{
    QFETCH(kit::Theme, theme);
    kit::setTheme(theme);
    QWidget host;
    host.setStyleSheet(QStringLiteral("background: transparent"));
    auto *editor = new kit::TextEdit(&host);
    // Freshly loaded text can be selected but offers nothing to undo, which gives the menu one
    // enabled and one disabled entry to compare.
    editor->setPlainText(QStringLiteral("abc"));
    host.resize(300, 200);
    editor->resize(300, 200);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    const QPoint at(20, 20);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, editor->viewport()->mapToGlobal(at));
    QApplication::sendEvent(editor->viewport(), &event);
    // The event returns while the menu is still open, so the menu is picked up as the
    // application's active popup.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    const QImage shot = menu->grab().toImage();

    const kit::ThemeTokens &t = kit::tokens(theme);
    QAction *undo = actionNamed(menu, QStringLiteral("edit-undo"));
    QAction *selectAll = actionNamed(menu, QStringLiteral("select-all"));
    QVERIFY(undo && selectAll);
    QVERIFY(!undo->isEnabled());
    QVERIFY(selectAll->isEnabled());
    const QRect below = menu->actionGeometry(selectAll);
    // Two pixels in from the entry's right edge, beyond its text, so this is the plain fill that
    // both ink searches are measured against.
    const QColor background = shot.pixelColor(below.right() - 2, below.center().y());
    QCOMPARE(background, t.layerBackground);
    const QColor enabledInk = inkIn(shot, menu->actionGeometry(selectAll), background);
    const QColor disabledInk = inkIn(shot, menu->actionGeometry(undo), background);
    QVERIFY2(enabledInk != disabledInk, qPrintable(enabledInk.name()));
    // The enabled entry is written in the theme's text colour, so it reads on the fill.
    QVERIFY2(std::abs(enabledInk.lightness() - t.text.lightness()) < 40, qPrintable(enabledInk.name()));
    // Closed here so that no old popup is still active when the next row looks for its own.
    menu->close();
}

QTEST_MAIN(TestTextEdit)
#include "test_text_edit.moc"
