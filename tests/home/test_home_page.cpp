/*
 * Builds the deck page and single link cards as live widgets and checks their layout, colours,
 * picture scaling and click behaviour, largely by rendering them to images and sampling pixels.
 * Two settings drive the looks: the stored theme mode decides a card's face, the theme in force
 * decides the title's ink. Both outlive a single test, so they are put back to dark before each
 * test and each data row, after the store has been started once. Addresses that a click opens are
 * collected in a list, which the click tests compare with what they expect.
 */
#include "app/app_fixture.h"

#include "modules/home/card_deck_widget.h"
#include "modules/home/link_card.h"
#include "modules/home/link_cards.h"
#include "kit/config_item.h"
#include "kit/flow_layout.h"
#include "kit/icon_widget.h"
#include "kit/web_address.h"

#include "common/widget_fixture.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// A picture whose left quarter is red and the rest blue.
QString quarterPicture(const QTemporaryDir &dir, QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // The painter is a temporary, so it is gone, and painting has ended, before the picture is
    // saved. At 1000 columns the red part is columns 0 to 249, at 1920 it is 0 to 479.
    QPainter(&picture).fillRect(QRect(0, 0, size.width() / 4, size.height()), Qt::red);
    // The size is part of the name, so data rows of different sizes don't overwrite each other's
    // file in the shared directory.
    const QString path = dir.filePath(QStringLiteral("%1x%2.png").arg(size.width()).arg(size.height()));
    picture.save(path);
    return path;
}

// Changes the stored mode through the configuration item. Tests that also need a certain theme in
// force call kit::setTheme themselves, which lets the two differ.
void storeThemeMode(kit::Theme mode)
{
    cfg().themeMode->setValue(QVariant::fromValue(mode));
}

// Reads the cards in layout order, which is the order on screen, not the order of child widgets.
// An item that holds something other than a LinkCard gives a null entry, so the list still lines
// up with the layout's positions.
QList<LinkCard *> cardsOf(CardDeckWidget &page)
{
    QList<LinkCard *> cards;
    for (int i = 0; i < page.flowLayout->count(); ++i)
        cards << qobject_cast<LinkCard *>(page.flowLayout->itemAt(i)->widget());
    return cards;
}

// The strongest ink of a label: its text colour.
QRgb inkOf(QLabel *label)
{
    // Glyph edges are smoothed and only partly opaque, so the most opaque pixel is the one closest
    // to the pure text colour. On equal alpha the first one found stays; an image with no ink at
    // all gives 0.
    const QImage image = render(*label);
    QColor best(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > best.alpha())
                best = image.pixelColor(x, y);
    // Drops the alpha byte, so results compare directly with values such as 0xffffff.
    return best.rgb() & 0xffffff;
}

// Relative luminance (WCAG 2) of an sRGB colour.
double luminance(const QColor &colour)
{
    // Undoes the sRGB transfer curve per channel. The three weights below add up to 1, so white
    // gives 1 and black gives 0.
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// The contrast between a card's title colour and the mean of the face painted behind its text.
double titleContrast(LinkCard *card)
{
    const QColor ink = QColor::fromRgb(inkOf(card->titleLabel));
    QImage face(card->size(), QImage::Format_ARGB32);
    face.fill(Qt::transparent);
    // With the children drawn too, the title's own ink would be averaged into its background.
    card->render(&face, QPoint(), QRegion(), QWidget::RenderFlags()); // the face alone, no children
    const QLabel *label = card->titleLabel;
    // Only the stretch the text really covers counts, not the label's full width, because the
    // picture beside a short title may be much lighter or darker.
    const QRect text(label->geometry().topLeft(),
                     QSize(label->fontMetrics().horizontalAdvance(label->text()), label->height()));
    double sum = 0;
    int count = 0;
    for (int y = text.top(); y <= text.bottom(); ++y) {
        // The text may be wider than the card, so columns stop at the image's last one. QRect's
        // right and bottom are inclusive, hence the <= in both loops.
        for (int x = text.left(); x <= std::min(text.right(), face.width() - 1); ++x) {
            sum += luminance(face.pixelColor(x, y));
            ++count;
        }
    }
    // Needs a title with some width: for an empty one no pixel is visited and count stays 0.
    const double behind = sum / count;
    const double front = luminance(ink);
    // Taking the larger luminance on top makes the ratio the same for light on dark and dark on
    // light. It runs from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
    return (std::max(behind, front) + 0.05) / (std::min(behind, front) + 0.05);
}

} // namespace

class TestHomePage : public QObject
{
    Q_OBJECT
    AppFixture m_app;
    // Holds the generated pictures for as long as the test object lives, so a card can load them
    // at any point of a test.
    QTemporaryDir m_pictures;

private slots:
    void initTestCase() { m_app.startStore(); }
    // Qt Test runs this before each test function and again before each data row, so a row that
    // switches to light can't influence the next one.
    void init()
    {
        storeThemeMode(kit::Theme::DARK);
        kit::setTheme(kit::Theme::DARK);
    }

    void fifteenCardsInListOrder()
    {
        CardDeckWidget page;
        QCOMPARE(page.objectName(), QStringLiteral("cardDeckWidget"));
        QCOMPARE(page.view->objectName(), QStringLiteral("view"));
        QCOMPARE(page.widget(), page.view);
        QVERIFY(page.widgetResizable());
        QCOMPARE(page.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(page.flowLayout->parentWidget(), page.view);
        QCOMPARE(page.flowLayout->contentsMargins(), QMargins(36, 20, 36, 36));
        QCOMPARE(page.flowLayout->horizontalSpacing(), 12);
        QCOMPARE(page.flowLayout->verticalSpacing(), 20);

        const QList<LinkCard *> cards = cardsOf(page);
        QCOMPARE(cards.size(), 15);
        for (int i = 0; i < 15; ++i) {
            const LinkCardEntry &entry = LINK_CARDS.at(i);
            // Must come before the member checks below, since cardsOf gives null for an item that
            // isn't a card.
            QVERIFY(cards.at(i));
            QCOMPARE(cards.at(i)->parentWidget(), page.view);
            QCOMPARE(cards.at(i)->titleLabel->text(), QString::fromUtf8(entry.title));
            QCOMPARE(cards.at(i)->url, QUrl(QString::fromUtf8(entry.url)));
            QVERIFY2(!cards.at(i)->pixmap.isNull(), entry.icon);
            // A card with another kind of address opens nothing when clicked, as
            // clicksOpenWebAddressesOnly expects, so every listed address has to pass.
            QVERIFY2(kit::isWebAddress(cards.at(i)->url), entry.url);
        }
    }

    void loadingAgainKeepsFifteen()
    {
        CardDeckWidget page;
        // The constructor has already loaded the cards. The guarded pointer turns null once the
        // first of them is destroyed.
        QPointer<LinkCard> old = cardsOf(page).first();
        page.loadCards();
        QCOMPARE(page.flowLayout->count(), 15);
        // No event loop runs here to carry out deleteLater, so pending deletions are delivered by
        // hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);
        // Searches the widget tree rather than the layout, which would reveal old cards taken out
        // of the layout but still alive under the view.
        QCOMPARE(page.view->findChildren<LinkCard *>().size(), 15);
    }

    // The deck follows the page's width; the page never scrolls sideways.
    void rowsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("perRow");
        // Margins take 36 on each side. 500 leaves 428: two cards need 2 * 198 + 12 = 408, three
        // need 618. 700 leaves 628, enough for three but not for the 828 of four.
        QTest::newRow("500: two a row") << 500 << 2;
        QTest::newRow("700: three a row") << 700 << 3;
    }
    void rowsFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, perRow);
        CardDeckWidget page;
        const int scrollBar = page.verticalScrollBar()->sizeHint().width();
        // Both rows make the content taller than 600, so the vertical bar shows and takes its
        // width from the page. Adding it beforehand leaves the view exactly the width under test.
        page.resize(width + scrollBar, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE(page.view->width(), width);
        // Division rounded up: 15 cards make 8 rows of two or 5 rows of three.
        const int rows = (15 + perRow - 1) / perRow;
        // Top margin, rows, gaps between rows, bottom margin: 1956 for 8 rows, 1236 for 5. Layout
        // settles through events, hence the retrying compare.
        QTRY_COMPARE(page.view->height(), 20 + rows * 220 + (rows - 1) * 20 + 36);
        const QList<LinkCard *> cards = cardsOf(page);
        // The card with index perRow is the first to wrap, so it starts the second row at the left
        // margin.
        QTRY_COMPARE(cards.at(perRow)->pos(), QPoint(36, 20 + 220 + 20));
        // The last card of the first row; 210 is a card's width of 198 plus the gap of 12.
        QCOMPARE(cards.at(perRow - 1)->pos(), QPoint(36 + (perRow - 1) * 210, 20));
        QVERIFY(!page.horizontalScrollBar()->isVisible());
    }

    void restylingTwiceChangesNothing()
    {
        CardDeckWidget page;
        const QString sheet = page.styleSheet();
        // Makes sure there is a real sheet to compare, as two empty ones would also be equal.
        QVERIFY(sheet.contains(QLatin1String("#titleLabel")));
        QCOMPARE(page.view->styleSheet(), QStringLiteral("#view { background: transparent; }"));
        QVERIFY(!page.viewport()->autoFillBackground());
        page.updateTheme();
        page.updateTheme();
        page.applyStyle();
        QCOMPARE(page.styleSheet(), sheet);
        QCOMPARE(page.view->styleSheet(), QStringLiteral("#view { background: transparent; }"));
        QVERIFY(!page.viewport()->autoFillBackground());
    }

    // Titles take the sheet of the theme in force; faces the stored mode (follow-system paints light).
    void titlesFollowTheThemeInForce_data()
    {
        QTest::addColumn<kit::Theme>("stored");
        QTest::addColumn<kit::Theme>("inForce");
        QTest::addColumn<QRgb>("title");
        QTest::newRow("light") << kit::Theme::LIGHT << kit::Theme::LIGHT << QRgb(0x000000);
        QTest::newRow("follow a dark system") << kit::Theme::AUTO << kit::Theme::DARK << QRgb(0xffffff);
        QTest::newRow("dark") << kit::Theme::DARK << kit::Theme::DARK << QRgb(0xffffff);
    }
    void titlesFollowTheThemeInForce()
    {
        QFETCH(kit::Theme, stored);
        QFETCH(kit::Theme, inForce);
        QFETCH(QRgb, title);
        // Starts from the opposite theme, so the page is built with the other ink and the expected
        // colour can only come from the later switch.
        kit::setTheme(kit::Theme::DARK == inForce ? kit::Theme::LIGHT : kit::Theme::DARK);
        CardDeckWidget page;
        page.resize(700, 600);
        page.show();
        storeThemeMode(stored);
        kit::setTheme(inForce);
        page.updateTheme();
        QCOMPARE(inkOf(cardsOf(page).first()->titleLabel), title);
    }

    // Every title stays readable over its picture in either theme (4.5:1, the usual floor for text).
    void titlesReadableOverEveryPicture_data()
    {
        QTest::addColumn<kit::Theme>("theme");
        QTest::newRow("light") << kit::Theme::LIGHT;
        QTest::newRow("dark") << kit::Theme::DARK;
    }
    void titlesReadableOverEveryPicture()
    {
        QFETCH(kit::Theme, theme);
        storeThemeMode(theme);
        kit::setTheme(theme);
        CardDeckWidget page;
        page.resize(1200, 900);
        page.show();
        // titleContrast reads each label's geometry, which the layout has to have set first.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        for (LinkCard *card : cardsOf(page)) {
            const double contrast = titleContrast(card);
            QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1: %2:1").arg(card->titleLabel->text()).arg(contrast)));
        }
    }

    void cardParts()
    {
        LinkCard card(QStringLiteral(":/images/card_github.png"), QStringLiteral("A title much wider than the card"),
                      QStringLiteral("https://example.org/"));
        QCOMPARE(card.size(), QSize(198, 220));
        QCOMPARE(card.minimumSize(), card.maximumSize());
        QCOMPARE(card.cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(card.hasMouseTracking());
        QCOMPARE(card.titleLabel->objectName(), QStringLiteral("titleLabel"));
        QVERIFY(!card.titleLabel->wordWrap());
        // Leaves 12 pixels to the right and bottom edges: 198 - 170 - 16 and 220 - 192 - 16.
        QCOMPARE(card.urlWidget->geometry(), QRect(170, 192, 16, 16));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QCOMPARE(card.titleLabel->geometry().left(), 24);
        // 198 less 24 on each side; the long title neither widens the label nor the fixed-size
        // card.
        QCOMPARE(card.titleLabel->geometry().width(), 150);
        // QRect's bottom is the last row inside, 206 here, which leaves the 13 rows 207 to 219
        // below the label.
        QCOMPARE(card.titleLabel->geometry().bottom(), 220 - 13 - 1);
    }

    // Without a picture: the background, the gradient and the hover overlay of the stored mode.
    void faceColours_data()
    {
        QTest::addColumn<kit::Theme>("stored");
        QTest::addColumn<bool>("hover");
        QTest::addColumn<QColor>("top");
        QTest::addColumn<QColor>("bottom");
        QTest::newRow("dark") << kit::Theme::DARK << false << QColor(39, 39, 39) << QColor(8, 8, 8);
        QTest::newRow("dark, hovered") << kit::Theme::DARK << true << QColor(60, 60, 60) << QColor(32, 32, 32);
        QTest::newRow("light") << kit::Theme::LIGHT << false << QColor(249, 249, 249) << QColor(103, 103, 103);
        QTest::newRow("light, hovered") << kit::Theme::LIGHT << true << QColor(239, 239, 239)
                                        << QColor(99, 99, 99);
        // The theme in force is still dark from init, so light colours here show that the face
        // goes by the stored mode alone.
        QTest::newRow("follow system: light colours") << kit::Theme::AUTO << false << QColor(249, 249, 249)
                                                      << QColor(103, 103, 103);
    }
    void faceColours()
    {
        QFETCH(kit::Theme, stored);
        QFETCH(bool, hover);
        QFETCH(QColor, top);
        QFETCH(QColor, bottom);
        storeThemeMode(stored);
        // The path has no picture behind it and the title is empty, so neither can colour the
        // sampled pixels.
        LinkCard card(QStringLiteral(":/images/none.png"), QString(), QStringLiteral("https://example.org/"));
        QVERIFY(card.pixmap.isNull());
        if (hover) {
            // Sent straight to the card, so the result doesn't depend on where the real pointer
            // is.
            QEnterEvent enter(QPointF(50, 50), QPointF(50, 50), QPointF(50, 50));
            QApplication::sendEvent(&card, &enter);
        }
        const QImage image = render(card);
        // Allows 3 steps per channel for rounding in blending. That still tells the hover states
        // apart: the closest pair, 103 and 99, differs by 4.
        auto near = [](const QColor &a, const QColor &b) {
            return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
        };
        QVERIFY2(near(image.pixelColor(100, 40), top), qPrintable(image.pixelColor(100, 40).name()));
        QVERIFY2(near(image.pixelColor(100, 219), bottom), qPrintable(image.pixelColor(100, 219).name()));
        QCOMPARE(image.pixelColor(100, 40).alpha(), 255);
        // The corners outside the rounding stay unpainted.
        for (const QPoint corner : {QPoint(0, 0), QPoint(197, 0), QPoint(0, 219), QPoint(197, 219)})
            QCOMPARE(image.pixelColor(corner).alpha(), 0);

        // Leaving must take the overlay away again without moving the title.
        if (hover) {
            const QRect title = card.titleLabel->geometry();
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&card, &leave);
            QVERIFY(!near(render(card).pixelColor(100, 40), top));
            QCOMPARE(card.titleLabel->geometry(), title);
        }
    }

    // The picture covers the card, centred, its offsets truncated toward zero.
    void pictureCoversTheCard_data()
    {
        // The height fits exactly and the sides are cropped. For the wide picture (198 - 391) / 2
        // is -96.5, truncated to -96; a quarter of 391 is 97.75, which puts the edge at 1.75.
        // Sampled columns keep off the edge, where scaling blends the colours.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("redUpTo");    // a column still red
        QTest::addColumn<int>("blueFrom");   // a column already blue
        // 1000 x 1000 is drawn 220 x 220 at (-11, 0): its quarter line at x = 44.
        QTest::newRow("square") << QSize(1000, 1000) << 41 << 47;
        // 1920 x 1080 is drawn 391 x 220 at (-96, 0): its quarter line at x = 1.75.
        QTest::newRow("wide") << QSize(1920, 1080) << 0 << 4;
    }
    void pictureCoversTheCard()
    {
        QFETCH(QSize, size);
        QFETCH(int, redUpTo);
        QFETCH(int, blueFrom);
        storeThemeMode(kit::Theme::DARK);
        LinkCard card(quarterPicture(m_pictures, size), QString(), QStringLiteral("https://example.org/"));
        const QImage image = render(card);
        // Row 60 lies below the rounded corners, which matters for column 0, and high enough that
        // the gradient leaves the colours strong.
        const QColor red = image.pixelColor(redUpTo, 60);
        const QColor blue = image.pixelColor(blueFrom, 60);
        QVERIFY2(red.red() > 200 && red.blue() < 60, qPrintable(red.name()));
        QVERIFY2(blue.blue() > 200 && blue.red() < 60, qPrintable(blue.name()));
        QVERIFY(image.pixelColor(100, 219).blue() < 100); // darkened at the bottom
    }

    // Any release opens the address, wherever the pointer is by then; no other address is opened.
    void releaseOpensTheAddress_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("left") << Qt::LeftButton << QPoint(100, 100);
        QTest::newRow("right") << Qt::RightButton << QPoint(100, 100);
        QTest::newRow("middle") << Qt::MiddleButton << QPoint(100, 100);
        QTest::newRow("after leaving the card") << Qt::LeftButton << QPoint(400, 400);
        QTest::newRow("on the title") << Qt::LeftButton << QPoint(40, 195);
        QTest::newRow("on the link icon") << Qt::LeftButton << QPoint(177, 199);
    }
    void releaseOpensTheAddress()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QPoint, at);
        UrlCatcher urls;
        LinkCard card(QString(), QStringLiteral("GitHub"), QStringLiteral("https://github.com/"));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QTest::mousePress(&card, button, {}, QPoint(100, 100));
        // Over the title or icon the release goes to that child, so it has to reach the card from
        // there. Outside the card, as at (400, 400), childAt finds nothing and the card gets it,
        // as a widget holding the mouse would.
        QWidget *target = card.childAt(at) ? card.childAt(at) : &card;
        // Positions are relative to the receiver: (177, 199) on the card becomes (7, 7) on the
        // icon at (170, 192).
        QTest::mouseRelease(target, button, {}, target->mapFrom(&card, at));
        // Comparing the whole list also proves that the press opened nothing and the release
        // opened the address just once.
        QCOMPARE(urls.opened, QList<QUrl>{QUrl(QStringLiteral("https://github.com/"))});
    }

    // A double click arrives as press, release, press (the double click), release: two opens.
    void clicksOpenWebAddressesOnly_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("opened");
        QTest::newRow("double click") << "https://github.com/" << 2 << 2;
        QTest::newRow("no web address") << "http://example.org/" << 1 << 0;
    }
    void clicksOpenWebAddressesOnly()
    {
        QFETCH(QString, address);
        QFETCH(int, clicks);
        QFETCH(int, opened);
        UrlCatcher urls;
        LinkCard card(QString(), QStringLiteral("GitHub"), address);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // Each click ends in a release of its own, so the count of opens follows the count of
        // clicks unless the address is refused.
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(urls.opened.size(), opened);
    }
};

QTEST_MAIN(TestHomePage)
#include "test_home_page.moc"
