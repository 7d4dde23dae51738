/*
 * Turns wheel notches into short animations of the scroll bars. wheelEvent picks an axis and a
 * distance, and glide retargets that axis's animation, which writes its values into the bar. Each
 * axis has its own animation, so the two can run at once. Events that should not be animated go to
 * QScrollArea.
 */
#include "kit/smooth_scroll_area.h"

#include "kit/internal/scroll_bar_style.h"

#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace kit {

namespace {

QVariantAnimation *makeGlide(QScrollBar *bar, QObject *parent)
{
    auto *animation = new QVariantAnimation(parent);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // The bar is the connection's context, so the lambda cannot run after the bar is gone.
    QObject::connect(animation, &QVariantAnimation::valueChanged, bar,
                     [bar](const QVariant &value) { bar->setValue(value.toInt()); });
    return animation;
}

} // namespace

SmoothScrollArea::SmoothScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    internal::styleScrollBars(this);
    m_vertical = makeGlide(verticalScrollBar(), this);
    m_horizontal = makeGlide(horizontalScrollBar(), this);
}

void SmoothScrollArea::setScrollDuration(int milliseconds)
{
    // Zero, and any negative value clamped to it, makes wheelEvent skip the animation. A glide
    // already running keeps its old duration.
    m_duration = qMax(0, milliseconds);
}

void SmoothScrollArea::wheelEvent(QWheelEvent *event)
{
    // Touchpads send pixel deltas that already glide; only wheel notches are animated.
    if (!event->pixelDelta().isNull() || m_duration == 0) {
        QScrollArea::wheelEvent(event);
        return;
    }
    const QPoint steps = event->angleDelta();
    // A purely horizontal delta scrolls sideways by itself; Alt turns a vertical one sideways.
    const bool sideways = steps.x() != 0 && steps.y() == 0;
    const Qt::Orientation orientation =
        (sideways || event->modifiers() & Qt::AltModifier) ? Qt::Horizontal : Qt::Vertical;
    const int notches = sideways ? steps.x() : (steps.y() != 0 ? steps.y() : steps.x());
    QScrollBar *bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    // Nothing to scroll on this axis, so the base class decides what becomes of the event.
    if (bar->maximum() == bar->minimum()) {
        QScrollArea::wheelEvent(event);
        return;
    }
    // One notch (120) moves three single steps, as QScrollBar does by default.
    glide(orientation, -notches * bar->singleStep() * 3 / 120);
    event->accept();
}

void SmoothScrollArea::glide(Qt::Orientation orientation, int pixels)
{
    QScrollBar *bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    QVariantAnimation *animation = orientation == Qt::Vertical ? m_vertical : m_horizontal;
    // A notch during a glide adds to where the glide was going, so fast wheeling is not lost.
    const int from = bar->value();
    // Has to be read before stop(), which ends the Running state. With 60 px notches, a second
    // notch at value 30 starts from the old target 60 and glides from 30 to 120.
    const int start = animation->state() == QAbstractAnimation::Running
        ? animation->endValue().toInt() : from;
    const int target = qBound(bar->minimum(), start + pixels, bar->maximum());
    animation->stop();
    if (target == from)
        return;
    animation->setDuration(m_duration);
    animation->setStartValue(from);
    animation->setEndValue(target);
    animation->start();
}

} // namespace kit
