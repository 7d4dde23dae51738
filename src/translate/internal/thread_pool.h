#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace translate {

// Compute threads for the inside of one translation call: parallelFor returns when every chunk is done,
// and the calling thread takes its share. Between jobs the workers spin briefly (jobs come back to back
// during a decoding step), then sleep.
class ThreadPool
{
public:
    explicit ThreadPool(int threads = defaultThreads());
    ~ThreadPool();
    ThreadPool(const ThreadPool &) = delete;
    ThreadPool &operator=(const ThreadPool &) = delete;

    static int defaultThreads();
    int size() const { return int(m_workers.size()) + 1; }

    // Calls fn(begin, end) over [0, n) in chunks of at least `grain` (the last may be shorter).
    // Not to be called from inside fn.
    void parallelFor(int n, int grain, const std::function<void(int, int)> &fn);

private:
    struct Job
    {
        const std::function<void(int, int)> *fn = nullptr;
        int n = 0;
        int chunk = 1;
        std::atomic<int> next{0};
        std::atomic<int> remaining{0};
    };

    void work();
    static void runChunks(Job &job);

    std::vector<std::thread> m_workers;
    std::atomic<Job *> m_job{nullptr};
    std::atomic<unsigned> m_generation{0};
    std::atomic<int> m_users{0};    // workers that may hold m_job
    std::atomic<int> m_sleepers{0};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::mutex m_callers; // one job at a time when several threads share the pool
};

} // namespace translate
