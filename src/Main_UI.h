#pragma once

#include "kit/fluent_window.h"

class CardDeckWidget;
class ImageCropperApp;
class SettingInterface;
class TagManagerWidget;

// The working window: the four pages in a navigation window, the avatar item at the
// bottom of the pane, and the mica effect following the acrylic setting.
class Window : public kit::FluentWindow
{
    Q_OBJECT
public:
    // The author's page that the support box's yes button opens.
    static constexpr char AUTHOR_URL[] = "https://space.bilibili.com/";

    Window();

    // Refreshes the home page 10 ms later; every call starts its own timer.
    void onThemeChanged();
    void showMessageBox(bool checked = false);

    CardDeckWidget *deckWidget = nullptr;
    TagManagerWidget *tagManagementInterface = nullptr;
    ImageCropperApp *imageCroppingInterface = nullptr;
    SettingInterface *settingInterface = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _delayedThemeUpdate();
    void initNavigation();
    void initWindow();
};
