#pragma once

#include <QWidget>

namespace kit {
class IndeterminateProgressRing;
}

// The first window of a run: logo, spinning ring and one line of text, in the colours
// of the theme in force when it is built.
class LoadingSplashScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LoadingSplashScreen(QWidget *parent = nullptr);

    kit::IndeterminateProgressRing *spinner = nullptr;
};
