#include "kit/text_edit.h"

#include "kit/theme.h"
#include "kit/theme_tokens.h"

#include <QTest>

#include <memory>

class TestTextEdit : public QObject
{
    Q_OBJECT

private slots:
    void paletteFollowsTheme();
    void paintsItsBoxUnderTheText_data();
    void paintsItsBoxUnderTheText();
};

void TestTextEdit::paletteFollowsTheme()
{
    kit::setTheme(kit::Theme::LIGHT);
    const auto editor = std::make_unique<kit::TextEdit>();
    for (const kit::Theme theme : {kit::Theme::DARK, kit::Theme::LIGHT}) {
        kit::setTheme(theme);
        const kit::ThemeTokens &t = kit::tokens(theme);
        const QPalette p = editor->palette();
        QCOMPARE(p.color(QPalette::Active, QPalette::Text), t.text);
        QCOMPARE(p.color(QPalette::Disabled, QPalette::Text), t.textDisabled);
        QCOMPARE(p.color(QPalette::Active, QPalette::Highlight), kit::themeColor());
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
    const auto owned = std::make_unique<kit::TextEdit>();
    QAbstractScrollArea *editor = owned.get();
    editor->setParent(&window);
    editor->setGeometry(10, 10, 200, 120);
    window.resize(220, 140);

    const QImage shot = window.grab().toImage();
    const qreal r = window.devicePixelRatio();
    const QColor outside = shot.pixelColor(QPoint(5, 60) * r);
    const QColor inside = shot.pixelColor(QPoint(110, 70) * r);
    QCOMPARE(outside, kit::tokens().windowBackground);
    // The box's fill shows through the viewport: the inside differs from the window.
    QVERIFY(inside != outside);
    QVERIFY(qAbs(inside.lightness() - outside.lightness()) < 40);
}

QTEST_MAIN(TestTextEdit)
#include "test_text_edit.moc"
