/*
 * Draws an arc whose start and length come from two endless animations. Their value changes
 * request repaints, and paintEvent reads both current values, so no angle is stored elsewhere.
 * Show and hide events run and pause the two together.
 */
#include "kit/indeterminate_progress_ring.h"

#include "kit/follow_theme.h"
#include "kit/theme_tokens.h"

#include <QPainter>
#include <QVariantAnimation>

namespace kit {

IndeterminateProgressRing::IndeterminateProgressRing(QWidget *parent)
    : QWidget(parent)
    , m_start(new QVariantAnimation(this))
    , m_length(new QVariantAnimation(this))
{
    m_start->setStartValue(0);
    // 1080 degrees is three whole turns, so the jump back to 0 at each loop lands on the same
    // angle and is not seen.
    m_start->setEndValue(1080);
    m_start->setDuration(2000);
    m_start->setLoopCount(-1);

    // The arc grows and shrinks while it turns.
    m_length->setStartValue(10);
    // The length peaks at 270 degrees after 500 ms and ends where it began, so its loops join
    // smoothly too.
    m_length->setKeyValueAt(0.5, 270);
    m_length->setEndValue(10);
    m_length->setDuration(1000);
    m_length->setEasingCurve(QEasingCurve::InOutSine);
    m_length->setLoopCount(-1);

    for (QVariantAnimation *a : {m_start, m_length})
        connect(a, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    followTheme(this);
}

bool IndeterminateProgressRing::isSpinning() const
{
    return m_start->state() == QAbstractAnimation::Running;
}

void IndeterminateProgressRing::setStrokeWidth(int width)
{
    m_strokeWidth = width;
    update();
}

void IndeterminateProgressRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    for (QVariantAnimation *a : {m_start, m_length}) {
        // The first show finds the animations stopped and starts them; a show after a hide resumes
        // them where they were paused.
        if (a->state() == QAbstractAnimation::Paused)
            a->resume();
        else
            a->start();
    }
}

void IndeterminateProgressRing::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    for (QVariantAnimation *a : {m_start, m_length})
        a->pause();
}

void IndeterminateProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal half = m_strokeWidth / 2.0;
    const int side = std::min(width(), height());
    // The pen is centred on the outline, so the square is inset by half a stroke: 80 x 80 with
    // stroke 6 gives a 74 px square at (3, 3).
    const QRectF ring(QPointF((width() - side) / 2.0 + half, (height() - side) / 2.0 + half),
                      QSizeF(side - m_strokeWidth, side - m_strokeWidth));

    QPen pen(themeColor(), m_strokeWidth, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // Qt counts angles counter-clockwise from three o'clock in sixteenths of a degree;
    // the arc turns clockwise from twelve o'clock.
    const int start = m_start->currentValue().toInt();
    const int length = m_length->currentValue().toInt();
    // Start 0 and length 10 give 1440 and -160: from twelve o'clock, 10 degrees clockwise.
    painter.drawArc(ring, (90 - start) * 16, -length * 16);
}

} // namespace kit
