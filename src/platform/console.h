#pragma once

#include <QString>

#include <functional>

namespace console {

// Writes one line of progress or failure to standard output as UTF-8 and flushes it.
void line(const QString &text);
// The same on standard error, for what a user starting the program must not miss.
void errorLine(const QString &text);

// Tests capture the lines instead; an empty function restores standard output.
using Sink = std::function<void(const QString &)>;
void setSink(Sink sink);

} // namespace console
