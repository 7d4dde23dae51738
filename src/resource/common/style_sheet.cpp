/*
 * Defines the named style sheets and builds each one's path from the program folder, the theme and
 * its value.
 */
#include "resource/common/style_sheet.h"

#include "platform/program_folder.h"

#include <QDir>

const StyleSheet StyleSheet::LINK_CARD(QStringLiteral("link_card"));
const StyleSheet StyleSheet::IMAGE_CROPPER_INTERFACE(QStringLiteral("image_cropper_interface"));
const StyleSheet StyleSheet::AVATAR_WIDGET(QStringLiteral("avatar_widget"));

QString StyleSheet::path(kit::Theme theme) const
{
    // AUTO is resolved on every call, so the path follows a change of theme. With the dark theme,
    // LINK_CARD gives resource/qss/dark/link_card.qss.
    const kit::Theme resolved = theme == kit::Theme::AUTO ? kit::theme() : theme;
    return QDir(platform::programFolder())
        .filePath(QStringLiteral("resource/qss/%1/%2.qss")
                      .arg(kit::themeName(resolved).toLower(), m_value));
}
