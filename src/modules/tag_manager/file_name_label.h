#pragma once

#include "kit/body_label.h"

// The label under the image pane: the shown image's name on one line, elided in the middle to
// the label's width and whole in its tooltip, or a prompt, wrapped. It never asks its column
// for more width than the column has, so no name can widen the window.
class FileNameLabel : public kit::BodyLabel
{
    Q_OBJECT
public:
    explicit FileNameLabel(const QString &prompt, QWidget *parent = nullptr);

    void setFileName(const QString &name);
    void setPrompt(const QString &prompt);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString m_fileName; // empty while a prompt is shown
};
