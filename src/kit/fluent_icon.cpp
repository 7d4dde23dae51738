/*
 * Draws icons from SVG resources in a colour chosen at paint time. An icon's name gives its
 * resource path, svgTemplate() keeps the text read from there, and drawIcon() puts the colour in
 * and renders it. icon() wraps the same drawing in a QIcon engine that remembers the icon and
 * theme instead of pixels, so it stays sharp at any size and an AUTO icon takes the theme in force
 * when painted.
 */
#include "kit/fluent_icon.h"

#include "kit/theme_tokens.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

namespace kit {
namespace {

// The result is also the file name in the resource tree, so a new enumerator needs a case here and
// an SVG of that name. There is no default, which lets the compiler warn about a forgotten case;
// reaching the end is undefined behaviour.
QString iconName(FluentIcon icon)
{
    switch (icon) {
    case FluentIcon::ACCEPT: return QStringLiteral("accept");
    case FluentIcon::ADD: return QStringLiteral("add");
    case FluentIcon::ADD_TO: return QStringLiteral("add_to");
    case FluentIcon::BRUSH: return QStringLiteral("brush");
    case FluentIcon::CANCEL: return QStringLiteral("cancel");
    case FluentIcon::CHEVRON_DOWN: return QStringLiteral("chevron_down");
    case FluentIcon::CHEVRON_LEFT: return QStringLiteral("chevron_left");
    case FluentIcon::CHEVRON_RIGHT: return QStringLiteral("chevron_right");
    case FluentIcon::CHEVRON_UP: return QStringLiteral("chevron_up");
    case FluentIcon::CLOSE: return QStringLiteral("close");
    case FluentIcon::CLOUD: return QStringLiteral("cloud");
    case FluentIcon::CODE: return QStringLiteral("code");
    case FluentIcon::COPY: return QStringLiteral("copy");
    case FluentIcon::CUT: return QStringLiteral("cut");
    case FluentIcon::DELETE: return QStringLiteral("delete");
    case FluentIcon::DOCUMENT: return QStringLiteral("document");
    case FluentIcon::EDIT: return QStringLiteral("edit");
    case FluentIcon::FEEDBACK: return QStringLiteral("feedback");
    case FluentIcon::FOLDER: return QStringLiteral("folder");
    case FluentIcon::HEART: return QStringLiteral("heart");
    case FluentIcon::HIDE: return QStringLiteral("hide");
    case FluentIcon::HOME: return QStringLiteral("home");
    case FluentIcon::INFO: return QStringLiteral("info");
    case FluentIcon::IOT: return QStringLiteral("iot");
    case FluentIcon::LANGUAGE: return QStringLiteral("language");
    case FluentIcon::LINK: return QStringLiteral("link");
    case FluentIcon::MENU: return QStringLiteral("menu");
    case FluentIcon::PALETTE: return QStringLiteral("palette");
    case FluentIcon::PEOPLE: return QStringLiteral("people");
    case FluentIcon::PHOTO: return QStringLiteral("photo");
    case FluentIcon::QUESTION: return QStringLiteral("question");
    case FluentIcon::REMOVE: return QStringLiteral("remove");
    case FluentIcon::SAVE: return QStringLiteral("save");
    case FluentIcon::SAVE_AS: return QStringLiteral("save_as");
    case FluentIcon::SEARCH: return QStringLiteral("search");
    case FluentIcon::SETTING: return QStringLiteral("setting");
    case FluentIcon::SYNC: return QStringLiteral("sync");
    case FluentIcon::TAG: return QStringLiteral("tag");
    case FluentIcon::TILES: return QStringLiteral("tiles");
    case FluentIcon::TRANSPARENT: return QStringLiteral("transparent");
    case FluentIcon::VIDEO: return QStringLiteral("video");
    case FluentIcon::VIEW: return QStringLiteral("view");
    }
    Q_UNREACHABLE();
}

// The SVG text with its colour placeholder, read once per icon from the resource tree.
const QByteArray &svgTemplate(FluentIcon icon)
{
    // No lock guards the cache, so icons must be drawn from one thread. A later insertion may move
    // the entries, so callers should not hold on to the returned reference.
    static QHash<int, QByteArray> cache;
    auto it = cache.find(int(icon));
    if (it == cache.end()) {
        QFile file(iconPath(icon));
        // A file that does not open is stored as empty text: it is not tried again and its icon
        // draws nothing.
        it = cache.insert(int(icon), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return *it;
}

class FluentIconEngine final : public QIconEngine
{
public:
    FluentIconEngine(FluentIcon icon, Theme theme) : m_icon(icon), m_theme(theme) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        drawIcon(m_icon, painter, rect, color(mode));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // Qt passes the size in device pixels here.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pixmap(size);
        // A new pixmap holds undefined pixels, and the icon covers just part of them.
        pixmap.fill(Qt::transparent);
        {
            // The scope ends the painter before the pixmap is changed and returned.
            QPainter painter(&pixmap);
            paint(&painter, QRect(QPoint(), pixmap.size()), mode, state);
        }
        // Set after painting, because the rectangle above is in device pixels. A 32-pixel pixmap
        // at scale 2 measures 16 logical units, and with the ratio set earlier the icon would be
        // drawn twice too large.
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine *clone() const override { return new FluentIconEngine(m_icon, m_theme); }
    QString key() const override { return QStringLiteral("kit.FluentIcon"); }
    // The qualifier is needed because this member hides the free function of the same name.
    QString iconName() override { return kit::iconName(m_icon); }

private:
    QColor color(QIcon::Mode mode) const
    {
        const ThemeTokens &t = tokens(m_theme);
        switch (mode) {
        case QIcon::Disabled:
            return t.textDisabled;
        case QIcon::Selected:
            return t.textOnAccent;
        // Both take the plain icon colour, so hovering does not change the icon.
        case QIcon::Normal:
        case QIcon::Active:
            break;
        }
        return iconColor(m_theme);
    }

    FluentIcon m_icon;
    Theme m_theme;
};

} // namespace

QString iconPath(FluentIcon icon)
{
    return QStringLiteral(":/kit/icons/%1.svg").arg(iconName(icon));
}

QColor iconColor(Theme theme)
{
    // AUTO is resolved on each call, not when the icon is made. The parameter hides the function
    // theme(), hence the qualifier.
    const Theme resolved = theme == Theme::AUTO ? kit::theme() : theme;
    // White is opaque on dark; on light, black has alpha 228 of 255, about 89 percent.
    return resolved == Theme::DARK ? QColor(255, 255, 255) : QColor(0, 0, 0, 228);
}

QIcon icon(FluentIcon icon, Theme theme)
{
    // QIcon takes ownership of the engine.
    return QIcon(new FluentIconEngine(icon, theme));
}

void drawIcon(FluentIcon icon, QPainter *painter, const QRectF &rect, const QColor &color)
{
    // A copy, so the replacement below leaves the placeholder in the cached text for the next
    // colour.
    QByteArray svg = svgTemplate(icon);
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return;
    painter->save();
    // The hex name written into the SVG has no alpha, so it is applied here, multiplied with the
    // painter's own opacity: alpha 228 under a painter at 0.5 gives about 0.45. The restore below
    // puts the caller's opacity back.
    painter->setOpacity(painter->opacity() * color.alphaF());
    renderer.render(painter, rect);
    painter->restore();
}

} // namespace kit
