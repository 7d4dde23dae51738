#pragma once

#include <QProgressBar>

namespace kit {

// A thin Fluent progress bar: an accent line over a faint track, with the percentage
// beside it when the text is visible.
class ProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit ProgressBar(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kit
