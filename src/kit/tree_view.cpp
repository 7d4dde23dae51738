/*
 * Paints a tree in layers, each relying on the one beneath. The view draws a rounded box on
 * itself, the viewport and palette stay transparent so the box shows through, drawRow() lays the
 * selection or hover fill, and the delegate then draws icon and text with the style's own
 * highlights removed. Mouse events on the viewport keep m_hovered up to date, which drawRow()
 * compares with each row. The header is replaced by one that paints its sections itself.
 */
#include "kit/tree_view.h"

#include "kit/fluent_icon.h"
#include "kit/follow_theme.h"
#include "kit/internal/control_paint.h"
#include "kit/internal/scroll_bar_style.h"
#include "kit/theme_tokens.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace kit {
namespace {

constexpr int kRowHeight = 32;
constexpr int kHeaderHeight = 34;
constexpr int kCellPadding = 10;
constexpr int kRowInset = 4; // rows are rounded boxes inset from the view's sides

class RowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // kRowHeight is a minimum: a taller font or icon still enlarges the row.
        return {size.width() + kCellPadding, std::max(size.height(), kRowHeight)};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The row's fill is painted by the view; cells only draw icon and text.
        QStyleOptionViewItem cell(option);
        // Without this the style would draw its own highlight, hover and focus marks per cell on
        // top of the row's single rounded fill.
        cell.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
        // The first column needs little padding because the branch area already sets it off from
        // the edge.
        cell.rect.adjust(index.column() == 0 ? 2 : kCellPadding, 0, -2, 0);
        QStyledItemDelegate::paint(painter, cell, index);
    }
};

class HeaderView : public QHeaderView
{
public:
    explicit HeaderView(QWidget *parent)
        : QHeaderView(Qt::Horizontal, parent)
    {
        setFont(uiFont(13, QFont::DemiBold));
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        viewport()->setAutoFillBackground(false);
    }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString()
                                     : QString();
        // Matches what paintSection() takes away: 10 + 4 on the left and 10 on the right make 24
        // pixels, so a section at its hinted width shows its text without eliding.
        return {fontMetrics().horizontalAdvance(text) + 2 * kCellPadding + 4, kHeaderHeight};
    }

    // Replaces the base painting altogether, so only the text, a separator and the bottom line
    // appear.
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        const ThemeTokens &t = tokens();
        const QString text = model()->headerData(logicalIndex, orientation()).toString();
        painter->save();
        painter->setFont(font());
        painter->setPen(t.textSecondary);
        const QRect textRect = rect.adjusted(kCellPadding + kRowInset, 0, -kCellPadding, 0);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
        painter->setPen(t.divider);
        // Compares visual positions, so after columns are moved it is still the rightmost one that
        // goes without a separator.
        if (visualIndex(logicalIndex) < count() - 1)
            painter->drawLine(rect.right(), rect.top() + 9, rect.right(), rect.bottom() - 9);
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->restore();
    }
};

} // namespace

TreeView::TreeView(QWidget *parent)
    : QTreeView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFont(uiFont(14));
    setHeader(new HeaderView(this));
    setItemDelegate(new RowDelegate(this));
    // Without tracking, move events arrive only while a button is held and rows would not react to
    // hovering.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setIndentation(20);
    internal::styleScrollBars(this);
    followTheme(this, [this] {
        const ThemeTokens &t = tokens();
        QPalette p = palette();
        // A filled base would cover the box that event() paints behind the viewport.
        p.setColor(QPalette::Base, Qt::transparent);
        p.setColor(QPalette::Window, Qt::transparent);
        p.setColor(QPalette::Button, Qt::transparent);
        p.setColor(QPalette::Text, t.text);
        p.setColor(QPalette::Disabled, QPalette::Text, t.textDisabled);
        p.setColor(QPalette::WindowText, t.text);
        // Selection is painted as the row's fill; the style's own highlight stays invisible.
        p.setColor(QPalette::Highlight, Qt::transparent);
        p.setColor(QPalette::HighlightedText, t.text);
        setPalette(p);
        header()->setPalette(p);
        viewport()->update();
    });
}

bool TreeView::event(QEvent *event)
{
    const bool handled = QTreeView::event(event);
    // Paint events seen here belong to the view itself; the viewport's go through viewportEvent().
    // The viewport is a child and is painted afterwards, so the rows end up above this box.
    if (event->type() == QEvent::Paint) {
        QPainter painter(this);
        internal::paintControlBox(painter, rect(), tokens().controlFill, tokens().controlBorder);
    }
    return handled;
}

bool TreeView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave) {
        QModelIndex row;
        // Reduced to column 0 so that moving between cells of one row counts as no change. Over
        // empty space, and on Leave, the index is invalid, which clears the hover.
        if (event->type() == QEvent::MouseMove)
            row = indexAt(static_cast<QMouseEvent *>(event)->position().toPoint()).siblingAtColumn(0);
        if (row != m_hovered) {
            m_hovered = row;
            // Repaints the whole viewport, since both the row left and the row entered change.
            viewport()->update();
        }
    }
    return QTreeView::viewportEvent(event);
}

void TreeView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                       const QModelIndex &index) const
{
    const ThemeTokens &t = tokens();
    const QModelIndex first = index.siblingAtColumn(0);
    // True only when the whole row is selected, not for a single selected cell.
    const bool selected = selectionModel() && selectionModel()->isRowSelected(index.row(), index.parent());
    const bool hovered = first == m_hovered;
    if (selected || hovered) {
        // Spans the viewport rather than option.rect, so the fill is one box across all columns.
        const QRectF row = QRectF(0, option.rect.top(), viewport()->width(), option.rect.height())
                               .adjusted(kRowInset, 2, -kRowInset, -2);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(selected ? t.selectionFill : t.subtleFillHover);
        painter->drawRoundedRect(row, t.controlRadius, t.controlRadius);
        if (selected) {
            // A 32-pixel row gives a box 28 high and a mark of 16, running from 8 to 24 within the
            // row; lower rows shrink the mark to keep 4 pixels free at each end.
            const qreal markHeight = std::min<qreal>(16, row.height() - 8);
            painter->setBrush(themeColor());
            painter->drawRoundedRect(QRectF(row.left(), row.center().y() - markHeight / 2, 3, markHeight),
                                     1.5, 1.5);
        }
        painter->restore();
    }
    // Comes last, so that icon, text and chevron are drawn over the fill.
    QTreeView::drawRow(painter, option, index);
}

void TreeView::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    if (!model()->hasChildren(index))
        return;
    const int cell = indentation();
    QRectF glyph(0, 0, 9, 9);
    // The chevron goes in the last indentation step, next to the item, moved right by the row
    // inset. With a 40-pixel rect starting at 0 and steps of 20, the cell begins at 39 - 20 + 1 +
    // 4 = 24 and the glyph is centred on 34.
    glyph.moveCenter(QRectF(rect.right() - cell + 1 + kRowInset, rect.top(), cell, rect.height()).center());
    drawIcon(isExpanded(index) ? FluentIcon::CHEVRON_DOWN : FluentIcon::CHEVRON_RIGHT, painter, glyph,
             tokens().textSecondary);
}

} // namespace kit
