#include "modules/image_cropper/croppable_thumbnail.h"

#include "modules/image_cropper/image_library.h"

#include "kit/follow_theme.h"
#include "kit/info_bar.h"
#include "kit/push_button.h"
#include "kit/theme_tokens.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// The largest box of the target's aspect ratio that fits width x height, truncated to whole pixels.
QSize largest_of_aspect(int width, int height, QSize target)
{
    const double target_aspect = double(target.width()) / target.height();
    if (target_aspect >= double(width) / height)
        return {width, int(width / target_aspect)};
    return {int(height * target_aspect), height};
}

// A card without a picture: its texts keep clear of the delete button above them.
constexpr int FAILED_TOP = 28;
constexpr int FAILED_MARGIN = 8;
constexpr int FAILED_MIN_HEIGHT = 50;
constexpr int FAILED_TEXT_FLAGS = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

// The delete button lies on the picture, not on the themed page: it keeps the dark theme's look
// in both themes, a dark disc under a white X, which stands out on light and dark pictures alike.
class DeleteButton final : public kit::PushButton
{
public:
    using kit::PushButton::PushButton;

protected:
    QColor fillColor() const override
    {
        const kit::ThemeTokens &dark = kit::tokens(kit::Theme::DARK);
        QColor fill = isPressed() || underMouse() ? dark.windowBackground : dark.layerBackground;
        fill.setAlpha(isPressed() ? 200 : 225);
        return fill;
    }
    QColor borderColor() const override { return kit::tokens(kit::Theme::DARK).textDisabled; }
    QColor textColor() const override { return kit::tokens(kit::Theme::DARK).text; }
};

// To the nearest whole pixel, halves down: a centred frame with an odd pixel to spare sits
// to its left and top, as (card - frame) / 2 puts it.
int nearest(double value)
{
    return int(std::ceil(value - 0.5));
}

// The preview's source for a picture of that size: the whole picture when it is small enough.
QSize preview_source_size(QSize picture)
{
    const double scale = std::min({1.0, double(PREVIEW_SOURCE_WIDTH) / picture.width(),
                                   std::sqrt(double(PREVIEW_SOURCE_PIXELS) / (double(picture.width()) * picture.height()))});
    if (scale >= 1.0)
        return picture;
    return {std::max(1, int(picture.width() * scale)), std::max(1, int(picture.height() * scale))};
}

} // namespace

CroppableThumbnail::CroppableThumbnail(const QString &image_path, QWidget *parent)
    : QWidget(parent)
    , image_path(image_path)
{
    delete_button = new DeleteButton(QStringLiteral("X"), this);
    delete_button->setFixedSize(22, 22);
    delete_button->setRadius(11);
    delete_button->setToolTip(QStringLiteral("删除这张图片"));
    connect(delete_button, &QPushButton::clicked, this, [this] { emit delete_requested(this->image_path); });
    kit::followTheme(this);
    load_image();
}

void CroppableThumbnail::_position_delete_button()
{
    if (!size().isValid())
        return;
    delete_button->move(width() - delete_button->width() - 3, 3);
    delete_button->raise();
}

void CroppableThumbnail::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _position_delete_button();
    if (m_failure_bar)
        m_failure_bar->setGeometry(failure_bar_rect(width()));
    update_scaled_pixmap();
}

void CroppableThumbnail::load_image()
{
    try {
        image_library::LoadedImage loaded = image_library::load_rgb(image_path, preview_source_size);
        if (loaded.image.isNull()) {
            fail_to_load(loaded.error);
            return;
        }
        // On the raster backend a pixmap of an RGB32 image holds the image's own buffer.
        QPixmap source = QPixmap::fromImage(std::move(loaded.image));
        if (source.isNull()) {
            fail_to_load(QStringLiteral("内存不足，无法显示图片"));
            return;
        }
        original_size = loaded.size;
        original_format = loaded.format;
        source_stamp = loaded.stamp;
        pixmap = std::move(source);
        update_scaled_pixmap();
    } catch (const std::bad_alloc &) {
        fail_to_load(QStringLiteral("内存不足，无法显示图片"));
    }
}

void CroppableThumbnail::fail_to_load(const QString &reason)
{
    load_error = reason;
    // Laid out by the card itself, as wide as it and wrapped: a card is narrower than a bar
    // in a window's corner.
    m_failure_bar = kit::InfoBar::make(kit::InfoBarIcon::ERROR, QStringLiteral("加载失败"),
                                       QStringLiteral("图片加载失败: ") + QFileInfo(image_path).fileName(), this,
                                       4000, kit::InfoBarPosition::NONE, Qt::Vertical, false);
    m_failure_bar->setGeometry(failure_bar_rect(width()));
    // The card is as tall as the bar while the bar is shown.
    connect(m_failure_bar, &QObject::destroyed, this, &QWidget::updateGeometry);
    pixmap = QPixmap();
    scaled_pixmap = QPixmap();
    m_preview_stale = false;
    updateGeometry();
    update();
}

QRect CroppableThumbnail::failure_bar_rect(int width) const
{
    const int bar_width = std::max(1, width - 2 * FAILED_MARGIN);
    return {FAILED_MARGIN, FAILED_TOP, bar_width, m_failure_bar->heightForWidth(bar_width)};
}

QRect CroppableThumbnail::failure_text_rect(int width) const
{
    const QRect box(FAILED_MARGIN, FAILED_TOP, std::max(1, width - 2 * FAILED_MARGIN), 100000);
    const QRect title = QFontMetrics(kit::uiFont(14, QFont::DemiBold)).boundingRect(box, FAILED_TEXT_FLAGS, QStringLiteral("无法加载"));
    const QRect reason = QFontMetrics(kit::uiFont(12)).boundingRect(box, FAILED_TEXT_FLAGS, load_error);
    return {box.x(), box.y(), box.width(), title.height() + FAILED_MARGIN / 2 + reason.height()};
}

int CroppableThumbnail::heightForWidth(int width) const
{
    if (pixmap.isNull()) {
        int height = failure_text_rect(width).bottom() + 1 + FAILED_MARGIN;
        if (m_failure_bar)
            height = std::max(height, failure_bar_rect(width).bottom() + 1 + FAILED_MARGIN);
        return std::max(FAILED_MIN_HEIGHT, height);
    }
    return int(double(width) * original_size.height() / original_size.width());
}

QSize CroppableThumbnail::sizeHint() const
{
    return {THUMBNAIL_BASE_WIDTH, heightForWidth(THUMBNAIL_BASE_WIDTH)};
}

bool CroppableThumbnail::has_preview() const
{
    return !pixmap.isNull() && width() > 0;
}

void CroppableThumbnail::update_scaled_pixmap()
{
    // A column-width change resizes every card, most of them out of sight: the preview is
    // rebuilt when the card is next painted, so only the cards on screen pay for it now.
    m_preview_stale = has_preview();
    if (!m_preview_stale)
        scaled_pixmap = QPixmap();
    _position_delete_button();
    update_crop_rect_visuals();
    update();
}

void CroppableThumbnail::set_target_output_size(int width, int height)
{
    if (!original_size.isValid())
        return;
    target_output_size = width > 0 && height > 0 ? QSize(width, height) : QSize();
    update_crop_rect_visuals(true);
    update();
}

void CroppableThumbnail::update_crop_rect_visuals(bool center_new_size)
{
    const int preview_w = width();
    const int preview_h = height();
    // A card without height (a picture far wider than tall) gets no frame either.
    if (!has_preview() || target_output_size.isEmpty() || preview_h <= 0) {
        crop_rect = QRect();
        update();
        return;
    }
    const QSize visual_crop = largest_of_aspect(preview_w, preview_h, target_output_size);
    const int visual_crop_w = visual_crop.width();
    const int visual_crop_h = visual_crop.height();

    if (center_new_size || crop_rect.isNull())
        m_frame_centre = QPointF(0.5, 0.5);
    // Placed from the kept centre at every size, never from the last frame, so no resize moves it.
    const int new_x = nearest(m_frame_centre.x() * preview_w - visual_crop_w / 2.0);
    const int new_y = nearest(m_frame_centre.y() * preview_h - visual_crop_h / 2.0);
    crop_rect = QRect(new_x, new_y, visual_crop_w, visual_crop_h);
    _clamp_crop_rect();
    update();
}

void CroppableThumbnail::_clamp_crop_rect()
{
    if (!has_preview())
        return;
    const int left = std::max(0, std::min(crop_rect.left(), width() - crop_rect.width()));
    const int top = std::max(0, std::min(crop_rect.top(), height() - crop_rect.height()));
    crop_rect.moveTopLeft(QPoint(left, top));
}

QRect CroppableThumbnail::get_crop_parameters_for_save() const
{
    if (!original_size.isValid() || !has_preview() || crop_rect.isNull() || !target_output_size.isValid())
        return QRect();
    const int orig_w = original_size.width();
    const int orig_h = original_size.height();
    const QSize max_crop = largest_of_aspect(orig_w, orig_h, target_output_size);
    const int max_crop_w = max_crop.width();
    const int max_crop_h = max_crop.height();
    if (orig_w == 0)
        return QRect();
    // The preview's width: it is always scaled to the card's width, also while it waits to be rebuilt.
    const double scale_factor = double(width()) / orig_w;
    int original_crop_x = int(crop_rect.left() / scale_factor);
    int original_crop_y = int(crop_rect.top() / scale_factor);
    original_crop_x = std::max(0, std::min(original_crop_x, orig_w - max_crop_w));
    original_crop_y = std::max(0, std::min(original_crop_y, orig_h - max_crop_h));
    return QRect(original_crop_x, original_crop_y, max_crop_w, max_crop_h);
}

void CroppableThumbnail::paintEvent(QPaintEvent *)
{
    if (m_preview_stale) {
        scaled_pixmap = pixmap.scaledToWidth(width(), Qt::SmoothTransformation);
        m_preview_stale = false;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (scaled_pixmap.isNull()) {
        paint_failure(painter);
        return;
    }
    painter.drawPixmap(0, 0, scaled_pixmap);
    if (crop_rect.isNull())
        return;
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(QRectF(rect()));
    path.addRect(QRectF(crop_rect));
    painter.fillPath(path, QColor(0, 0, 0, 100));
    painter.setPen(QPen(QColor(237, 150, 169, 200), 2));
    painter.drawRect(crop_rect);
}

void CroppableThumbnail::paint_failure(QPainter &painter) const
{
    const kit::ThemeTokens &t = kit::tokens();
    painter.setPen(QPen(t.controlBorder, 1));
    painter.setBrush(t.layerBackground);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), t.controlRadius, t.controlRadius);
    QRect text = failure_text_rect(width());
    text.moveTop(std::max(FAILED_TOP, (height() - text.height()) / 2));
    painter.setFont(kit::uiFont(14, QFont::DemiBold));
    painter.setPen(t.text);
    QRect title;
    painter.drawText(text, FAILED_TEXT_FLAGS, QStringLiteral("无法加载"), &title);
    text.setTop(title.bottom() + 1 + FAILED_MARGIN / 2);
    painter.setFont(kit::uiFont(12));
    painter.setPen(t.textSecondary);
    painter.drawText(text, FAILED_TEXT_FLAGS, load_error);
}

void CroppableThumbnail::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !crop_rect.contains(event->position().toPoint()))
        return;
    dragging = true;
    drag_start_pos = event->position().toPoint();
    current_crop_origin_on_drag = crop_rect.topLeft();
    setCursor(Qt::ClosedHandCursor);
}

void CroppableThumbnail::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging)
        return;
    crop_rect.moveTopLeft(current_crop_origin_on_drag + (event->position().toPoint() - drag_start_pos));
    _clamp_crop_rect();
    m_frame_centre = QPointF((crop_rect.x() + crop_rect.width() / 2.0) / width(),
                             (crop_rect.y() + crop_rect.height() / 2.0) / height());
    update();
}

void CroppableThumbnail::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !dragging)
        return;
    dragging = false;
    setCursor(Qt::ArrowCursor);
    emit crop_rect_changed_by_user(image_path, get_crop_parameters_for_save());
}
