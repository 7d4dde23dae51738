#include "kit/text_edit.h"

#include "kit/follow_theme.h"
#include "kit/internal/control_paint.h"
#include "kit/internal/scroll_bar_style.h"
#include "kit/theme_tokens.h"

#include <QEvent>
#include <QPainter>

namespace kit {
namespace {

constexpr int kDocumentMargin = 6;
// Keeps the text inside the box's border and its underline.
constexpr QMargins kViewportMargins(1, 1, 1, 2);

void setUpEditor(QTextEdit *editor)
{
    editor->setFrameShape(QFrame::NoFrame);
    editor->setAttribute(Qt::WA_Hover);
    editor->setFont(uiFont(14));
    // The box is painted on the editor itself; the viewport only draws the text over it.
    editor->viewport()->setAutoFillBackground(false);
    editor->document()->setDocumentMargin(kDocumentMargin);
    internal::styleScrollBars(editor);
    followTheme(editor, [editor] {
        const ThemeTokens &t = tokens();
        QPalette p = editor->palette();
        p.setColor(QPalette::Base, Qt::transparent);
        p.setColor(QPalette::Text, t.text);
        p.setColor(QPalette::Disabled, QPalette::Text, t.textDisabled);
        p.setColor(QPalette::PlaceholderText, t.textSecondary);
        p.setColor(QPalette::Highlight, themeColor());
        p.setColor(QPalette::HighlightedText, t.textOnAccent);
        editor->setPalette(p);
    });
}

void paintEditorBox(QTextEdit *editor)
{
    const ThemeTokens &t = tokens();
    const bool focused = editor->hasFocus() && editor->isEnabled();
    QColor fill = internal::standardFill(editor->isEnabled(), editor->underMouse(), false);
    if (focused)
        fill = t.layerBackground;
    QPainter painter(editor);
    internal::paintControlBox(painter, editor->rect(), fill, t.controlBorder);
    if (focused)
        internal::paintFocusLine(painter, editor->rect());
}

} // namespace

TextEdit::TextEdit(QWidget *parent)
    : QTextEdit(parent)
{
    setUpEditor(this);
    setViewportMargins(kViewportMargins);
}

bool TextEdit::event(QEvent *event)
{
    const bool handled = QTextEdit::event(event);
    if (event->type() == QEvent::Paint)
        paintEditorBox(this);
    return handled;
}

QString TextEdit::text() const
{
    return toPlainText();
}

} // namespace kit
