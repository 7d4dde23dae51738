// Preloaded into the program by a test: its start-up's call of setWindowIcon throws, as
// any start-up step might.

#include <QGuiApplication>

#include <stdexcept>

void QGuiApplication::setWindowIcon(const QIcon &)
{
    throw std::runtime_error("a start-up step failed");
}
