#pragma once

#include <QPlainTextEdit>
#include <QTextEdit>

namespace kit {

// Multi-line editors in the kit's look: a rounded box with an accent underline while they
// have the focus. TextEdit keeps QTextEdit's rich-text document; PlainTextEdit is plain.
class TextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit TextEdit(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
};

class PlainTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit PlainTextEdit(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
};

} // namespace kit
