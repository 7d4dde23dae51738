/*
 * Builds a frameless widget that stacks a logo, a progress ring and a line of text in one centred
 * column. Everything happens in the constructor, and Qt's parent ownership frees the children.
 */
#include "modules/splash_screen.h"

#include "kit/indeterminate_progress_ring.h"
#include "kit/theme.h"

#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

LoadingSplashScreen::LoadingSplashScreen(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // A plain QWidget subclass doesn't paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);

    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);

    auto *logo = new QLabel(this);
    logo->setPixmap(QIcon(QStringLiteral(":/images/Main_LOGO.svg")).pixmap(128, 128));
    logo->setAlignment(Qt::AlignCenter);

    spinner = new kit::IndeterminateProgressRing(this);
    spinner->setFixedSize(60, 60);

    auto *text = new QLabel(QStringLiteral("正在为您准备 Quorbel Pellim..."), this);
    text->setFont(QFont(QStringLiteral("Segoe UI"), 12));
    text->setAlignment(Qt::AlignCenter);

    // The child labels inherit this sheet, so the text colour set here reaches them too.
    setStyleSheet(kit::isDarkTheme() ? QStringLiteral("background-color: #202020; color: #FFFFFF;")
                                     : QStringLiteral("background-color: #F9F9F9; color: #000000;"));

    // Equal stretches above and below keep the column vertically centred.
    layout->addStretch();
    layout->addWidget(logo);
    layout->addSpacing(20);
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    layout->addSpacing(15);
    layout->addWidget(text);
    layout->addStretch();
}
