/*
 * Applies window backdrops through DWM. The public methods choose a backdrop kind and hand it to
 * setBackdrop(); nothing is stored, so the latest call decides what a window has. Outside Windows
 * the bodies only mark their parameters as used.
 */
#include "frameless/window_effect.h"

#ifdef Q_OS_WIN
#include <windows.h>

#include <dwmapi.h>
#endif

namespace frameless {
namespace {

#ifdef Q_OS_WIN
// DWM attributes and backdrop kinds of Windows 11, not in every SDK's headers.
constexpr DWORD USE_IMMERSIVE_DARK_MODE = 20;
constexpr DWORD SYSTEMBACKDROP_TYPE = 38;
constexpr int BACKDROP_NONE = 1;
constexpr int BACKDROP_MICA = 2;
constexpr int BACKDROP_ACRYLIC = 3;
constexpr int BACKDROP_MICA_ALT = 4;

void setBackdrop(WId window, int backdrop)
{
    const HWND hwnd = reinterpret_cast<HWND>(window);
    // The backdrop shows through the whole client area.
    const MARGINS margins{-1, -1, -1, -1};
    // Margins of -1 extend the frame over the entire window; without this the backdrop would stay
    // behind the client area.
    DwmExtendFrameIntoClientArea(hwnd, &margins);
    DwmSetWindowAttribute(hwnd, SYSTEMBACKDROP_TYPE, &backdrop, sizeof(backdrop));
}
#endif

} // namespace

WindowEffect::WindowEffect(QObject *parent)
    : QObject(parent)
{
}

void WindowEffect::setMicaEffect(WId window, bool isDarkMode, bool isAlt)
{
#ifdef Q_OS_WIN
    // DWM expects a four-byte BOOL here, so the address and size of the bool parameter would not
    // do.
    const BOOL dark = isDarkMode;
    DwmSetWindowAttribute(reinterpret_cast<HWND>(window), USE_IMMERSIVE_DARK_MODE, &dark, sizeof(dark));
    setBackdrop(window, isAlt ? BACKDROP_MICA_ALT : BACKDROP_MICA);
#else
    Q_UNUSED(window);
    Q_UNUSED(isDarkMode);
    Q_UNUSED(isAlt);
#endif
}

void WindowEffect::setAcrylicEffect(WId window)
{
#ifdef Q_OS_WIN
    setBackdrop(window, BACKDROP_ACRYLIC);
#else
    Q_UNUSED(window);
#endif
}

void WindowEffect::removeBackgroundEffect(WId window)
{
#ifdef Q_OS_WIN
    setBackdrop(window, BACKDROP_NONE);
#else
    Q_UNUSED(window);
#endif
}

} // namespace frameless
