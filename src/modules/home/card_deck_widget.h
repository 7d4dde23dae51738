#pragma once

#include "kit/smooth_scroll_area.h"

namespace kit {
class FlowLayout;
}

// The home page: a vertically scrolling deck of the link cards of LINK_CARDS, in rows
// that wrap at the page's width.
class CardDeckWidget : public kit::SmoothScrollArea
{
    Q_OBJECT
public:
    explicit CardDeckWidget(QWidget *parent = nullptr);

    // Both restyle the page: the named sheet applied afresh and the backgrounds transparent.
    // applyStyle runs once while the page is built, updateTheme after every theme change.
    void applyStyle();
    void updateTheme();
    // Fills the deck from LINK_CARDS; the cards already there are deleted later.
    void loadCards();

    QWidget *view = nullptr;
    kit::FlowLayout *flowLayout = nullptr;

private:
    void _initWidget();
};
