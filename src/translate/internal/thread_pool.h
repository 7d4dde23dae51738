#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace translate {

// Compute threads for the inside of one translation call: parallelFor returns when every chunk is done,
// and the calling thread takes its share. Idle workers sleep.
class ThreadPool
{
public:
    explicit ThreadPool(int threads = defaultThreads());
    ~ThreadPool();
    ThreadPool(const ThreadPool &) = delete;
    ThreadPool &operator=(const ThreadPool &) = delete;

    static int defaultThreads();
    int size() const { return int(m_workers.size()) + 1; }

    // Calls fn(begin, end) over [0, n) in about size() chunks, each at least `grain` long.
    void parallelFor(int n, int grain, const std::function<void(int, int)> &fn);

private:
    void work();
    void runChunks();

    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(int, int)> *m_fn = nullptr;
    int m_n = 0;
    int m_chunk = 1;
    std::atomic<int> m_next{0};
    int m_busy = 0;
    unsigned m_generation = 0;
    bool m_stop = false;
};

} // namespace translate
