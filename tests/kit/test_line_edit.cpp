/*
 * Checks the kit's line edit through its text, its palette and grabbed pixels. The pixel tests put
 * fields on a host widget, show it and read colours from a screenshot, because a style sheet on an
 * ancestor can change what is painted while the properties stay the same. The theme is shared by
 * the whole process and is not restored, so each test that depends on colour sets it first.
 */
#include "kit/line_edit.h"
#include "kit/theme.h"
#include "kit/theme_tokens.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QTest>

class TestLineEdit : public QObject
{
    Q_OBJECT
private slots:
    void clearButtonUsesTheKitGlyph()
    {
        kit::LineEdit edit;
        edit.setClearButtonEnabled(true);
        // This is the object name Qt gives its built-in clear action. It is internal to Qt, so the
        // lookup is verified before use.
        QAction *clear = edit.findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction"));
        QVERIFY(clear);
        QCOMPARE(clear->icon().name(), QStringLiteral("close"));
    }

    void passwordEchoMasksButKeepsText()
    {
        kit::LineEdit edit;
        edit.setEchoMode(QLineEdit::Password);
        edit.show();
        QTest::keyClicks(&edit, QStringLiteral("s3cret"));
        QCOMPARE(edit.text(), QStringLiteral("s3cret"));
        QVERIFY(edit.displayText() != edit.text());
        // One mask character for each of the six typed.
        QCOMPARE(edit.displayText().size(), 6);
    }

    // A style sheet on an ancestor puts the field under the style-sheet style, which
    // must not bring back an opaque white base in the dark theme.
    void darkFieldUnderStyledParent()
    {
        kit::setTheme(kit::Theme::DARK);
        QWidget panel;
        panel.setStyleSheet(QStringLiteral("QLabel{ font: 13px 'Microsoft YaHei' }"));
        panel.setAutoFillBackground(true);
        QPalette p;
        // The lightness of this colour is (42 + 25) / 2 = 33, well under the limit of 80 below,
        // while a white base would give 255.
        p.setColor(QPalette::Window, QColor(25, 33, 42));
        panel.setPalette(p);
        auto *edit = new kit::LineEdit(&panel);
        edit->setGeometry(10, 10, 200, 33);
        panel.resize(220, 53);
        panel.show();
        const QImage shot = panel.grab().toImage();
        // The field covers rows 10 to 42, so row 26 is its middle. It holds no text that could be
        // hit instead.
        const QColor inside = shot.pixelColor(100, 26);
        QVERIFY2(inside.lightness() < 80, qPrintable(inside.name()));
        QCOMPARE(edit->palette().color(QPalette::Text), QColor(Qt::white));
    }

    // Laid out at its minimum width, a field still shows its whole placeholder, not an ellipsis.
    void placeholderFitsTheMinimumWidth_data()
    {
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<bool>("clearButton");
        QTest::newRow("tag field") << QStringLiteral("要添加的标签") << true;
        QTest::newRow("replace field") << QStringLiteral("替换为新标签") << true;
        QTest::newRow("no clear button") << QStringLiteral("example@example.com") << false;
    }
    void placeholderFitsTheMinimumWidth()
    {
        QFETCH(QString, placeholder);
        QFETCH(bool, clearButton);
        QWidget host;
        host.resize(820, 80);
        // A width of 0 stands for the field's own minimum. The hint is read after the placeholder
        // and the clear button are set, since both may affect it.
        auto field = [&](int width, int y) {
            auto *edit = new kit::LineEdit(&host);
            edit->setPlaceholderText(placeholder);
            edit->setClearButtonEnabled(clearButton);
            edit->setFocusPolicy(Qt::NoFocus); // both unfocused, so they differ only in width
            edit->setGeometry(0, y, width > 0 ? width : edit->minimumSizeHint().width(), edit->height());
            return edit;
        };
        const kit::LineEdit *narrow = field(0, 0);
        const kit::LineEdit *wide = field(800, 40);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The 4 pixels are slack after the last glyph. The check below makes sure that the
        // compared area ends inside the narrow field.
        const int textEnd = narrow->textMargins().left() + narrow->fontMetrics().horizontalAdvance(placeholder) + 4;
        QVERIFY(textEnd < narrow->width());
        const QImage shot = host.grab().toImage();
        // For a field 33 high this takes rows 2 to 29 and leaves out the three at the bottom.
        const QRect text(2, 2, textEnd - 2, narrow->height() - 5); // inside the border and the underline
        // The wide field has room to spare and serves as the reference: an ellipsis in the narrow
        // one would change the pixels.
        QCOMPARE(shot.copy(text), shot.copy(text.translated(0, wide->y())));
    }

    // Under an ancestor's "background: transparent" the standard menu came up see-through.
    void contextMenuInTheKitColours()
    {
        kit::setTheme(kit::Theme::LIGHT);
        QWidget host;
        host.setStyleSheet(QStringLiteral("background: transparent"));
        auto *edit = new kit::LineEdit(&host);
        edit->setText(QStringLiteral("abc"));
        host.resize(200, 40);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The event is sent directly, so the menu must open without blocking. Otherwise
        // sendEvent() would not return while it is up, and the lines below could not look at it.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), edit->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(edit, &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        const QImage shot = menu->grab().toImage();
        // Sampled near the bottom edge. The match is exact, so a background blended with what lies
        // behind would fail.
        QCOMPARE(shot.pixelColor(menu->width() / 2, menu->height() - 3), kit::tokens().layerBackground);
        menu->close();
    }

    void textColourFollowsTheme()
    {
        kit::setTheme(kit::Theme::LIGHT);
        kit::LineEdit edit;
        const QColor light = edit.palette().color(QPalette::Text);
        kit::setTheme(kit::Theme::DARK);
        QCOMPARE(edit.palette().color(QPalette::Text), QColor(Qt::white));
        // Without this, a field that is white in both themes would pass.
        QVERIFY(light != QColor(Qt::white));
    }
};

QTEST_MAIN(TestLineEdit)
#include "test_line_edit.moc"
