/*
 * Paints a fixed-size card by hand and opens its address on a mouse release. Enter and leave
 * events only flip the hover flag and request a repaint; paintEvent reads that flag, the stored
 * theme mode and the cached scaled picture. The title and the link icon are child widgets, so they
 * appear above everything painted here.
 */
#include "modules/home/link_card.h"

#include "config.h"
#include "kit/config_item.h"
#include "kit/fluent_icon.h"
#include "kit/icon_widget.h"
#include "kit/web_address.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int CARD_WIDTH = 198;
constexpr int CARD_HEIGHT = 220;

} // namespace

LinkCard::LinkCard(const QString &icon_path, const QString &title, const QString &url, QWidget *parent)
    : QWidget(parent)
    , url(url)
    , pixmap(icon_path)
    , titleLabel(new QLabel(title, this))
    , urlWidget(new kit::IconWidget(kit::icon(kit::FluentIcon::LINK), this))
{
    setFixedSize(CARD_WIDTH, CARD_HEIGHT);
    setMouseTracking(true);
    _initWidget();
}

void LinkCard::_initWidget()
{
    setCursor(Qt::PointingHandCursor);
    urlWidget->setFixedSize(16, 16);
    vBoxLayout = new QVBoxLayout(this);
    vBoxLayout->setAlignment(Qt::AlignBottom);
    vBoxLayout->setContentsMargins(24, 24, 24, 13);
    vBoxLayout->setSpacing(8);
    vBoxLayout->addWidget(titleLabel);
    // Placed by hand, outside the layout: at 16 x 16 it ends at 186 and 208, 12 pixels short of
    // the card's right and bottom edges.
    urlWidget->move(170, 192);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
}

void LinkCard::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    _isHover = true;
    update();
}

void LinkCard::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    _isHover = false;
    update();
}

void LinkCard::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    kit::openWebAddress(url);
}

// Rescales only when the cache is empty or the ratio differs, as after a move to another screen.
// At ratio 1.5 the target is 297 x 330, so a 512 x 512 picture becomes 330 x 330 device pixels.
const QPixmap &LinkCard::_scaledPixmap(qreal ratio)
{
    if (m_scaled.isNull() || m_scaled.devicePixelRatio() != ratio) {
        m_scaled = pixmap.scaled(QSize(CARD_WIDTH, CARD_HEIGHT) * ratio, Qt::KeepAspectRatioByExpanding,
                                 Qt::SmoothTransformation);
        // Makes the pixmap draw at its logical size, and serves as the cache key compared above.
        m_scaled.setDevicePixelRatio(ratio);
    }
    return m_scaled;
}

void LinkCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, CARD_WIDTH, CARD_HEIGHT), 8, 8);
    // Clips the picture to the rounded corners, which it would otherwise cover.
    painter.setClipPath(path);

    // The stored mode, not the theme in force: follow-system paints the light colours.
    const bool dark = cfg().get(cfg().themeMode).value<kit::Theme>() == kit::Theme::DARK;
    painter.fillPath(path, dark ? QColor(39, 39, 39) : QColor(249, 249, 249));

    if (!pixmap.isNull()) {
        const QPixmap &scaled = _scaledPixmap(painter.device()->devicePixelRatioF());
        // Logical size, to match the card's coordinates: 330 device pixels at ratio 1.5 are 220,
        // giving x = (198 - 220) / 2 = -11 and y = 0.
        const QSizeF size = scaled.deviceIndependentSize();
        // Truncated toward zero: the offsets are zero or negative.
        const int x = int((CARD_WIDTH - size.width()) / 2);
        const int y = int((CARD_HEIGHT - size.height()) / 2);
        painter.drawPixmap(x, y, scaled);
    }

    // The shade starts at 0.4 * 220 = 88; above that the gradient stays fully transparent.
    QLinearGradient shade(0, 0.4 * CARD_HEIGHT, 0, CARD_HEIGHT);
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, dark ? 200 : 150));
    painter.fillPath(path, shade);

    if (_isHover)
        painter.fillPath(path, dark ? QColor(255, 255, 255, 25) : QColor(0, 0, 0, 10));
}
