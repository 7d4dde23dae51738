#include "kit/text_edit.h"

#include "kit/follow_theme.h"
#include "kit/internal/control_paint.h"
#include "kit/internal/menu_style.h"
#include "kit/internal/scroll_bar_style.h"
#include "kit/theme_tokens.h"

#include <QEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>

namespace kit {
namespace {

constexpr int kDocumentMargin = 6;
// Marks a line separator that was loaded; others (an HTML line break pasted) read as LF.
constexpr int kLoadedLineSeparator = QTextFormat::UserProperty + 1;

// The character that stood before a block when it was loaded, where that was not LF: the
// document turns every block break into its own paragraph separator. Qt keeps a block's
// data with the part before an Enter typed in it, so the new block reads as LF.
class LoadedBreak final : public QTextBlockUserData
{
public:
    explicit LoadedBreak(QChar character) : character(character) {}
    const QChar character;
};

// The characters at which QTextCursor::insertText starts a new block (a CR LF pair is one).
bool breaksBlock(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0)
           || c == QChar(0xFDD1);
}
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

void TextEdit::setPlainText(const QString &text)
{
    QTextEdit::setPlainText(text);
    QTextBlock block = document()->begin();
    bool lineSeparators = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        lineSeparators |= c == QChar::LineSeparator;
        if (!breaksBlock(c))
            continue;
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        block = block.next();
        Q_ASSERT(block.isValid());
        if (c != u'\n' && c != u'\r')
            block.setUserData(new LoadedBreak(c));
    }
    if (lineSeparators)
        markLoadedLineSeparators();
}

void TextEdit::markLoadedLineSeparators()
{
    QTextDocument *doc = document();
    // Marking is no edit: it is not undoable and neither modifies nor notifies.
    const bool undo = doc->isUndoRedoEnabled();
    const bool modified = doc->isModified();
    const QSignalBlocker quiet(doc);
    doc->setUndoRedoEnabled(false);
    QTextCharFormat mark;
    mark.setProperty(kLoadedLineSeparator, true);
    QTextCursor cursor(doc);
    const QString raw = doc->toRawText();
    for (qsizetype i = raw.indexOf(QChar::LineSeparator); i >= 0; i = raw.indexOf(QChar::LineSeparator, i + 1)) {
        cursor.setPosition(int(i));
        cursor.setPosition(int(i) + 1, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(mark);
    }
    doc->setUndoRedoEnabled(undo);
    doc->setModified(modified);
}

QString TextEdit::text() const
{
    const QTextDocument *doc = document();
    QString text;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block != doc->begin()) {
            const auto *loaded = dynamic_cast<const LoadedBreak *>(block.userData());
            text += loaded ? loaded->character : QChar(u'\n');
        }
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QString piece = fragment.text();
            if (!fragment.charFormat().hasProperty(kLoadedLineSeparator))
                piece.replace(QChar::LineSeparator, u'\n');
            text += piece;
        }
    }
    return text;
}

void TextEdit::keyPressEvent(QKeyEvent *event)
{
    // Shift+Enter starts a new line like Enter: a line break typed is LF in text().
    if (event->matches(QKeySequence::InsertLineSeparator) && !isReadOnly()) {
        QTextCursor cursor = textCursor();
        cursor.insertBlock();
        setTextCursor(cursor);
        ensureCursorVisible();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void TextEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu(event->pos());
    internal::styleMenu(menu);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace kit
