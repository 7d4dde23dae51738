/*
 * Puts the window's icon and title in front of what the base title bar has already laid out, and
 * recolours the caption buttons for the theme. The window is looked up once, in the constructor,
 * so the bar has to be created inside its final window. Signals from that window then keep both
 * labels current.
 */
#include "kit/split_title_bar.h"

#include "kit/follow_theme.h"
#include "kit/theme_tokens.h"
#include "frameless/title_bar_button.h"

#include <QHBoxLayout>
#include <QLabel>

namespace kit {

SplitTitleBar::SplitTitleBar(QWidget *parent)
    : frameless::TitleBar(parent)
    , m_iconLabel(new QLabel(this))
    , m_titleLabel(new QLabel(this))
{
    setFixedHeight(48);
    m_iconLabel->setFixedSize(18, 18);
    m_titleLabel->setFont(uiFont(12));
    // The indexes count on each earlier insertion: 14 px margin, icon, 10 px gap, title.
    hBoxLayout()->insertSpacing(0, 14);
    hBoxLayout()->insertWidget(1, m_iconLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    hBoxLayout()->insertSpacing(2, 10);
    hBoxLayout()->insertWidget(3, m_titleLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);

    QWidget *host = window();
    auto showIcon = [this, host] { m_iconLabel->setPixmap(host->windowIcon().pixmap(18, 18)); };
    auto showTitle = [this, host] { m_titleLabel->setText(host->windowTitle()); };
    // The signals report only changes, so the present icon and title are fetched once here.
    showIcon();
    showTitle();
    connect(host, &QWidget::windowIconChanged, this, showIcon);
    connect(host, &QWidget::windowTitleChanged, this, showTitle);
    followTheme(this, [this] { restyle(); });
}

void SplitTitleBar::restyle()
{
    const ThemeTokens &t = tokens();
    const frameless::TitleBarButton::Colors plain{t.text, t.text, t.textSecondary, Qt::transparent,
                                                  t.subtleFillHover, t.subtleFillPressed};
    minButton()->setColors(plain);
    maxButton()->setColors(plain);
    // The close button turns red with a white glyph when hovered or pressed, in both themes.
    closeButton()->setColors({t.text, Qt::white, Qt::white, Qt::transparent, QColor(196, 43, 28),
                              QColor(200, 64, 49)});
    QPalette p = m_titleLabel->palette();
    p.setColor(QPalette::WindowText, t.text);
    m_titleLabel->setPalette(p);
}

} // namespace kit
