#pragma once

#include <QHash>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QVariantAnimation;

namespace kit {

// A horizontal flip view: shows one picture of a list of image files at a time and slides
// between them. Only the shown picture and its two neighbours are ever opened, so a list
// of any length is added at the cost of storing its paths.
class FlipView : public QWidget
{
    Q_OBJECT
public:
    explicit FlipView(QWidget *parent = nullptr);

    void addImages(const QStringList &paths);
    // Drops every page; the current index becomes -1 without a notification.
    void clear();
    int count() const;

    int currentIndex() const;
    // Ignores the index already shown and one out of range, sending nothing.
    void setCurrentIndex(int index);

    // The box every page is fitted to. Pages are as high as it; under KeepAspectRatio a
    // page is as wide as its picture at that height, otherwise as wide as the box.
    QSize itemSize() const;
    void setItemSize(const QSize &size);
    int spacing() const;
    void setSpacing(int spacing);
    Qt::AspectRatioMode aspectRatioMode() const;
    void setAspectRatioMode(Qt::AspectRatioMode mode);

    // The page's size at the present item size, once its picture has been opened (the
    // page is shown or next to the shown one); an invalid size before.
    QSize pageSize(int index) const;

    QSize sizeHint() const override;

public slots:
    void scrollPrevious();
    void scrollNext();

signals:
    void currentIndexChanged(int index);

protected:
    struct Picture
    {
        QSize sourceSize; // as displayed (after the file's orientation); empty if unreadable
        QImage image;     // scaled to the page size, in device pixels
    };
    // The only place where the view touches a file: reads the picture's size and decodes it
    // scaled to its page for a device pixel ratio.
    virtual Picture readPicture(const QString &path, qreal devicePixelRatio) const;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Page
    {
        QSize sourceSize;
        QPixmap pixmap;
        QSize pixmapPage; // the page size the pixmap was decoded for
    };

    QSize pageSizeFor(const QSize &sourceSize) const;
    void pageSizesChanged();
    bool isStale(const Page &page) const;
    bool needsLoad(int index) const;
    void loadPage(int index);
    void loadNearby();
    void scheduleLoad(int delayMs);
    void dropFarPages();
    void paintPage(QPainter &painter, int index, qreal slotOffset);
    void paintUnreadable(QPainter &painter, int index, const QRectF &slot);
    void paintButton(QPainter &painter, const QRect &rect, bool forward);
    bool canGoBack() const;
    bool canGoForward() const;

    static constexpr QSize kDefaultItemSize{480, 270};

    QStringList m_paths;
    int m_current = -1;
    QSize m_itemSize = kDefaultItemSize;
    int m_spacing = 0;
    Qt::AspectRatioMode m_aspectRatioMode = Qt::IgnoreAspectRatio;
    QHash<int, Page> m_pages; // the opened pages: the shown one and its neighbours
    QTimer m_loadTimer;
    QVariantAnimation *m_slide = nullptr; // slot offset of the shown page, towards 0
    QRect m_previousButton;
    QRect m_nextButton;
    bool m_hovered = false;
    QPoint m_mouse{-1, -1};
    int m_wheelDelta = 0;
};

} // namespace kit
