#pragma once

#include "kit/push_button.h"

namespace kit {

// The main action of a view: a push button filled with the accent colour.
// Kit icons on it are drawn in the colour for text on the accent.
class PrimaryPushButton : public PushButton
{
    Q_OBJECT
public:
    explicit PrimaryPushButton(QWidget *parent = nullptr);
    explicit PrimaryPushButton(const QString &text, QWidget *parent = nullptr);
    PrimaryPushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

protected:
    QColor fillColor() const override;
    QColor borderColor() const override;
    QColor textColor() const override;
    QIcon::Mode iconMode() const override { return QIcon::Selected; }
};

} // namespace kit
