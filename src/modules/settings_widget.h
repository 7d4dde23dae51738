/*
 * Declares a QScrollArea subclass that adds nothing beyond its constructor.
 */
#pragma once

#include <QScrollArea>

// The settings page.
class SettingInterface : public QScrollArea
{
    Q_OBJECT
public:
    explicit SettingInterface(QWidget *parent = nullptr);
};
