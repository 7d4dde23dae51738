/*
 * Appends a link button to a setting card's row and keeps no copy of the address or text, so both
 * getters read them from the button.
 */
#include "kit/hyperlink_card.h"

#include "kit/hyperlink_button.h"

#include <QHBoxLayout>

namespace kit {

HyperlinkCard::HyperlinkCard(const QUrl &url, const QString &linkText, const QIcon &icon, const QString &title,
                             const QString &content, QWidget *parent)
    : SettingCard(icon, title, content, parent)
    , m_link(new HyperlinkButton(url, linkText, this))
{
    hBoxLayout()->addWidget(m_link);
}

QUrl HyperlinkCard::url() const
{
    return m_link->url();
}

QString HyperlinkCard::linkText() const
{
    return m_link->text();
}

} // namespace kit
