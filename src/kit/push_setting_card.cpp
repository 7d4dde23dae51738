/*
 * Extends the row built by SettingCard with a button and relays its click from signal to signal,
 * with no slot in between.
 */
#include "kit/push_setting_card.h"

#include "kit/push_button.h"

#include <QHBoxLayout>

namespace kit {

PushSettingCard::PushSettingCard(const QString &buttonText, const QIcon &icon, const QString &title,
                                 const QString &content, QWidget *parent)
    : SettingCard(icon, title, content, parent)
    , m_button(new PushButton(buttonText, this))
{
    // The row already ends in a stretch, which pushes the button right.
    hBoxLayout()->addWidget(m_button);
    connect(m_button, &PushButton::clicked, this, &PushSettingCard::clicked);
}

QString PushSettingCard::buttonText() const
{
    return m_button->text();
}

} // namespace kit
