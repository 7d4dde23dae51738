/*
 * Keeps a switch and a config item in step, in both directions. The item is not owned, must not be
 * null and has to outlive the card's use of it.
 */
#include "kit/switch_setting_card.h"

#include "kit/config_item.h"
#include "kit/config_manager.h"
#include "kit/switch_button.h"

#include <QHBoxLayout>

namespace kit {

SwitchSettingCard::SwitchSettingCard(const QIcon &icon, const QString &title, const QString &content,
                                     ConfigItem *item, QWidget *parent)
    : SettingCard(icon, title, content, parent)
    , m_item(item)
    , m_switch(new SwitchButton(this))
{
    // Set before toggled is connected, so showing the initial value does not store it again.
    m_switch->setChecked(item->value().toBool());
    hBoxLayout()->addWidget(m_switch);
    connect(m_switch, &SwitchButton::toggled, this, [this](bool on) { qconfig().set(m_item, on); });
    connect(item, &ConfigItem::valueChanged, this, [this](const QVariant &value) {
        // After the user's own flip the two already agree, which ends the round trip here.
        if (m_switch->isChecked() != value.toBool())
            m_switch->setChecked(value.toBool());
    });
}

bool SwitchSettingCard::isChecked() const
{
    return m_switch->isChecked();
}

} // namespace kit
