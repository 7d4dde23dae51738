/*
 * Draws icons into small images and judges them by their pixels. inkOf reduces a drawing to its
 * strongest colour, which the tests compare with what the theme and the icon mode call for. Tests
 * that pass LIGHT or DARK don't depend on the current theme; an icon made without one reads it,
 * and setTheme changes it for the whole process.
 */
#include "kit/fluent_icon.h"
#include "kit/theme.h"

#include <QDirIterator>
#include <QImage>
#include <QMetaEnum>
#include <QPainter>
#include <QTest>

namespace {

// The strongest-alpha pixel of an icon drawn at 32 x 32, as opaque RGB.
QColor inkOf(const QIcon &icon, QIcon::Mode mode = QIcon::Normal)
{
    const QImage image = icon.pixmap(QSize(32, 32), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
    // Starting fully transparent means an icon that draws nothing yields alpha 0, which fails the
    // check in everyIconDraws.
    QColor best(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > best.alpha())
                best = c;
        }
    return best;
}

} // namespace

class TestFluentIcon : public QObject
{
    Q_OBJECT
private slots:
    void everyIconDraws()
    {
        int count = 0;
        // The loop relies on the values running from 0 without gaps and on VIEW being the last
        // one.
        for (int i = 0; i <= int(kit::FluentIcon::VIEW); ++i, ++count) {
            const auto which = kit::FluentIcon(i);
            QVERIFY2(QFile::exists(kit::iconPath(which)), qPrintable(kit::iconPath(which)));
            QVERIFY2(inkOf(kit::icon(which, kit::Theme::LIGHT)).alpha() > 150, qPrintable(kit::iconPath(which)));
        }
        // Every file of the set is reachable from the enumeration.
        int files = 0;
        for (QDirIterator it(QStringLiteral(":/kit/icons"), QDir::Files); it.hasNext(); it.next())
            ++files;
        QCOMPARE(files, count);
    }

    void colourFollowsTheme()
    {
        // rgb() sets the alpha byte to 0xff, so black reads 0xff000000 until the mask reduces it
        // to 0.
        QCOMPARE(inkOf(kit::icon(kit::FluentIcon::HOME, kit::Theme::LIGHT)).rgb() & 0xffffff, 0x000000u);
        QCOMPARE(inkOf(kit::icon(kit::FluentIcon::HOME, kit::Theme::DARK)).rgb() & 0xffffff, 0xffffffu);

        // AUTO chooses at each paint, so one QIcon follows a switch.
        const QIcon autoIcon = kit::icon(kit::FluentIcon::TAG);
        kit::setTheme(kit::Theme::DARK);
        QCOMPARE(inkOf(autoIcon).rgb() & 0xffffff, 0xffffffu);
        kit::setTheme(kit::Theme::LIGHT);
        QCOMPARE(inkOf(autoIcon).rgb() & 0xffffff, 0x000000u);
    }

    void modesUseTheirColours()
    {
        // On an accent fill the glyph turns white in the light theme.
        QCOMPARE(inkOf(kit::icon(kit::FluentIcon::SAVE, kit::Theme::LIGHT), QIcon::Selected).rgb() & 0xffffff,
                 0xffffffu);
        QVERIFY(inkOf(kit::icon(kit::FluentIcon::SAVE, kit::Theme::LIGHT), QIcon::Disabled).alpha()
                < inkOf(kit::icon(kit::FluentIcon::SAVE, kit::Theme::LIGHT)).alpha());
    }

    void sharpAtHighDensity()
    {
        // 16 logical pixels at a ratio of 2.0 need 32 device pixels.
        const QPixmap pm = kit::icon(kit::FluentIcon::CUT).pixmap(QSize(16, 16), 2.0);
        QCOMPARE(pm.size(), QSize(32, 32));
        QCOMPARE(pm.devicePixelRatio(), 2.0);
    }
};

QTEST_MAIN(TestFluentIcon)
#include "test_fluent_icon.moc"
