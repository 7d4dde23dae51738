/*
 * Runs loops in parallel on workers that live as long as the pool. parallelFor publishes a job on
 * its own stack and raises the generation counter; workers notice the new number while polling, or
 * are woken, and draw chunks from a shared counter alongside the caller. The caller returns once
 * every chunk is finished and no worker can still hold the job.
 */
#include "translate/internal/thread_pool.h"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TRANSLATE_PAUSE() _mm_pause()
#else
#define TRANSLATE_PAUSE() std::this_thread::yield()
#endif

namespace translate {

namespace {

// How long an idle worker keeps polling before it sleeps: longer than the gaps inside a decoding step.
constexpr auto kSpinTime = std::chrono::milliseconds(2);

} // namespace

ThreadPool::ThreadPool(int threads)
{
    // Starts at 1 because the calling thread is the remaining one; a count of 1 or less makes no
    // workers.
    for (int i = 1; i < std::max(threads, 1); ++i)
        m_workers.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool()
{
    {
        // Under the mutex, so that a worker cannot miss the wake-up between testing its condition
        // and falling asleep.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (auto &t : m_workers)
        t.join();
}

int ThreadPool::defaultThreads()
{
    // The hardware count may be 0 when unknown, which becomes 1.
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

void ThreadPool::runChunks(Job &job)
{
    for (;;) {
        // Each chunk is handed out once. With n = 10 and chunk = 4 the starts are 0, 4 and 8, and
        // 12 tells a thread to stop.
        const int begin = job.next.fetch_add(job.chunk);
        if (begin >= job.n)
            return;
        (*job.fn)(begin, std::min(begin + job.chunk, job.n));
        job.remaining.fetch_sub(1);
    }
}

void ThreadPool::work()
{
    unsigned seen = 0;
    for (;;) {
        const auto until = std::chrono::steady_clock::now() + kSpinTime;
        for (int spins = 0; m_generation.load() == seen && !m_stop.load(); ++spins) {
            TRANSLATE_PAUSE();
            // The clock is read only every 64th turn, to keep the polling loop cheap.
            if (spins % 64 == 0 && std::chrono::steady_clock::now() > until)
                break;
        }
        if (m_generation.load() == seen && !m_stop.load()) {
            std::unique_lock lock(m_mutex);
            // Counted before the condition is tested, while parallelFor raises the generation
            // before reading the count: either the worker sees the job or the caller sees the
            // sleeper.
            ++m_sleepers;
            m_wake.wait(lock, [&] { return m_stop.load() || m_generation.load() != seen; });
            --m_sleepers;
        }
        if (m_stop.load())
            return;
        seen = m_generation.load();
        // Announce first, then look: the caller clears m_job and waits for m_users before the job ends.
        ++m_users;
        if (Job *job = m_job.load())
            runChunks(*job);
        --m_users;
    }
}

void ThreadPool::parallelFor(int n, int grain, const std::function<void(int, int)> &fn)
{
    if (n <= 0)
        return;
    // A few chunks per thread, so that a thread that starts late takes fewer.
    const int chunks = std::min(4 * size(), std::max(1, n / std::max(grain, 1)));
    if (chunks <= 1 || size() == 1) {
        fn(0, n);
        return;
    }
    std::lock_guard caller(m_callers);
    Job job;
    job.fn = &fn;
    job.n = n;
    // Rounded up: n = 10, grain 3 and four threads give 3 chunks of up to 4, and `remaining`
    // starts at 3.
    job.chunk = (n + chunks - 1) / chunks;
    job.remaining = (n + job.chunk - 1) / job.chunk;
    // Stored before the generation changes, so a worker that sees the new number finds a fully
    // prepared job.
    m_job.store(&job);
    ++m_generation;
    if (m_sleepers.load() > 0) {
        std::lock_guard lock(m_mutex);
        m_wake.notify_all();
    }
    runChunks(job);
    // The caller found no chunk left to take, but workers may still be computing theirs.
    while (job.remaining.load() > 0)
        TRANSLATE_PAUSE();
    m_job.store(nullptr);
    while (m_users.load() > 0)
        TRANSLATE_PAUSE();
}

} // namespace translate
