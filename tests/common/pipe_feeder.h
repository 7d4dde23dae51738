#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// Should the code under test open the pipe and wait on it, this hands it the bytes instead
// of leaving it hanging.
class PipeFeeder
{
public:
    PipeFeeder(const QByteArray &path, const QByteArray &bytes)
        : m_thread([this, path, bytes] {
            while (!m_done) {
                const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    [[maybe_unused]] const auto n = ::write(fd, bytes.constData(), size_t(bytes.size()));
                    ::close(fd);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        })
    {
    }
    ~PipeFeeder() { stop(); }
    PipeFeeder(const PipeFeeder &) = delete;
    PipeFeeder &operator=(const PipeFeeder &) = delete;

    void stop()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::atomic<bool> m_done = false; // before m_thread, which reads it from the start
    std::thread m_thread;
};
