/*
 * Stacks a title over a nested column of cards, so adding a card never has to account for the
 * title's position.
 */
#include "kit/setting_card_group.h"

#include "kit/subtitle_label.h"

#include <QVBoxLayout>

namespace kit {

SettingCardGroup::SettingCardGroup(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_title(new SubtitleLabel(title, this))
    , m_cards(new QVBoxLayout)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // With no default spacing, the gap under the title is exactly the 12 px added below.
    column->setSpacing(0);
    column->addWidget(m_title);
    column->addSpacing(12);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(2);
    column->addLayout(m_cards);
}

QString SettingCardGroup::title() const
{
    return m_title->text();
}

void SettingCardGroup::addSettingCard(QWidget *card)
{
    // The group becomes the card's parent and so deletes it.
    card->setParent(this);
    m_cards->addWidget(card);
}

} // namespace kit
