#pragma once

#include <QWidget>

namespace kit {

// A horizontal pips pager: one painted dot per page between previous and next buttons.
// With more pages than visibleNumber() it shows a window of pips around the current one,
// so any number of pages costs the same.
class HorizontalPipsPager : public QWidget
{
    Q_OBJECT
public:
    explicit HorizontalPipsPager(QWidget *parent = nullptr);

    // Sets the number of pages and moves to page 0 (notifying); 0 pages selects nothing.
    void setPageNumber(int pageNumber);
    int pageNumber() const;
    void setVisibleNumber(int visibleNumber);
    int visibleNumber() const;

    int currentIndex() const;
    // Notifies for every index in range, also for the current one; ignores others.
    void setCurrentIndex(int index);

    // The pip of a page, in widget coordinates; empty while it is outside the window.
    QRect pipRect(int index) const;
    QRect previousButtonRect() const;
    QRect nextButtonRect() const;

    QSize sizeHint() const override;

signals:
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int firstVisible() const;
    int shownPips() const;
    int left() const;
    int pipAt(const QPoint &point) const;
    void paintButton(QPainter &painter, const QRect &rect, bool forward, bool available);

    int m_pageNumber = 0;
    int m_visibleNumber = 10;
    int m_current = -1;
    QPoint m_mouse{-1, -1};
    bool m_pressed = false;
};

} // namespace kit
