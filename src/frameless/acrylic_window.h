#pragma once

#include "frameless/frameless_window.h"

namespace frameless {

// A frameless window with the acrylic backdrop on Windows 11; elsewhere it is the same
// as FramelessWindow.
class AcrylicWindow : public FramelessWindow
{
    Q_OBJECT
public:
    explicit AcrylicWindow(QWidget *parent = nullptr);
};

} // namespace frameless
