#pragma once

#include "kit/setting_card.h"

namespace kit {

class ComboBox;
class OptionsConfigItem;

// A setting card with a drop-down list of an options item's options (the n-th text names
// the n-th option): it shows the item's value, stores each choice through the kit's
// settings manager and follows later changes.
class ComboBoxSettingCard : public SettingCard
{
    Q_OBJECT
public:
    ComboBoxSettingCard(OptionsConfigItem *item, const QIcon &icon, const QString &title, const QString &content,
                        const QStringList &texts, QWidget *parent = nullptr);

    QString currentText() const;

private:
    OptionsConfigItem *m_item;
    ComboBox *m_box = nullptr;
};

} // namespace kit
