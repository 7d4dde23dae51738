/*
 * Sets the font and theme colour in one constructor, to which the other delegates with an empty
 * text.
 */
#include "kit/body_label.h"

#include "kit/follow_theme.h"
#include "kit/theme_tokens.h"

namespace kit {

BodyLabel::BodyLabel(QWidget *parent)
    : BodyLabel(QString(), parent)
{
}

BodyLabel::BodyLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setFont(uiFont(14));
    followThemeText(this);
}

} // namespace kit
