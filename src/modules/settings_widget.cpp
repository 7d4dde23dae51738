/*
 * Sets up an empty, frameless scroll area with a transparent background and object name.
 */
#include "modules/settings_widget.h"

SettingInterface::SettingInterface(QWidget *parent)
    : QScrollArea(parent)
{
    setStyleSheet(QStringLiteral("background: transparent;"));
    setObjectName(QStringLiteral("settingInterface"));
    setFrameShape(QFrame::NoFrame);
}
