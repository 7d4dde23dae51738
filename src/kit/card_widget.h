#pragma once

#include <QFrame>

namespace kit {

// A rounded panel in the layer colour with a hairline border, for grouping controls.
class CardWidget : public QFrame
{
    Q_OBJECT
public:
    explicit CardWidget(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kit
