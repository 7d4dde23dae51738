/*
 * Paints and hit-tests a row of page dots from one set of geometry functions, so what is drawn and
 * what can be clicked agree. The pip window is not stored but worked out from the page count,
 * visible count and current page on each use. Mouse moves and presses only record state and
 * repaint; a left release picks a target and goes through setCurrentIndex, which checks the range
 * and notifies.
 */
#include "kit/pips_pager.h"

#include "kit/fluent_icon.h"
#include "kit/follow_theme.h"
#include "kit/theme_tokens.h"

#include <QMouseEvent>
#include <QPainter>

namespace kit {
namespace {

constexpr int kSlot = 14;   // width of one pip's cell
constexpr int kButton = 24; // previous and next buttons are square
constexpr qreal kPipRadius = 2.5;
constexpr qreal kHoverRadius = 3.5;
constexpr qreal kCurrentRadius = 4.0;

} // namespace

HorizontalPipsPager::HorizontalPipsPager(QWidget *parent)
    : QWidget(parent)
{
    // Without tracking, move events come only while a button is held, and the hover look would not
    // follow the mouse.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    followTheme(this);
}

void HorizontalPipsPager::setPageNumber(int pageNumber)
{
    m_pageNumber = std::max(0, pageNumber);
    // With 0 pages the call below rejects index 0, so the current index must already be -1 and the
    // repaint already requested.
    m_current = -1;
    update();
    setCurrentIndex(0);
}

int HorizontalPipsPager::pageNumber() const
{
    return m_pageNumber;
}

void HorizontalPipsPager::setVisibleNumber(int visibleNumber)
{
    // At least one pip stays in the window. The size hint depends on this number, so the layout
    // has to be told.
    m_visibleNumber = std::max(1, visibleNumber);
    updateGeometry();
    update();
}

int HorizontalPipsPager::visibleNumber() const
{
    return m_visibleNumber;
}

int HorizontalPipsPager::currentIndex() const
{
    return m_current;
}

void HorizontalPipsPager::setCurrentIndex(int index)
{
    // The buttons rely on this check: at either end they pass an index just out of range, and it
    // is dropped here.
    if (index < 0 || index >= m_pageNumber)
        return;
    m_current = index;
    update();
    emit currentIndexChanged(index);
}

int HorizontalPipsPager::shownPips() const
{
    return std::min(m_pageNumber, m_visibleNumber);
}

int HorizontalPipsPager::firstVisible() const
{
    // The window keeps the current pip in its middle until it meets either end.
    const int first = std::max(0, m_current) - m_visibleNumber / 2;
    // With 20 pages and 10 visible, page 12 gives 7, so pages 7 to 16 show; page 2 gives -3,
    // raised to 0, and page 18 gives 13, lowered to 10. The upper bound is never negative, since
    // shownPips() is at most the page count.
    return std::clamp(first, 0, m_pageNumber - shownPips());
}

int HorizontalPipsPager::left() const
{
    // Centres buttons and pips as one row: ten pips take 188 pixels, so in a width of 200 the row
    // starts at 6.
    return (width() - (2 * kButton + shownPips() * kSlot)) / 2;
}

QRect HorizontalPipsPager::pipRect(int index) const
{
    // The slot is the pip's place within the window, not its page: with first page 7, page 9 is in
    // slot 2.
    const int slot = index - firstVisible();
    if (index < 0 || slot < 0 || slot >= shownPips())
        return {};
    return {left() + kButton + slot * kSlot, (height() - kButton) / 2, kSlot, kButton};
}

QRect HorizontalPipsPager::previousButtonRect() const
{
    return {left(), (height() - kButton) / 2, kButton, kButton};
}

QRect HorizontalPipsPager::nextButtonRect() const
{
    return {left() + kButton + shownPips() * kSlot, (height() - kButton) / 2, kButton, kButton};
}

QSize HorizontalPipsPager::sizeHint() const
{
    // Uses the visible number rather than the pips shown, so the hint does not change with the
    // page count.
    return {2 * kButton + m_visibleNumber * kSlot, kButton + 4};
}

int HorizontalPipsPager::pipAt(const QPoint &point) const
{
    const int first = firstVisible();
    for (int index = first; index < first + shownPips(); ++index) {
        if (pipRect(index).contains(point))
            return index;
    }
    return -1;
}

void HorizontalPipsPager::paintEvent(QPaintEvent *)
{
    if (m_pageNumber == 0)
        return;
    const ThemeTokens &t = tokens();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintButton(painter, previousButtonRect(), false, m_current > 0);
    paintButton(painter, nextButtonRect(), true, m_current + 1 < m_pageNumber);

    const int hovered = pipAt(m_mouse);
    painter.setPen(Qt::NoPen);
    const int first = firstVisible();
    for (int index = first; index < first + shownPips(); ++index) {
        qreal radius = kPipRadius;
        QColor color = t.textSecondary;
        if (index == m_current) {
            radius = kCurrentRadius;
            color = themeColor();
        } else if (index == hovered) {
            radius = kHoverRadius;
            color = t.text;
        }
        painter.setBrush(color);
        painter.drawEllipse(QRectF(pipRect(index)).center(), radius, radius);
    }
}

// Draws nothing at the end of the range, though the button's area stays in place so that the pips
// do not shift.
void HorizontalPipsPager::paintButton(QPainter &painter, const QRect &rect, bool forward,
                                      bool available)
{
    if (!available)
        return;
    const ThemeTokens &t = tokens();
    const bool hovered = rect.contains(m_mouse);
    if (hovered) {
        painter.setPen(Qt::NoPen);
        // m_pressed belongs to the whole widget, so only the button under the mouse takes the
        // pressed fill.
        painter.setBrush(m_pressed ? t.subtleFillPressed : t.subtleFillHover);
        painter.drawRoundedRect(QRectF(rect).adjusted(2, 2, -2, -2), t.controlRadius, t.controlRadius);
    }
    QRectF glyph(0, 0, 10, 10);
    glyph.moveCenter(QRectF(rect).center());
    drawIcon(forward ? FluentIcon::CHEVRON_RIGHT : FluentIcon::CHEVRON_LEFT, &painter, glyph,
             hovered ? t.text : t.textSecondary);
}

void HorizontalPipsPager::mouseMoveEvent(QMouseEvent *event)
{
    m_mouse = event->position().toPoint();
    update();
    QWidget::mouseMoveEvent(event);
}

void HorizontalPipsPager::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    update();
}

void HorizontalPipsPager::mouseReleaseEvent(QMouseEvent *event)
{
    // A release counts only after a left press that no leave event has cancelled.
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    // The release point alone chooses the target, wherever in the widget the press was.
    const QPoint at = event->position().toPoint();
    if (previousButtonRect().contains(at))
        setCurrentIndex(m_current - 1);
    else if (nextButtonRect().contains(at))
        setCurrentIndex(m_current + 1);
    else if (const int pip = pipAt(at); pip >= 0)
        setCurrentIndex(pip);
    update();
}

void HorizontalPipsPager::leaveEvent(QEvent *event)
{
    // A point outside the widget ends the hover look until the next move.
    m_mouse = QPoint(-1, -1);
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

} // namespace kit
