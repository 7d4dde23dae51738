/*
 * Lays out a settings row once, in the constructor, and paints the card face behind it. The
 * content passed in decides both the card's height and whether a second line shows. Subclasses add
 * their controls through hBoxLayout() after this constructor has run.
 */
#include "kit/setting_card.h"

#include "kit/body_label.h"
#include "kit/follow_theme.h"
#include "kit/icon_widget.h"
#include "kit/internal/card_paint.h"
#include "kit/theme_tokens.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kit {

SettingCard::SettingCard(const QIcon &icon, const QString &title, const QString &content, QWidget *parent)
    : QWidget(parent)
    , m_icon(new IconWidget(icon, this))
    , m_title(new BodyLabel(title, this))
    , m_content(new QLabel(content, this))
    , m_row(new QHBoxLayout(this))
{
    setFixedHeight(content.isEmpty() ? 50 : 70);
    followTheme(this);
    m_icon->setFixedSize(16, 16);
    m_content->setFont(uiFont(12));
    // A hidden label takes no space in the column, so a lone title is centred in the 50 px card.
    m_content->setVisible(!content.isEmpty());
    followThemeText(m_content, &ThemeTokens::textSecondary);

    auto *text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(0);
    text->setAlignment(Qt::AlignVCenter);
    text->addWidget(m_title, 0, Qt::AlignLeft);
    text->addWidget(m_content, 0, Qt::AlignLeft);

    m_row->setContentsMargins(16, 0, 16, 0);
    m_row->setSpacing(0);
    m_row->setAlignment(Qt::AlignVCenter);
    m_row->addWidget(m_icon, 0, Qt::AlignLeft);
    m_row->addSpacing(16);
    m_row->addLayout(text);
    m_row->addSpacing(16);
    // Has to stay the last item added here: it takes up the spare width, so later widgets end up
    // at the right.
    m_row->addStretch(1);
}

QString SettingCard::title() const
{
    return m_title->text();
}

QString SettingCard::content() const
{
    return m_content->text();
}

void SettingCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    internal::paintCardFace(painter, rect());
}

} // namespace kit
