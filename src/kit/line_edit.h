#pragma once

#include <QLineEdit>

namespace kit {

// A single-line text field in the kit's look: rounded fill, accent underline while it has
// the focus. setClearButtonEnabled shows the kit's close glyph; EchoMode Password masks.
class LineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit LineEdit(QWidget *parent = nullptr);

    // Hides QLineEdit's own, to give the clear button the kit's glyph.
    void setClearButtonEnabled(bool enable);

    // Wide enough for the whole placeholder beside the clear button: a narrow layout
    // shrinks the field no further than that.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};

} // namespace kit
