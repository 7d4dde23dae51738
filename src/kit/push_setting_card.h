#pragma once

#include "kit/setting_card.h"

namespace kit {

class PushButton;

// A setting card with one push button at its right end; clicked reports the button's click.
class PushSettingCard : public SettingCard
{
    Q_OBJECT
public:
    PushSettingCard(const QString &buttonText, const QIcon &icon, const QString &title,
                    const QString &content = QString(), QWidget *parent = nullptr);

    QString buttonText() const;

signals:
    void clicked();

private:
    PushButton *m_button = nullptr;
};

} // namespace kit
