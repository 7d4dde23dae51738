/*
 * Provides a vertically scrolling area with a transparent inner widget for cards; updateTheme()
 * styles it at construction and can be called again.
 */
#include "modules/card_deck_widget.h"

#include "resource/common/style_sheet.h"

CardDeckWidget::CardDeckWidget(QWidget *parent)
    : QScrollArea(parent)
    , view(new QWidget(this))
{
    // The "#view" rule in updateTheme() finds the widget by this name.
    view->setObjectName(QStringLiteral("view"));
    setObjectName(QStringLiteral("cardDeckWidget"));
    setWidget(view);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    updateTheme();
}

void CardDeckWidget::updateTheme()
{
    // Old sheets are cleared first, so the new ones start from nothing.
    setStyleSheet(QString());
    view->setStyleSheet(QString());
    StyleSheet::LINK_CARD.apply(this);
    viewport()->setAutoFillBackground(false);
    view->setStyleSheet(QStringLiteral("#view { background: transparent; }"));
    update();
    view->update();
}
