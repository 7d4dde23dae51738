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

    // The editor's text, line breaks as LF. Read the text through this rather than toPlainText().
    QString text() const;

protected:
    bool event(QEvent *event) override;
};

} // namespace kit
