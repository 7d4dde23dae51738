#pragma once

#include <QDialog>
#include <QPixmap>

class QLabel;

namespace kit {

class PrimaryPushButton;
class PushButton;
class SmoothScrollArea;

// A modal question over a window: the window is dimmed, and a card in its middle shows
// a title, a text and the buttons "OK" and "Cancel". The card grows with its text up to
// the screen's available height and scrolls the rest of the text. exec() answers whether
// OK closed it. The button texts can be replaced before exec(). With an active
// PopupRecorder (kit/popup_recorder.h) exec() records the box and answers without showing it.
class MessageBox : public QDialog
{
    Q_OBJECT
public:
    MessageBox(const QString &title, const QString &content, QWidget *parent = nullptr);

    // 1 when the yes button closed the box, else 0.
    int exec() override;

    QLabel *titleLabel = nullptr;
    QLabel *contentLabel = nullptr;
    PrimaryPushButton *yesButton = nullptr;
    PushButton *cancelButton = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fitCard(int maxHeight);

    QWidget *m_card = nullptr;
    SmoothScrollArea *m_textArea = nullptr;
    QWidget *m_buttonBar = nullptr;
    QPixmap m_backdrop; // the parent window as it looked when the box opened
    QRect m_hostArea;   // where that window lies in the box
};

} // namespace kit
