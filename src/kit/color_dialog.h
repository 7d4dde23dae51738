#pragma once

#include <QColorDialog>

namespace kit {

// The kit's colour picker: Qt's colour dialog (never the platform's) in the theme's colours,
// modal over its parent window. exec() answers Accepted or Rejected; color() is the colour
// chosen in it.
class ColorDialog : public QColorDialog
{
    Q_OBJECT
public:
    enum class Alpha { Off, On };
    Q_ENUM(Alpha)

    ColorDialog(const QColor &color, const QString &title, QWidget *parent = nullptr, Alpha alpha = Alpha::Off);

    QColor color() const;
};

} // namespace kit
