#pragma once

#include <QLabel>

namespace kit {

// A section heading: the kit's font at 20 px, semi-bold, in the theme's text colour.
class SubtitleLabel : public QLabel
{
    Q_OBJECT
public:
    explicit SubtitleLabel(const QString &text, QWidget *parent = nullptr);
};

} // namespace kit
