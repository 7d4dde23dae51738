#pragma once

#include <QObject>
#include <QWidget>

namespace frameless {

// Backdrop effects of a top-level window. Mica and acrylic exist on Windows 11 only;
// elsewhere every call does nothing.
class WindowEffect : public QObject
{
    Q_OBJECT
public:
    explicit WindowEffect(QObject *parent = nullptr);

    void setMicaEffect(WId window, bool isDarkMode = false, bool isAlt = false);
    void setAcrylicEffect(WId window);
    void removeBackgroundEffect(WId window);
};

} // namespace frameless
