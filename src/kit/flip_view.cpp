/*
 * Shows one picture of a path list, turning pages by key, wheel or edge button. Each of these ends
 * in setCurrentIndex(), which moves m_current, drops pages out of reach and starts the slide.
 * Painting drives the loading: it reads the shown page if it is missing and leaves missing
 * neighbours and outdated pixmaps to m_loadTimer. m_pages is keyed by position in m_paths, so the
 * two must change together.
 */
#include "kit/flip_view.h"

#include "kit/fluent_icon.h"
#include "kit/follow_theme.h"
#include "kit/theme_tokens.h"
#include "picture/picture_file.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>
#include <limits>

namespace kit {
namespace {

// Pictures are decoded again for a new item size only once the size has settled, so
// dragging a splitter scales the decoded pixmap instead of decoding at every step.
constexpr int kRescaleDelayMs = 120;
constexpr int kSlideMs = 280;
constexpr QSize kButtonSize(16, 38);
constexpr int kButtonMargin = 3;
constexpr int kTextMargin = 12; // around the text shown for a picture that cannot be shown

} // namespace

FlipView::FlipView(QWidget *parent)
    : QWidget(parent)
    , m_slide(new QVariantAnimation(this))
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come just while a button is held and the page buttons could
    // not light up under the pointer.
    setMouseTracking(true);
    m_loadTimer.setSingleShot(true);
    connect(&m_loadTimer, &QTimer::timeout, this, [this] {
        // A hidden view decodes nothing; its next paint asks again for whatever is still needed.
        if (!isVisible())
            return;
        loadNearby();
        update();
    });
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this] { update(); });
    followTheme(this);
}

void FlipView::addImages(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const bool wasEmpty = m_paths.isEmpty();
    // Assigning shares the caller's list: adding a folder costs no copy of its paths.
    if (wasEmpty)
        m_paths = paths;
    else
        m_paths += paths;
    update();
    if (wasEmpty) {
        // Set before the signal, so a slot that asks for the current index already gets 0. Later
        // additions leave the shown page alone.
        m_current = 0;
        emit currentIndexChanged(0);
    }
}

void FlipView::clear()
{
    m_paths.clear();
    // The keys are positions in the old list and would match the wrong files in a new one.
    m_pages.clear();
    m_current = -1;
    m_slide->stop();
    m_loadTimer.stop();
    update();
}

int FlipView::count() const
{
    return int(m_paths.size());
}

int FlipView::currentIndex() const
{
    return m_current;
}

void FlipView::setCurrentIndex(int index)
{
    if (index == m_current || index < 0 || index >= count())
        return;
    const int previous = m_current;
    m_current = index;
    // Needs the new m_current, since distance is measured from it.
    dropFarPages();
    m_slide->stop();
    // Only a step to a neighbour slides; after a longer jump the old page has been dropped and
    // there is nothing to slide away.
    if (previous >= 0 && std::abs(index - previous) == 1 && isVisible()) {
        // Going from 3 to 4 starts at +1: page 4 stands one slot to the right and page 3 still
        // fills the view. At 0 page 4 has taken its place. Going back starts at -1.
        m_slide->setStartValue(double(index - previous));
        m_slide->setEndValue(0.0);
        m_slide->start();
    }
    update();
    emit currentIndexChanged(index);
}

QSize FlipView::itemSize() const
{
    return m_itemSize;
}

void FlipView::setItemSize(const QSize &size)
{
    if (size == m_itemSize)
        return;
    m_itemSize = size;
    pageSizesChanged();
}

int FlipView::spacing() const
{
    return m_spacing;
}

void FlipView::setSpacing(int spacing)
{
    m_spacing = spacing;
    update();
}

Qt::AspectRatioMode FlipView::aspectRatioMode() const
{
    return m_aspectRatioMode;
}

void FlipView::setAspectRatioMode(Qt::AspectRatioMode mode)
{
    if (mode == m_aspectRatioMode)
        return;
    m_aspectRatioMode = mode;
    pageSizesChanged();
}

QSize FlipView::pageSize(int index) const
{
    const auto it = m_pages.constFind(index);
    return it == m_pages.cend() ? QSize() : pageSizeFor(it->sourceSize);
}

QSize FlipView::sizeHint() const
{
    return kDefaultItemSize;
}

void FlipView::scrollPrevious()
{
    setCurrentIndex(m_current - 1);
}

void FlipView::scrollNext()
{
    setCurrentIndex(m_current + 1);
}

void FlipView::pageSizesChanged()
{
    // With no page open there is nothing to decode again. Otherwise the old pixmaps are drawn
    // stretched to the new size until the timer fires.
    if (!m_pages.isEmpty())
        scheduleLoad(kRescaleDelayMs);
    update();
}

QSize FlipView::pageSizeFor(const QSize &sourceSize) const
{
    if (m_aspectRatioMode == Qt::IgnoreAspectRatio)
        return m_itemSize;
    const int height = std::max(0, m_itemSize.height());
    // An unreadable picture has no size: its page is empty rather than a division by zero.
    if (sourceSize.width() <= 0 || sourceSize.height() <= 0)
        return {0, height};
    // The height is fixed and the width follows: a 4000 x 3000 picture at height 270 becomes 4000
    // * 270 / 3000 = 360 wide. The product is taken in 64 bits because it can exceed an int, and a
    // very flat picture's width is capped below.
    const qint64 width = qint64(sourceSize.width()) * height / sourceSize.height();
    return {int(std::min<qint64>(width, std::numeric_limits<int>::max())), height};
}

FlipView::Picture FlipView::readPicture(const QString &path, qreal devicePixelRatio) const
{
    const picture::FileBytes file = picture::read_file(path);
    // The empty result is stored as a page without a pixmap, which is painted as a message.
    if (!file.error.isEmpty())
        return {};
    picture::Decoded decoded = picture::decode(file.bytes, [&](QSize shown) {
        const QSize page = pageSizeFor(shown);
        // Page sizes are logical, the decoded image is in device pixels: a 360 x 270 page at ratio
        // 1.5 asks for 540 x 405.
        return page.isEmpty() ? page : (QSizeF(page) * devicePixelRatio).toSize();
    });
    return {decoded.size, std::move(decoded.image)};
}

bool FlipView::isStale(const Page &page) const
{
    // A pixmap is outdated when the item size or aspect mode now gives its picture another page
    // size. An unreadable picture has no source size and does not count as stale, so resizing does
    // not read its file again.
    return !page.sourceSize.isEmpty() && page.pixmapPage != pageSizeFor(page.sourceSize);
}

void FlipView::loadPage(int index)
{
    const qreal ratio = devicePixelRatioF();
    Picture picture = readPicture(m_paths.at(index), ratio);
    // The entry is made even when reading failed; its presence is what keeps each paint from
    // trying the file again.
    Page &page = m_pages[index];
    page.sourceSize = picture.sourceSize;
    page.pixmapPage = pageSizeFor(picture.sourceSize);
    page.pixmap = QPixmap::fromImage(std::move(picture.image));
    page.pixmap.setDevicePixelRatio(ratio);
}

void FlipView::loadNearby()
{
    if (m_current < 0 || m_itemSize.isEmpty())
        return;
    // The shown page comes first. Neighbours beyond either end of the list are turned down by
    // needsLoad().
    for (const int index : {m_current, m_current - 1, m_current + 1}) {
        if (needsLoad(index))
            loadPage(index);
    }
}

bool FlipView::needsLoad(int index) const
{
    if (index < 0 || index >= count())
        return false;
    const auto it = m_pages.constFind(index);
    return it == m_pages.cend() || isStale(*it);
}

// A zero delay runs once control is back in the event loop. A positive one restarts the wait, so a
// second size change 50 ms after the first moves decoding to 170 ms after the first.
void FlipView::scheduleLoad(int delayMs)
{
    // A pending wait for the item size to settle is not cut short by a later request.
    if (delayMs > 0 || !m_loadTimer.isActive())
        m_loadTimer.start(delayMs);
}

void FlipView::dropFarPages()
{
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        // Keeps the shown page and one on each side, which bounds the decoded pixmaps to three.
        if (std::abs(it.key() - m_current) > 1)
            it = m_pages.erase(it);
        else
            ++it;
    }
}

void FlipView::paintEvent(QPaintEvent *)
{
    if (m_current < 0 || m_itemSize.isEmpty())
        return;
    // The shown picture is read at once; its neighbours right after this paint.
    if (!m_pages.contains(m_current))
        loadPage(m_current);
    if (needsLoad(m_current) || needsLoad(m_current - 1) || needsLoad(m_current + 1))
        scheduleLoad(0);

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // A slide stopped halfway keeps its last value, so that value counts only while the animation
    // runs; otherwise the page would stay shifted.
    const qreal slide = m_slide->state() == QAbstractAnimation::Running
                            ? m_slide->currentValue().toDouble()
                            : 0.0;
    for (const int index : {m_current - 1, m_current, m_current + 1}) {
        const qreal offset = index - m_current + slide;
        // At rest both neighbours sit at exactly -1 and +1 and are skipped. With slide at 0.4 the
        // offsets are -0.6, 0.4 and 1.4, so the first two are drawn.
        if (std::abs(offset) < 1.0)
            paintPage(painter, index, offset);
    }
    if (m_hovered) {
        if (canGoBack())
            paintButton(painter, m_previousButton, false);
        if (canGoForward())
            paintButton(painter, m_nextButton, true);
    }
}

void FlipView::paintPage(QPainter &painter, int index, qreal slotOffset)
{
    const auto it = m_pages.constFind(index);
    // A neighbour still waiting for the timer leaves its slot blank for now.
    if (it == m_pages.cend())
        return;
    // One slot is the view's width plus the spacing: at width 480 and spacing 10, an offset of 0.5
    // moves the page by 245.
    const QRectF slot = QRectF(rect()).translated(slotOffset * (width() + m_spacing), 0);
    if (it->pixmap.isNull()) {
        paintUnreadable(painter, index, slot);
        return;
    }
    const QSizeF page = pageSizeFor(it->sourceSize);
    QRectF target(QPointF(), page);
    target.moveCenter(slot.center());
    // A page wider than the view is cut at its slot, so the rounded corners fall on the visible
    // edges and the picture does not run into the next slot.
    const QRectF visible = target.intersected(slot);
    const qreal radius = tokens().overlayRadius;
    QPainterPath clip;
    clip.addRoundedRect(visible, radius, radius);
    painter.save();
    painter.setClipPath(clip);
    // The source is the pixmap's full pixel area, so one decoded for an earlier size is scaled to
    // fit the target.
    painter.drawPixmap(target, it->pixmap, QRectF(it->pixmap.rect()));
    painter.restore();
}

void FlipView::paintUnreadable(QPainter &painter, int index, const QRectF &slot)
{
    // Where no picture came out of the file, say so rather than leave the pane empty.
    painter.save();
    painter.setClipRect(slot);
    painter.setFont(uiFont(14));
    painter.setPen(tokens().text);
    const QRectF box = slot.adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin);
    const QString name = painter.fontMetrics().elidedText(QFileInfo(m_paths.at(index)).fileName(),
                                                          Qt::ElideMiddle, int(box.width()));
    painter.drawText(box, Qt::AlignCenter, name + QLatin1Char('\n') + QStringLiteral("无法显示此图片"));
    painter.restore();
}

void FlipView::paintButton(QPainter &painter, const QRect &rect, bool forward)
{
    const ThemeTokens &t = tokens();
    // m_mouse is (-1, -1) after the pointer leaves, which lies in neither button.
    const bool hovered = rect.contains(m_mouse);
    QColor fill = t.layerBackground;
    fill.setAlpha(hovered ? 245 : 215);
    painter.setPen(QPen(t.controlBorder, 1));
    painter.setBrush(fill);
    // The half-pixel inset centres the one-pixel border on whole pixels and keeps it sharp.
    painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    QRectF glyph(0, 0, 10, 10);
    glyph.moveCenter(QRectF(rect).center());
    drawIcon(forward ? FluentIcon::CHEVRON_RIGHT : FluentIcon::CHEVRON_LEFT, &painter, glyph,
             hovered ? t.text : t.textSecondary);
}

bool FlipView::canGoBack() const
{
    return m_current > 0;
}

bool FlipView::canGoForward() const
{
    return m_current >= 0 && m_current + 1 < count();
}

void FlipView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Painting and hit testing share these rectangles. A 480 x 270 view puts both at y = (270 -
    // 38) / 2 = 116, the right one at x = 480 - 3 - 16 = 461.
    const int top = (height() - kButtonSize.height()) / 2;
    m_previousButton = QRect(QPoint(kButtonMargin, top), kButtonSize);
    m_nextButton = QRect(QPoint(width() - kButtonMargin - kButtonSize.width(), top), kButtonSize);
}

void FlipView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        scrollPrevious();
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        scrollNext();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void FlipView::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // Sideways movement counts only when the event has no vertical part.
    m_wheelDelta += delta.y() != 0 ? delta.y() : delta.x();
    // One page per notch; touchpads send many small steps that add up to one.
    if (std::abs(m_wheelDelta) >= QWheelEvent::DefaultDeltasPerStep) {
        if (m_wheelDelta > 0)
            scrollPrevious();
        else
            scrollNext();
        // The rest is dropped: a single event of 240 turns one page, not two.
        m_wheelDelta = 0;
    }
    // Accepted even at the ends of the list, so a surrounding scroll area does not start to move.
    event->accept();
}

void FlipView::mouseMoveEvent(QMouseEvent *event)
{
    m_mouse = event->position().toPoint();
    update(m_previousButton.united(m_nextButton));
    QWidget::mouseMoveEvent(event);
}

void FlipView::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    // No check for the first or last page is needed, as setCurrentIndex() ignores an index out of
    // range.
    if (m_previousButton.contains(at))
        scrollPrevious();
    else if (m_nextButton.contains(at))
        scrollNext();
}

void FlipView::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void FlipView::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_mouse = QPoint(-1, -1);
    update();
    QWidget::leaveEvent(event);
}

} // namespace kit
