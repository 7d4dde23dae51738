#pragma once

#include <QScrollArea>

// The home page: a scrolling deck of link cards.
class CardDeckWidget : public QScrollArea
{
    Q_OBJECT
public:
    explicit CardDeckWidget(QWidget *parent = nullptr);

    // Re-applies the page's named style sheet and keeps its backgrounds transparent.
    void updateTheme();

    QWidget *view = nullptr;
};
