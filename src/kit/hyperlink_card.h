#pragma once

#include "kit/setting_card.h"

class QUrl;

namespace kit {

class HyperlinkButton;

// A setting card with a link at its right end that opens a web address in the browser.
class HyperlinkCard : public SettingCard
{
    Q_OBJECT
public:
    HyperlinkCard(const QUrl &url, const QString &linkText, const QIcon &icon, const QString &title,
                  const QString &content = QString(), QWidget *parent = nullptr);

    QUrl url() const;
    QString linkText() const;

private:
    HyperlinkButton *m_link = nullptr;
};

} // namespace kit
