/*
 * Renders a card off screen under each theme and compares single pixels with the theme's tokens,
 * then checks that a subtitle label recolours itself when the theme changes. The theme is shared
 * by the whole process through kit::setTheme(), so each test sets the one it needs before it
 * builds a widget.
 */
#include "kit/card_widget.h"
#include "kit/subtitle_label.h"

#include "kit/theme.h"
#include "kit/theme_tokens.h"

#include <QTest>

class TestCardWidget : public QObject
{
    Q_OBJECT

private slots:
    void cardPaintsTheLayerColourInsideRoundCorners_data();
    void cardPaintsTheLayerColourInsideRoundCorners();
    void subtitleFollowsTheTheme();
};

void TestCardWidget::cardPaintsTheLayerColourInsideRoundCorners_data()
{
    QTest::addColumn<kit::Theme>("theme");
    QTest::newRow("light") << kit::Theme::LIGHT;
    QTest::newRow("dark") << kit::Theme::DARK;
}

void TestCardWidget::cardPaintsTheLayerColourInsideRoundCorners()
{
    QFETCH(kit::Theme, theme);
    kit::setTheme(theme);
    kit::CardWidget card;
    card.resize(120, 60);
    QImage shot(card.size(), QImage::Format_ARGB32);
    shot.fill(Qt::transparent);
    // DrawChildren alone leaves out DrawWindowBackground. The image stays transparent where the
    // card paints nothing, which the corner check relies on.
    card.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(shot.pixelColor(60, 30), kit::tokens(theme).layerBackground);
    QCOMPARE(shot.pixelColor(0, 0).alpha(), 0);
}

void TestCardWidget::subtitleFollowsTheTheme()
{
    kit::setTheme(kit::Theme::LIGHT);
    kit::SubtitleLabel label(QStringLiteral("添加图片"));
    QCOMPARE(label.font().pixelSize(), 20);
    QCOMPARE(label.palette().color(QPalette::WindowText), kit::tokens(kit::Theme::LIGHT).text);
    kit::setTheme(kit::Theme::DARK);
    QCOMPARE(label.palette().color(QPalette::WindowText), kit::tokens(kit::Theme::DARK).text);
}

QTEST_MAIN(TestCardWidget)
#include "test_card_widget.moc"
