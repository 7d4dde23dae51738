#pragma once

#include "kit/navigation_widget.h"

#include <QImage>

// The author's round avatar at the bottom of the navigation pane, with the author's name
// while the pane is expanded. Not selectable: a click changes no page.
class AvatarWidget : public kit::NavigationWidget
{
    Q_OBJECT
public:
    explicit AvatarWidget(QWidget *parent = nullptr);

    QImage avatar;

protected:
    void paintEvent(QPaintEvent *event) override;
};
