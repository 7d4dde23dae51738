/*
 * Keeps the recorders as a chain: the constructor remembers the active one and takes its place,
 * and the destructor puts it back. They must therefore be destroyed in reverse order of creation,
 * as nested locals are.
 */
#include "kit/popup_recorder.h"

#include "kit/message_box.h"
#include "kit/primary_push_button.h"

#include <QLabel>
#include <QPushButton>

namespace kit {
namespace {

PopupRecorder *&activeSlot()
{
    static PopupRecorder *recorder = nullptr;
    return recorder;
}

} // namespace

PopupRecorder::PopupRecorder()
    : m_previous(activeSlot())
{
    activeSlot() = this;
}

PopupRecorder::~PopupRecorder()
{
    activeSlot() = m_previous;
}

PopupRecorder *PopupRecorder::active()
{
    return activeSlot();
}

void PopupRecorder::record(const InfoBar &bar)
{
    // The values are stored apart from the bar, and the parent in a QPointer that turns null when
    // the widget is destroyed.
    infoBars.append({bar.iconKind(), bar.title(), bar.content(), bar.duration(), bar.position(),
                     bar.orientation(), bar.isClosable(), bar.parentWidget()});
}

bool PopupRecorder::answer(const MessageBox &box)
{
    messageBoxes.append({box.titleLabel->text(), box.contentLabel->text(), box.yesButton->text(),
                         box.cancelButton->text(), box.parentWidget()});
    // takeFirst needs a non-empty list, hence the test before it.
    return m_answers.isEmpty() ? false : m_answers.takeFirst();
}

} // namespace kit
