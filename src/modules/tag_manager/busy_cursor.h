#pragma once

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

// Shows the wait cursor while the user-interface thread is blocked by a translation.
class BusyCursor
{
public:
    BusyCursor()
    {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        // Let the cursor reach the screen before the thread stops answering.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
