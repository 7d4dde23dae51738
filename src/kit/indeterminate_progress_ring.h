#pragma once

#include <QWidget>

class QVariantAnimation;

namespace kit {

// A ring whose accent-coloured arc spins while the ring is shown; it pauses while hidden,
// so a window kept hidden costs nothing.
class IndeterminateProgressRing : public QWidget
{
    Q_OBJECT
public:
    explicit IndeterminateProgressRing(QWidget *parent = nullptr);

    bool isSpinning() const;
    int strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(int width);

    QSize sizeHint() const override { return {80, 80}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *m_start = nullptr;  // where the arc begins, degrees
    QVariantAnimation *m_length = nullptr; // how long the arc is, degrees
    int m_strokeWidth = 6;
};

} // namespace kit
