#pragma once

#include "picture/picture_file.h"

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

namespace kit {
class InfoBar;
class PushButton;
}
class QPainter;

// Width of every card's size hint.
inline constexpr int THUMBNAIL_BASE_WIDTH = 200;
// The page's column rule keeps every card narrower than 440 px: previews are made from a copy
// at least twice that wide, and of at most PREVIEW_SOURCE_PIXELS.
inline constexpr int PREVIEW_SOURCE_WIDTH = 960;
inline constexpr int PREVIEW_SOURCE_PIXELS = 1000000;

// One image of the cropper: a preview of its picture at the card's width, and a crop frame of the
// output aspect ratio that the user drags over the preview. The picture itself is not kept: the
// batch save reads the file again.
class CroppableThumbnail : public QWidget
{
    Q_OBJECT
public:
    explicit CroppableThumbnail(const QString &image_path, QWidget *parent = nullptr);

    void load_image();
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    void update_scaled_pixmap();
    void set_target_output_size(int width, int height);

    void update_crop_rect_visuals(bool center_new_size = false);
    // The frame in original-image pixels, or QRect() when there is nothing to crop.
    QRect get_crop_parameters_for_save() const;

    QString image_path;
    // Each is null (invalid, empty) while the card has none.
    QSize original_size;      // the whole picture as shown: the pixels of the crop rectangle
    QString original_format;  // as detected from the file's content
    picture::FileStamp source_stamp; // the file as it was read, to tell it changed before a save
    QString load_error;       // why the picture could not be loaded, shown on the card
    QPixmap pixmap;           // the preview's source: at most PREVIEW_SOURCE_WIDTH wide and ~1 MP
    QPixmap scaled_pixmap;    // at the card's width, rebuilt when the card is next painted
    QRect crop_rect;
    bool dragging = false;
    QPoint drag_start_pos;
    QPoint current_crop_origin_on_drag;
    QSize target_output_size;
    kit::PushButton *delete_button = nullptr;

signals:
    void crop_rect_changed_by_user(const QString &path, const QRect &rect);
    void delete_requested(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void _position_delete_button();
    void _clamp_crop_rect();
    void fail_to_load(const QString &reason);
    // Where a card without a picture lays its load-failure bar, and the box of its own texts,
    // at a card width.
    QRect failure_bar_rect(int width) const;
    QRect failure_text_rect(int width) const;
    void paint_failure(QPainter &painter) const;
    // Whether the card shows a picture (a preview at its width, built or waiting to be built).
    bool has_preview() const;

    // scaled_pixmap is not yet at the card's width.
    bool m_preview_stale = false;
    // The frame's centre as a fraction of the card's width and height: its place on the picture,
    // changed only by a drag or a centring.
    QPointF m_frame_centre{0.5, 0.5};
    QPointer<kit::InfoBar> m_failure_bar;
};
