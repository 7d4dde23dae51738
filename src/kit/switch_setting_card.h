#pragma once

#include "kit/setting_card.h"

namespace kit {

class ConfigItem;
class SwitchButton;

// A setting card with an on/off switch for a true/false item: it shows the item's value,
// stores each flip through the kit's settings manager and follows later changes.
class SwitchSettingCard : public SettingCard
{
    Q_OBJECT
public:
    SwitchSettingCard(const QIcon &icon, const QString &title, const QString &content, ConfigItem *item,
                      QWidget *parent = nullptr);

    bool isChecked() const;

private:
    ConfigItem *m_item;
    SwitchButton *m_switch = nullptr;
};

} // namespace kit
