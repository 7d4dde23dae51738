#include "thread_pool.h"

#include <algorithm>

namespace translate {

ThreadPool::ThreadPool(int threads)
{
    for (int i = 1; i < std::max(threads, 1); ++i)
        m_workers.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (auto &t : m_workers)
        t.join();
}

int ThreadPool::defaultThreads()
{
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

void ThreadPool::runChunks()
{
    for (;;) {
        const int begin = m_next.fetch_add(m_chunk);
        if (begin >= m_n)
            return;
        (*m_fn)(begin, std::min(begin + m_chunk, m_n));
    }
}

void ThreadPool::work()
{
    unsigned seen = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
            if (m_stop)
                return;
            seen = m_generation;
            ++m_busy;
        }
        runChunks();
        {
            std::lock_guard lock(m_mutex);
            if (--m_busy == 0)
                m_done.notify_all();
        }
    }
}

void ThreadPool::parallelFor(int n, int grain, const std::function<void(int, int)> &fn)
{
    if (n <= 0)
        return;
    const int chunks = std::min(size(), std::max(1, n / std::max(grain, 1)));
    if (chunks <= 1) {
        fn(0, n);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_fn = &fn;
        m_n = n;
        m_chunk = (n + chunks - 1) / chunks;
        m_next = 0;
        ++m_generation;
    }
    m_wake.notify_all();
    runChunks();
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] { return m_busy == 0 && m_next >= m_n; });
    m_fn = nullptr;
}

} // namespace translate
