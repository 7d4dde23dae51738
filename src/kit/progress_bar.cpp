/*
 * Replaces the stock painting of QProgressBar with a thin track, a thicker bar over it and an
 * optional label at the right. Range, value and label text still come from the base class. The
 * label's space is taken off first, and track and bar share what remains.
 */
#include "kit/progress_bar.h"

#include "kit/follow_theme.h"
#include "kit/theme.h"
#include "kit/theme_tokens.h"

#include <QPainter>

namespace kit {
namespace {

constexpr int kHeight = 20;
constexpr qreal kTrack = 1;
constexpr qreal kBar = 3;
constexpr int kTextGap = 8;

} // namespace

ProgressBar::ProgressBar(QWidget *parent)
    : QProgressBar(parent)
{
    setFont(uiFont(12));
    followTheme(this);
}

QSize ProgressBar::sizeHint() const
{
    return {120, kHeight};
}

QSize ProgressBar::minimumSizeHint() const
{
    return {24, kHeight};
}

void ProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QString label = isTextVisible() ? text() : QString();
    // The space is measured for "100%" rather than the current label, so the track keeps its
    // length as the digits grow.
    const int labelWidth = label.isEmpty() ? 0 : fontMetrics().horizontalAdvance(QStringLiteral("100%")) + kTextGap;
    // A widget narrower than the label space gets a track of length 0, not a negative one.
    const qreal length = std::max(0, width() - labelWidth);
    const qreal mid = height() / 2.0;

    painter.setPen(Qt::NoPen);
    painter.setBrush(tokens().textSecondary);
    painter.drawRoundedRect(QRectF(0, mid - kTrack / 2, length, kTrack), kTrack / 2, kTrack / 2);

    // Widened to 64 bits because the difference of two ints can overflow. A range of 0 to 0 gives
    // a span of 0, which skips the bar and the division.
    const qint64 span = qint64(maximum()) - minimum();
    if (span > 0 && value() > minimum()) {
        // For a range of 0 to 200, value 50 and length 80, the bar is 20 long.
        const qreal part = length * qreal(qint64(value()) - minimum()) / qreal(span);
        painter.setBrush(isEnabled() ? themeColor() : tokens().textDisabled);
        painter.drawRoundedRect(QRectF(0, mid - kBar / 2, part, kBar), kBar / 2, kBar / 2);
    }

    if (!label.isEmpty()) {
        painter.setPen(isEnabled() ? tokens().text : tokens().textDisabled);
        painter.drawText(QRect(width() - labelWidth + kTextGap, 0, labelWidth - kTextGap, height()),
                         Qt::AlignVCenter | Qt::AlignRight, label);
    }
}

} // namespace kit
