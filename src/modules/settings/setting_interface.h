#pragma once

#include "kit/smooth_scroll_area.h"

#include <QSet>
#include <QVariant>

class QLabel;

namespace kit {
class ComboBoxSettingCard;
class ConfigBase;
class ConfigItem;
class ExpandLayout;
class HyperlinkCard;
class OptionsSettingCard;
class PushSettingCard;
class SettingCard;
class SettingCardGroup;
class SwitchSettingCard;
} // namespace kit

// The settings page: appearance, theme colour and language (cfg), the online translation
// service's credentials (local_secrets_cfg), the about links and the footer. Every card
// stores its change the moment the user makes it and follows later changes of its item.
class SettingInterface : public kit::SmoothScrollArea
{
    Q_OBJECT
public:
    explicit SettingInterface(QWidget *parent = nullptr);

    // Shows customColorCard exactly while the stored colour option is CUSTOM; the argument
    // is not used.
    void onColorOptionChanged(const QVariant &option = QVariant());
    void showColorDialog();

    QWidget *scrollWidget = nullptr;
    kit::ExpandLayout *expandLayout = nullptr;
    kit::SettingCardGroup *personalGroup = nullptr;
    kit::OptionsSettingCard *themeCard = nullptr;
    kit::SwitchSettingCard *enableAcrylicCard = nullptr;
    kit::OptionsSettingCard *colorOptionCard = nullptr;
    kit::PushSettingCard *customColorCard = nullptr;
    kit::ComboBoxSettingCard *languageCard = nullptr;
    kit::SettingCardGroup *apiGroup = nullptr;
    kit::SettingCard *baiduAppIdCard = nullptr;
    kit::SettingCard *baiduAppKeyCard = nullptr;
    kit::SettingCardGroup *aboutGroup = nullptr;
    kit::HyperlinkCard *bilibiliCard = nullptr;
    kit::HyperlinkCard *githubCard = nullptr;
    kit::HyperlinkCard *xhsCard = nullptr;
    QLabel *copyrightLabel = nullptr;

private:
    kit::SettingCard *_create_api_setting_card(const QString &title, kit::ConfigItem *configItem,
                                               kit::ConfigBase *config_object, kit::SettingCardGroup *parent_group);
    void _initWidget();
    void _showSaveFailures(kit::ConfigBase *store);

    QSet<const kit::ConfigBase *> m_failingStores; // whose last save failed, its bar shown
};
