#pragma once

#include <QTextEdit>

namespace kit {

// A multi-line editor in the kit's look: a rounded box with an accent underline while it
// has the focus. It keeps QTextEdit's document.
class TextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit TextEdit(QWidget *parent = nullptr);

    // The editor's text, line breaks as LF. What setPlainText() loaded and was not edited
    // comes back unchanged (no-break spaces, line and paragraph separators included), which
    // toPlainText() does not do; a CR or CR LF loaded comes back as LF. Read the text
    // through this rather than toPlainText().
    QString text() const;

public slots:
    // Hides QTextEdit::setPlainText to note what the document cannot keep; load text
    // through this class.
    void setPlainText(const QString &text);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void markLoadedLineSeparators();
};

} // namespace kit
