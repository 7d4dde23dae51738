#include "kit/line_edit.h"

#include "kit/fluent_icon.h"
#include "kit/follow_theme.h"
#include "kit/internal/menu_style.h"
#include "kit/theme_tokens.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <algorithm>

namespace kit {
namespace {

// The object name QLineEdit gives the action behind its clear button.
constexpr char CLEAR_ACTION[] = "_q_qlineeditclearaction";
// QLineEdit's own gap between the text margins and the text, on either side.
constexpr int kTextGap = 2;

} // namespace

LineEdit::LineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setFrame(false);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(33);
    setTextMargins(6, 0, 4, 0);
    setFont(uiFont(14));
    // Under a style sheet of an ancestor the style-sheet style would paint an opaque
    // base of its own; the field's face is painted below.
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    followTheme(this, [this] {
        const ThemeTokens &t = tokens();
        QPalette p = palette();
        p.setColor(QPalette::Base, Qt::transparent);
        p.setColor(QPalette::Text, t.text);
        p.setColor(QPalette::PlaceholderText, t.textSecondary);
        p.setColor(QPalette::Highlight, themeColor());
        p.setColor(QPalette::HighlightedText, t.textOnAccent);
        setPalette(p);
    });
}

void LineEdit::setClearButtonEnabled(bool enable)
{
    QLineEdit::setClearButtonEnabled(enable);
    if (auto *clear = findChild<QAction *>(QLatin1String(CLEAR_ACTION), Qt::FindDirectChildrenOnly))
        clear->setIcon(icon(FluentIcon::CLOSE));
}

QSize LineEdit::minimumSizeHint() const
{
    QSize size = QLineEdit::minimumSizeHint();
    if (placeholderText().isEmpty())
        return size;
    const QMargins margins = textMargins();
    int width = margins.left() + margins.right() + 2 * kTextGap + fontMetrics().horizontalAdvance(placeholderText());
    if (isClearButtonEnabled()) {
        // QLineEdit keeps the clear button's room even while the button is hidden.
        const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
        width += icon + 6 + icon / 4;
    }
    size.setWidth(std::max(size.width(), width + 1));
    return size;
}

void LineEdit::paintEvent(QPaintEvent *event)
{
    {
        const ThemeTokens &t = tokens();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = t.controlRadius;

        QColor fill = t.controlFill;
        if (!isEnabled())
            fill = t.controlFillDisabled;
        else if (hasFocus())
            fill = isDarkTheme() ? QColor(30, 30, 30, 179) : QColor(255, 255, 255);
        else if (underMouse())
            fill = t.controlFillHover;
        painter.setPen(QPen(t.controlBorder, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(r, radius, radius);

        // The underline: clipped to the rounded shape so it follows the corners.
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        painter.setClipPath(shape);
        painter.setPen(Qt::NoPen);
        if (hasFocus() && isEnabled()) {
            painter.setBrush(themeColor());
            painter.drawRect(QRectF(0, height() - 2, width(), 2));
        } else {
            painter.setBrush(t.controlBottomBorder);
            painter.drawRect(QRectF(0, height() - 1, width(), 1));
        }
    }
    QLineEdit::paintEvent(event);
}

void LineEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    internal::styleMenu(menu);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace kit
