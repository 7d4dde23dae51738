#pragma once

#include <QPushButton>
#include <QUrl>

namespace kit {

// A borderless button in the accent colour that opens its address, when it has a web
// (https) address, in the system's default browser.
class HyperlinkButton : public QPushButton
{
    Q_OBJECT
public:
    explicit HyperlinkButton(QWidget *parent = nullptr);
    HyperlinkButton(const QUrl &url, const QString &text, QWidget *parent = nullptr);

    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url) { m_url = url; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QUrl m_url;
};

} // namespace kit
