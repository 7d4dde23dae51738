#include "platform/console.h"

#include <cstdio>

namespace console {
namespace {

Sink &currentSink()
{
    static Sink sink;
    return sink;
}

} // namespace

void line(const QString &text)
{
    if (currentSink()) {
        currentSink()(text);
        return;
    }
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void setSink(Sink sink)
{
    currentSink() = std::move(sink);
}

} // namespace console
