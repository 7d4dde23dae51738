#include "kit/line_edit.h"
#include "kit/theme.h"

#include <QAction>
#include <QImage>
#include <QTest>

class TestLineEdit : public QObject
{
    Q_OBJECT
private slots:
    void clearButtonUsesTheKitGlyph()
    {
        kit::LineEdit edit;
        edit.setClearButtonEnabled(true);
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
        p.setColor(QPalette::Window, QColor(25, 33, 42));
        panel.setPalette(p);
        auto *edit = new kit::LineEdit(&panel);
        edit->setGeometry(10, 10, 200, 33);
        panel.resize(220, 53);
        panel.show();
        const QImage shot = panel.grab().toImage();
        const QColor inside = shot.pixelColor(100, 26);
        QVERIFY2(inside.lightness() < 80, qPrintable(inside.name()));
        QCOMPARE(edit->palette().color(QPalette::Text), QColor(Qt::white));
    }

    void textColourFollowsTheme()
    {
        kit::setTheme(kit::Theme::LIGHT);
        kit::LineEdit edit;
        const QColor light = edit.palette().color(QPalette::Text);
        kit::setTheme(kit::Theme::DARK);
        QCOMPARE(edit.palette().color(QPalette::Text), QColor(Qt::white));
        QVERIFY(light != QColor(Qt::white));
    }
};

QTEST_MAIN(TestLineEdit)
#include "test_line_edit.moc"
