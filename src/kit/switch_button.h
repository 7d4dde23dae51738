#pragma once

#include <QAbstractButton>

namespace kit {

// An on/off switch in the kit's look: a pill whose knob sits right and fills with the
// accent while on, with "开" or "关" beside it.
class SwitchButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SwitchButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
};

} // namespace kit
