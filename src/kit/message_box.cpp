#include "kit/message_box.h"

#include "kit/follow_theme.h"
#include "kit/popup_recorder.h"
#include "kit/primary_push_button.h"
#include "kit/smooth_scroll_area.h"
#include "kit/theme_tokens.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace kit {
namespace {

constexpr int CARD_WIDTH = 440;
constexpr int TEXT_MARGIN = 24;

// The span of length at start, moved the least so that it lies within [low, high).
int keptWithin(int start, int length, int low, int high)
{
    return std::max(low, std::min(start, high - length));
}

} // namespace

MessageBox::MessageBox(const QString &title, const QString &content, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_card(new QWidget(this))
{
    setModal(true);
    titleLabel = new QLabel(title, m_card);
    contentLabel = new QLabel(content, m_card);
    titleLabel->setFont(uiFont(20, QFont::DemiBold));
    contentLabel->setFont(uiFont(14));
    contentLabel->setWordWrap(true);
    titleLabel->setWordWrap(true);
    // Texts carry file names and captions; markup in them must show as written.
    titleLabel->setTextFormat(Qt::PlainText);
    contentLabel->setTextFormat(Qt::PlainText);

    m_buttonBar = new QWidget(m_card);
    yesButton = new PrimaryPushButton(tr("OK"), m_buttonBar);
    cancelButton = new PushButton(tr("Cancel"), m_buttonBar);
    yesButton->setDefault(true);
    yesButton->setAutoDefault(true);
    connect(yesButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout(m_buttonBar);
    buttons->setContentsMargins(24, 24, 24, 24);
    buttons->setSpacing(12);
    buttons->addWidget(yesButton, 1);
    buttons->addWidget(cancelButton, 1);

    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Made after the buttons, so that the yes button stays first in the focus chain.
    m_textArea = new SmoothScrollArea(m_card);
    m_textArea->setWidgetResizable(true);
    m_textArea->setWidget(contentLabel);
    // The card's own background shows behind the text.
    m_textArea->viewport()->setAutoFillBackground(false);
    contentLabel->setAutoFillBackground(false);

    auto *text = new QVBoxLayout;
    text->setContentsMargins(TEXT_MARGIN, TEXT_MARGIN, TEXT_MARGIN, TEXT_MARGIN);
    text->setSpacing(12);
    text->addWidget(titleLabel);
    text->addWidget(m_textArea);
    column->addLayout(text);
    column->addWidget(m_buttonBar);
    m_card->setFixedWidth(CARD_WIDTH);

    followTheme(this);
    followThemeText(titleLabel);
    followThemeText(contentLabel);
}

int MessageBox::exec()
{
    if (PopupRecorder *recorder = PopupRecorder::active()) {
        const bool yes = recorder->answer(*this);
        setResult(yes ? QDialog::Accepted : QDialog::Rejected);
        return yes ? 1 : 0;
    }
    return QDialog::exec() == QDialog::Accepted ? 1 : 0;
}

// The text area as tall as the wrapped text, and the card no taller than maxHeight.
void MessageBox::fitCard(int maxHeight)
{
    // The card's height for its width; the nested text layout caches its own until activated.
    auto cardHeight = [this] {
        m_card->layout()->invalidate();
        m_card->layout()->activate();
        return m_card->heightForWidth(CARD_WIDTH);
    };
    // A word longer than the text column widens its line; the area then scrolls sideways.
    const int column = CARD_WIDTH - 2 * TEXT_MARGIN;
    const int lineWidth = std::max(column, contentLabel->minimumSizeHint().width());
    int wanted = contentLabel->heightForWidth(lineWidth);
    if (lineWidth > column)
        wanted += m_textArea->horizontalScrollBar()->sizeHint().height();
    m_textArea->setFixedHeight(wanted);
    int height = cardHeight();
    if (height > maxHeight) {
        m_textArea->setFixedHeight(std::max(0, wanted - (height - maxHeight)));
        height = cardHeight();
    }
    m_card->resize(CARD_WIDTH, height);
}

void MessageBox::showEvent(QShowEvent *event)
{
    QWidget *host = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect available = (host ? host->screen() : screen())->availableGeometry();
    fitCard(available.height());
    if (host) {
        m_backdrop = host->grab();
        const QRect hostRect(host->mapToGlobal(QPoint(0, 0)), host->size());
        // Centred over the window; a card larger than the window reaches beyond it, on the screen.
        const QSize size = m_card->size();
        const QRect card(keptWithin(hostRect.x() + (hostRect.width() - size.width()) / 2, size.width(),
                                    available.left(), available.right() + 1),
                         keptWithin(hostRect.y() + (hostRect.height() - size.height()) / 2, size.height(),
                                    available.top(), available.bottom() + 1),
                         size.width(), size.height());
        const QRect area = hostRect.united(card);
        setGeometry(area);
        m_hostArea = hostRect.translated(-area.topLeft());
        m_card->move(card.topLeft() - area.topLeft());
        if (area == hostRect)
            clearMask();
        else
            setMask(QRegion(m_hostArea).united(m_card->geometry()));
    } else {
        m_backdrop = QPixmap();
        m_hostArea = QRect();
        resize(m_card->size());
        m_card->move(0, 0);
    }
    QDialog::showEvent(event);
}

void MessageBox::paintEvent(QPaintEvent *)
{
    const ThemeTokens &t = tokens();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_backdrop.isNull()) {
        painter.drawPixmap(m_hostArea, m_backdrop);
        painter.fillRect(m_hostArea, t.smokeFill);
    }
    const QRectF card = QRectF(m_card->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal r = t.overlayRadius;
    painter.setPen(QPen(t.controlBorder, 1));
    painter.setBrush(t.layerBackground);
    painter.drawRoundedRect(card, r, r);
    // The button bar: the window colour, rounded at the bottom only.
    const QRectF bar(card.left(), m_card->y() + m_buttonBar->y(), card.width(), m_buttonBar->height() - 0.5);
    painter.save();
    painter.setClipRect(bar);
    painter.setBrush(t.windowBackground);
    painter.drawRoundedRect(card, r, r);
    painter.restore();
    painter.setPen(QPen(t.divider, 1));
    painter.drawLine(QPointF(bar.left() + 1, bar.top()), QPointF(bar.right() - 1, bar.top()));
}

} // namespace kit
