/*
 * Builds a scrolling page whose inner view holds one LinkCard for each LINK_CARDS entry. The
 * constructor names and styles the view, then fills its flow layout. Later restyling goes through
 * applyStyle alone and leaves the cards in place.
 */
#include "modules/home/card_deck_widget.h"

#include "modules/home/link_card.h"
#include "modules/home/link_cards.h"
#include "resource/common/style_sheet.h"
#include "kit/flow_layout.h"

CardDeckWidget::CardDeckWidget(QWidget *parent)
    : kit::SmoothScrollArea(parent)
    , view(new QWidget(this))
    , flowLayout(new kit::FlowLayout(view, kit::FlowLayout::Motion::Animated))
{
    _initWidget();
    loadCards();
}

void CardDeckWidget::_initWidget()
{
    setWidget(view);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Named before applyStyle runs, because the #view rule there finds the widget by this name.
    view->setObjectName(QStringLiteral("view"));
    setObjectName(QStringLiteral("cardDeckWidget"));
    applyStyle();
    flowLayout->setContentsMargins(36, 20, 36, 36);
    flowLayout->setVerticalSpacing(20);
    flowLayout->setHorizontalSpacing(12);
}

void CardDeckWidget::applyStyle()
{
    setStyleSheet(QString());
    view->setStyleSheet(QString());
    StyleSheet::LINK_CARD.apply(this);
    viewport()->setAutoFillBackground(false);
    // The id selector confines the rule to the view; a bare declaration would cascade into the
    // cards.
    view->setStyleSheet(QStringLiteral("#view { background: transparent; }"));
    update();
    view->update();
}

void CardDeckWidget::updateTheme()
{
    applyStyle();
}

void CardDeckWidget::loadCards()
{
    // Taking index 0 empties the layout, since the remaining items move down after each removal.
    while (QLayoutItem *item = flowLayout->takeAt(0)) {
        if (QWidget *card = item->widget())
            card->deleteLater();
        delete item;
    }
    for (const LinkCardEntry &entry : LINK_CARDS)
        flowLayout->addWidget(new LinkCard(QString::fromUtf8(entry.icon), QString::fromUtf8(entry.title),
                                           QString::fromUtf8(entry.url), view));
}
