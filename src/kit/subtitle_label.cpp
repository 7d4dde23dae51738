/*
 * Sets the heading font once and leaves the text colour to the theme.
 */
#include "kit/subtitle_label.h"

#include "kit/follow_theme.h"
#include "kit/theme_tokens.h"

namespace kit {

SubtitleLabel::SubtitleLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setFont(uiFont(20, QFont::DemiBold));
    followThemeText(this);
}

} // namespace kit
