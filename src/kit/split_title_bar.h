#pragma once

#include "frameless/title_bar.h"

class QLabel;

namespace kit {

// A 48 px title bar with the window's icon and title at the left and caption buttons in
// the theme's colours; it follows the window's title and icon. Laid over content (a
// picture, a navigation pane), it paints no background of its own.
class SplitTitleBar : public frameless::TitleBar
{
    Q_OBJECT
public:
    explicit SplitTitleBar(QWidget *parent);

    QLabel *iconLabel() const { return m_iconLabel; }
    QLabel *titleLabel() const { return m_titleLabel; }

private:
    void restyle();

    QLabel *m_iconLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
};

} // namespace kit
