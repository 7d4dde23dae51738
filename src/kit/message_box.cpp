#include "kit/message_box.h"

#include "kit/follow_theme.h"
#include "kit/popup_recorder.h"
#include "kit/primary_push_button.h"
#include "kit/theme_tokens.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

namespace kit {
namespace {

constexpr int CARD_WIDTH = 440;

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
    auto *text = new QVBoxLayout;
    text->setContentsMargins(24, 24, 24, 24);
    text->setSpacing(12);
    text->addWidget(titleLabel);
    text->addWidget(contentLabel);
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

void MessageBox::showEvent(QShowEvent *event)
{
    m_card->adjustSize();
    if (QWidget *host = parentWidget() ? parentWidget()->window() : nullptr) {
        m_backdrop = host->grab();
        setGeometry(QRect(host->mapToGlobal(QPoint(0, 0)), host->size()));
        m_card->move((width() - m_card->width()) / 2, (height() - m_card->height()) / 2);
    } else {
        m_backdrop = QPixmap();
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
        painter.drawPixmap(rect(), m_backdrop);
        painter.fillRect(rect(), t.smokeFill);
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
