/*
 * Requests the acrylic backdrop during construction, where winId() creates the native window that
 * the effect needs.
 */
#include "frameless/acrylic_window.h"

#include "frameless/window_effect.h"
#include "platform/windows_version.h"

namespace frameless {

AcrylicWindow::AcrylicWindow(QWidget *parent)
    : FramelessWindow(parent)
{
    if (platform::isWin11())
        windowEffect()->setAcrylicEffect(winId());
}

} // namespace frameless
