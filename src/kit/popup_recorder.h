#pragma once

#include "kit/info_bar.h"

#include <QList>
#include <QPointer>
#include <QString>

class QWidget;

namespace kit {

class MessageBox;

// Test seam for the kit's notices. While a recorder exists, every InfoBar made is
// recorded (it is still shown), and MessageBox::exec records the box and returns the
// next queued answer at once, without showing it or blocking (false when none is
// queued, as if Cancel was pressed). Recorders nest; the newest one is active.
class PopupRecorder
{
public:
    struct InfoBarShown
    {
        InfoBarIcon kind;
        QString title;
        QString content;
        int duration;
        InfoBarPosition position;
        Qt::Orientation orient;
        bool closable;
        QPointer<QWidget> parent;
    };
    struct MessageBoxShown
    {
        QString title;
        QString content;
        QString yesText;
        QString cancelText;
        QPointer<QWidget> parent;
    };

    PopupRecorder();
    ~PopupRecorder();
    PopupRecorder(const PopupRecorder &) = delete;
    PopupRecorder &operator=(const PopupRecorder &) = delete;

    static PopupRecorder *active();

    // Answers for the coming MessageBox::exec calls, in order: true is the yes button.
    void queueAnswer(bool yes) { m_answers.append(yes); }

    QList<InfoBarShown> infoBars;
    QList<MessageBoxShown> messageBoxes;

private:
    friend class InfoBar;
    friend class MessageBox;
    void record(const InfoBar &bar);
    bool answer(const MessageBox &box);

    QList<bool> m_answers;
    PopupRecorder *m_previous = nullptr;
};

} // namespace kit
