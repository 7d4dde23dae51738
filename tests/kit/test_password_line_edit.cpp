/*
 * Types into a password field and checks that the text is kept while the display shows only a mask
 * of the same length.
 */
#include "kit/password_line_edit.h"

#include <QTest>

class TestPasswordLineEdit : public QObject
{
    Q_OBJECT

private slots:
    // Every character masked, and nothing on the field that could reveal them.
    void masksWhatIsTyped()
    {
        kit::PasswordLineEdit field;
        field.show();
        QCOMPARE(field.echoMode(), QLineEdit::Password);
        QVERIFY(field.placeholderText().isEmpty());
        // Buttons inside a line edit are actions, so an empty list rules out one that shows the
        // password.
        QVERIFY(field.actions().isEmpty());
        QTest::keyClicks(&field, QStringLiteral("s3cret"));
        QCOMPARE(field.text(), QStringLiteral("s3cret"));
        QVERIFY(!field.displayText().contains(QLatin1String("s3cret")));
        QCOMPARE(field.displayText().size(), 6);
    }
};

QTEST_MAIN(TestPasswordLineEdit)
#include "test_password_line_edit.moc"
