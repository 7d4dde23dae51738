#pragma once

#include <QPixmap>
#include <QUrl>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace kit {
class IconWidget;
}

// A 198 x 220 picture card of the home page: the picture darkened towards the bottom, the
// title at the bottom left and a link icon at the bottom right. Its painted colours follow
// the stored theme mode; any mouse release on it opens its web address.
class LinkCard : public QWidget
{
    Q_OBJECT
public:
    LinkCard(const QString &icon_path, const QString &title, const QString &url, QWidget *parent = nullptr);

    const QUrl url;
    const QPixmap pixmap;
    QLabel *titleLabel = nullptr;
    kit::IconWidget *urlWidget = nullptr;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _initWidget();
    // The picture scaled to cover the card at a device pixel ratio, kept between paints.
    const QPixmap &_scaledPixmap(qreal ratio);

    bool _isHover = false;
    QVBoxLayout *vBoxLayout = nullptr;
    QPixmap m_scaled;
};
