/*
 * Keeps the page size equal to the pane: after the base class has handled a resize, the new size
 * is passed on.
 */
#include "modules/tag_manager/single_image_flip_view.h"

#include <QResizeEvent>

SingleImageFlipView::SingleImageFlipView(QWidget *parent)
    : kit::FlipView(parent)
{
    setAspectRatioMode(Qt::KeepAspectRatio);
    setSpacing(0);
}

void SingleImageFlipView::resizeEvent(QResizeEvent *event)
{
    kit::FlipView::resizeEvent(event);
    setItemSize(event->size());
}
