#pragma once

#include "kit/flip_view.h"

// The tag manager's image pane: a flip view whose pages keep their pictures' proportions,
// touch without gaps and are always as high as the pane.
class SingleImageFlipView : public kit::FlipView
{
    Q_OBJECT
public:
    explicit SingleImageFlipView(QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;
};
