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

protected:
    bool event(QEvent *event) override;
};

} // namespace kit
