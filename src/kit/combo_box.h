#pragma once

#include <QComboBox>

namespace kit {

// A drop-down list in the kit's look: a button-like box showing the current item and a
// chevron. Adding the first item makes it current, as with QComboBox. The wheel does not
// change the item: it scrolls whatever holds the box.
class ComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ComboBox(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
};

} // namespace kit
