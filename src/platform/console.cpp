/*
 * Sends each line of text to one shared sink when one is set, and otherwise to the given standard
 * stream.
 */
#include "platform/console.h"

#include <cstdio>

namespace console {
namespace {

Sink &currentSink()
{
    static Sink sink;
    return sink;
}

void writeLine(const QString &text, FILE *stream)
{
    // A sink receives lines meant for either stream, without the newline and with no sign of which
    // stream it was.
    if (currentSink()) {
        currentSink()(text);
        return;
    }
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // Output to a pipe or file is buffered, so without this a line could appear late or be lost in
    // a crash.
    std::fflush(stream);
}

} // namespace

void line(const QString &text)
{
    writeLine(text, stdout);
}

void errorLine(const QString &text)
{
    writeLine(text, stderr);
}

void setSink(Sink sink)
{
    currentSink() = std::move(sink);
}

} // namespace console
