#pragma once

#include "kit/theme.h"

#include <QIcon>

class QColor;
class QPainter;
class QRectF;

namespace kit {

// The kit's own line icons, drawn from SVG in one colour.
enum class FluentIcon {
    ACCEPT,
    ADD,
    ADD_TO,
    BRUSH,
    CANCEL,
    CHEVRON_DOWN,
    CHEVRON_LEFT,
    CHEVRON_RIGHT,
    CHEVRON_UP,
    CLOSE,
    CLOUD,
    CODE,
    COPY,
    CUT,
    DELETE,
    DOCUMENT,
    EDIT,
    FEEDBACK,
    FOLDER,
    HEART,
    HIDE,
    HOME,
    INFO,
    IOT,
    LANGUAGE,
    LINK,
    MENU,
    PALETTE,
    PEOPLE,
    PHOTO,
    QUESTION,
    REMOVE,
    SAVE,
    SAVE_AS,
    SEARCH,
    SETTING,
    SYNC,
    TAG,
    TILES,
    TRANSPARENT,
    VIDEO,
    VIEW,
};

// The icon's resource path, ":/kit/icons/<name>.svg".
QString iconPath(FluentIcon icon);

// The glyph colour for a theme: dark for LIGHT, white for DARK; AUTO is the theme in force.
QColor iconColor(Theme theme = Theme::AUTO);

// A QIcon drawn in the glyph colour of the theme. With AUTO the colour is chosen each
// time the icon paints, so it follows theme switches. The Disabled mode draws in the
// theme's disabled text colour, the Selected mode in the colour for text on the accent.
QIcon icon(FluentIcon icon, Theme theme = Theme::AUTO);

// Draws the icon into rect in the given colour.
void drawIcon(FluentIcon icon, QPainter *painter, const QRectF &rect, const QColor &color);

} // namespace kit
