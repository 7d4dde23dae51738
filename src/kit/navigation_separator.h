#pragma once

#include "kit/navigation_widget.h"

namespace kit {

// A thin line between groups of navigation items.
class NavigationSeparator : public NavigationWidget
{
    Q_OBJECT
public:
    explicit NavigationSeparator(QWidget *parent = nullptr);

    void setCompacted(bool compacted) override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kit
