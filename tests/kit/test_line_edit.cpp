#include "kit/line_edit.h"
#include "kit/theme.h"

#include <QAction>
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
