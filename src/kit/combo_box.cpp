/*
 * Paints a combo box and its popup rows by hand, while QComboBox keeps the items, the selection
 * and the popup handling. The constructor installs PopupDelegate for the rows, showPopup()
 * recolours the popup from the theme in force before it opens, and paintEvent() draws the closed
 * box from its live state. Size hint and painting share the same pixel constants, so text and
 * chevron keep to separate areas.
 */
#include "kit/combo_box.h"

#include "kit/fluent_icon.h"
#include "kit/follow_theme.h"
#include "kit/internal/control_paint.h"
#include "kit/theme_tokens.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QWheelEvent>

namespace kit {
namespace {

constexpr int kHeight = 32;
constexpr int kPaddingLeft = 11;
constexpr int kChevronArea = 32; // right part that holds the chevron
constexpr int kChevronSize = 10;

constexpr int kItemHeight = 32;

// Popup rows as in the kit's menus: a rounded fill under the mouse, an accent mark on the
// current item.
class PopupDelegate : public QStyledItemDelegate
{
public:
    // The box is the parent and so owns the delegate; it also supplies the current index and the
    // font while rows are painted.
    explicit PopupDelegate(QComboBox *box)
        : QStyledItemDelegate(box)
        , m_box(box)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Padding is added on both sides and the height only grows: a 20 px row becomes 32, a 40
        // px row stays 40.
        return {size.width() + 2 * kPaddingLeft, std::max(size.height(), kItemHeight)};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const ThemeTokens &t = tokens();
        // The inset leaves 4 px between the fills of neighbouring rows, so a 32 px row gets a fill
        // 28 px high.
        const QRectF row = QRectF(option.rect).adjusted(4, 2, -4, -2);
        // The view paints its rows with one painter, so pen, brush and font must not leak into the
        // next row.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        // Selected is the row highlighted in the list, which the arrow keys also move. It can
        // differ from the box's current item, which is matched by index below.
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
            painter->setBrush(t.subtleFillHover);
            painter->drawRoundedRect(row, t.controlRadius, t.controlRadius);
        }
        if (index.row() == m_box->currentIndex()) {
            painter->setBrush(themeColor());
            // The mark is 16 px high, so starting 8 px above the centre line centres it.
            painter->drawRoundedRect(QRectF(row.left(), row.center().y() - 8, 3, 16), 1.5, 1.5);
        }
        painter->setPen(t.text);
        painter->setFont(m_box->font());
        painter->drawText(row.adjusted(kPaddingLeft, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data().toString());
        painter->restore();
    }

private:
    QComboBox *m_box;
};

void restylePopup(QComboBox *box)
{
    const ThemeTokens &t = tokens();
    QWidget *popup = box->view()->window();
    QPalette p = popup->palette();
    p.setColor(QPalette::Window, t.layerBackground);
    // Base repeats the Window colour just set, so the list and the frame around it match.
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    p.setColor(QPalette::WindowText, t.text);
    p.setColor(QPalette::Text, t.text);
    p.setColor(QPalette::ButtonText, t.text);
    popup->setPalette(p);
    box->view()->setPalette(p);
    box->view()->setFont(box->font());
}

} // namespace

ComboBox::ComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setFont(uiFont(14));
    // Hover tracking repaints the box when the mouse enters or leaves, which the underMouse() test
    // in paintEvent() relies on.
    setAttribute(Qt::WA_Hover);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setItemDelegate(new PopupDelegate(this));
    followTheme(this);
}

QSize ComboBox::sizeHint() const
{
    int widest = 0;
    // Measuring all items, not just the current one, keeps the width steady as the choice changes.
    // A widest text of 80 px gives 11 + 80 + 32 = 123; an empty box is 43 wide.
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
    // The centre of the right 32 px: x = 107 in a box 123 px wide.
    chevron.moveCenter(QPointF(width() - kChevronArea / 2.0, height() / 2.0));
    drawIcon(FluentIcon::CHEVRON_DOWN, &painter, chevron, isEnabled() ? tokens().textSecondary : text);
}

// A page scrolled by the wheel past the box must not change the choice in it.
void ComboBox::wheelEvent(QWheelEvent *event)
{
    // The base handler is not called, so the index stays; an ignored event goes on to the parent
    // widget.
    event->ignore();
}

} // namespace kit
