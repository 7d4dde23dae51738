#include "kit/combo_box.h"

#include "kit/fluent_icon.h"
#include "kit/follow_theme.h"
#include "kit/internal/control_paint.h"
#include "kit/theme_tokens.h"

#include <QAbstractItemView>
#include <QPainter>

namespace kit {
namespace {

constexpr int kHeight = 32;
constexpr int kPaddingLeft = 11;
constexpr int kChevronArea = 32; // right part that holds the chevron
constexpr int kChevronSize = 10;

void restylePopup(QComboBox *box)
{
    const ThemeTokens &t = tokens();
    QWidget *popup = box->view()->window();
    QPalette p = popup->palette();
    p.setColor(QPalette::Window, t.layerBackground);
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    p.setColor(QPalette::WindowText, t.text);
    p.setColor(QPalette::Text, t.text);
    p.setColor(QPalette::ButtonText, t.text);
    p.setColor(QPalette::Highlight, t.subtleFillHover);
    p.setColor(QPalette::HighlightedText, t.text);
    popup->setPalette(p);
    box->view()->setPalette(p);
    box->view()->setFont(box->font());
}

} // namespace

ComboBox::ComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setFont(uiFont(14));
    setAttribute(Qt::WA_Hover);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    followTheme(this);
}

QSize ComboBox::sizeHint() const
{
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
    return {kPaddingLeft + widest + kChevronArea, kHeight};
}

QSize ComboBox::minimumSizeHint() const
{
    return sizeHint();
}

void ComboBox::showPopup()
{
    restylePopup(this);
    QComboBox::showPopup();
}

void ComboBox::paintEvent(QPaintEvent *)
{
    const bool open = view()->isVisible();
    QPainter painter(this);
    internal::paintControlBox(painter, rect(),
                              internal::standardFill(isEnabled(), underMouse(), open),
                              tokens().controlBorder);
    const QColor text = internal::standardText(isEnabled());
    const QRect textRect(kPaddingLeft, 0, width() - kPaddingLeft - kChevronArea, height());
    painter.setPen(text);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     fontMetrics().elidedText(currentText(), Qt::ElideRight, textRect.width()));
    QRectF chevron(0, 0, kChevronSize, kChevronSize);
    chevron.moveCenter(QPointF(width() - kChevronArea / 2.0, height() / 2.0));
    drawIcon(FluentIcon::CHEVRON_DOWN, &painter, chevron, isEnabled() ? tokens().textSecondary : text);
}

} // namespace kit
