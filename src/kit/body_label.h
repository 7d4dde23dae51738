#pragma once

#include <QLabel>

namespace kit {

// Body text in the kit's font (14 px) and the theme's text colour.
class BodyLabel : public QLabel
{
    Q_OBJECT
public:
    explicit BodyLabel(QWidget *parent = nullptr);
    explicit BodyLabel(const QString &text, QWidget *parent = nullptr);
};

} // namespace kit
