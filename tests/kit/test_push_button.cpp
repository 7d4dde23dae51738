/*
 * Checks the button at three levels: the colours it chooses for theme and state, the size it asks
 * for, and the pixels it draws. The colour test reads the choice directly through a subclass and
 * compares it with the theme's tokens. The size and radius tests render the button and look for
 * ink or transparency at chosen points. All of them depend on the process-wide theme, so each test
 * sets it itself.
 */
#include "kit/push_button.h"

#include "kit/theme.h"
#include "kit/theme_tokens.h"

#include <QPixmap>
#include <QTest>

namespace {

// The using-declarations take over the constructors and make fillColor and textColor public, so
// the test can compare exact colours without reading pixels.
class ProbeButton : public kit::PushButton
{
public:
    using kit::PushButton::PushButton;
    using kit::PushButton::fillColor;
    using kit::PushButton::textColor;
};

// Solid red, so that the icon's pixels can be told from text and fill by an exact comparison.
QIcon squareIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

} // namespace

class TestPushButton : public QObject
{
    Q_OBJECT

private slots:
    void colours_data();
    void colours();
    void sizeHintHoldsIconAndText_data();
    void sizeHintHoldsIconAndText();
    void radiusRoundsTheCorners();
};

void TestPushButton::colours_data()
{
    QTest::addColumn<kit::Theme>("theme");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("down");

    for (const kit::Theme theme : {kit::Theme::LIGHT, kit::Theme::DARK}) {
        const char *name = theme == kit::Theme::DARK ? "dark" : "light";
        QTest::addRow("%s, at rest", name) << theme << true << false;
        QTest::addRow("%s, pressed", name) << theme << true << true;
        QTest::addRow("%s, disabled", name) << theme << false << false;
    }
}

void TestPushButton::colours()
{
    QFETCH(kit::Theme, theme);
    QFETCH(bool, enabled);
    QFETCH(bool, down);

    ProbeButton button(squareIcon(), QStringLiteral(" 保存当前"));
    // The opposite theme goes first, so that the next call is a real switch even if the wanted
    // theme was already set.
    kit::setTheme(theme == kit::Theme::DARK ? kit::Theme::LIGHT : kit::Theme::DARK);
    kit::setTheme(theme); // colours are read when painting, so a switch after building counts
    button.setEnabled(enabled);
    button.setDown(down);
    const kit::ThemeTokens &t = kit::tokens(theme);
    // Disabled is asked before pressed, so a disabled button would be expected in its disabled
    // colours whatever its down state.
    const QColor fill = !enabled ? t.controlFillDisabled : down ? t.controlFillPressed : t.controlFill;
    const QColor text = !enabled ? t.textDisabled : down ? t.textSecondary : t.text;
    QCOMPARE(button.fillColor(), fill);
    QCOMPARE(button.textColor(), text);
}

void TestPushButton::sizeHintHoldsIconAndText_data()
{
    QTest::addColumn<bool>("withIcon");
    QTest::addColumn<QString>("text");

    QTest::newRow("text") << false << QStringLiteral(" 分析所有标签");
    QTest::newRow("icon and text") << true << QStringLiteral(" 保存所有更改");
    QTest::newRow("icon only") << true << QString();
}

void TestPushButton::sizeHintHoldsIconAndText()
{
    QFETCH(bool, withIcon);
    QFETCH(QString, text);

    kit::setTheme(kit::Theme::LIGHT);
    kit::PushButton button(withIcon ? squareIcon() : QIcon(), text);
    const QSize hint = button.sizeHint();
    QCOMPARE(hint.height(), 32);
    int content = button.fontMetrics().horizontalAdvance(text);
    if (withIcon)
        content += button.iconSize().width();
    // More than 16 pixels must remain beside the content. For the icon alone the text advance is
    // 0, so the hint must exceed the icon's width plus 16.
    QVERIFY2(hint.width() > content + 16, qPrintable(QString::number(hint.width())));

    // At its hint the whole text is drawn: the right half of the button holds text pixels.
    button.resize(hint);
    const QImage shot = button.grab().toImage();
    const QColor textColour = kit::tokens().text;
    bool inkRight = false;
    // Starts at the middle and stays 8 pixels away from the edges, so the button's border is not
    // taken for text.
    for (int x = hint.width() / 2; x < hint.width() - 8 && !inkRight; ++x) {
        for (int y = 8; y < hint.height() - 8; ++y) {
            const QColor c = shot.pixelColor(QPoint(x, y) * button.devicePixelRatio());
            // Red counts as well because the icon-only row has no text: there the right part of
            // the centred icon is the only ink to find.
            if (qAbs(c.lightness() - textColour.lightness()) < 60 || c == QColor(Qt::red))
                inkRight = true;
        }
    }
    QVERIFY(inkRight);
}

void TestPushButton::radiusRoundsTheCorners()
{
    kit::setTheme(kit::Theme::LIGHT);
    kit::PushButton button(QStringLiteral("X"));
    button.setFixedSize(22, 22);
    // Renders with DrawChildren only, without the window background, so places the button leaves
    // unpainted keep alpha 0. The image has one pixel per logical unit, so points need no scaling
    // here, unlike in a grab.
    const auto alphaAt = [&button](QPoint p) {
        QImage shot(button.size(), QImage::Format_ARGB32);
        shot.fill(Qt::transparent);
        button.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        return shot.pixelColor(p).alpha();
    };
    // The theme's radius of 5 leaves (2, 2) inside the box; a radius of 11 makes a circle.
    QVERIFY(alphaAt({2, 2}) > 0);
    // With radius 5 the corner arc is centred on (5, 5), and the middle of pixel (2, 2) is about
    // 3.5 away, inside. With radius 11 the centre is (11, 11) and the same point is about 12 away,
    // outside the circle.
    button.setRadius(11);
    QCOMPARE(alphaAt({2, 2}), 0);
    QVERIFY(alphaAt({11, 1}) > 0);

    // The text fits the small button whole: "X" is drawn, not elided to "…".
    kit::PushButton same(QStringLiteral("X"));
    const QRect glyph = same.fontMetrics().boundingRect(QStringLiteral("X"));
    QImage shot(button.size(), QImage::Format_ARGB32);
    shot.fill(Qt::transparent);
    button.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    // Both limits start outside the image. If no ink is found the measured width is -1 - 22 + 1 =
    // -22, so the check below fails instead of passing by chance.
    int inkLeft = 22;
    int inkRight = -1;
    for (int x = 0; x < 22; ++x)
        for (int y = 6; y < 16; ++y)
            if (qAbs(shot.pixelColor(x, y).lightness() - kit::tokens().text.lightness()) < 60
                && shot.pixelColor(x, y).alpha() > 200) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
    // Three pixels are allowed for soft glyph edges that are too light to pass the lightness test
    // above.
    QVERIFY2(inkRight - inkLeft + 1 >= glyph.width() - 3, qPrintable(QStringLiteral("%1..%2").arg(inkLeft).arg(inkRight)));
}

QTEST_MAIN(TestPushButton)
#include "test_push_button.moc"
