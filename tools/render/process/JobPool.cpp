/*
 * Spreads count jobs over worker threads while the calling thread alone hands the results on in
 * index order. Workers claim indices from an atomic counter and mark them in done under the mutex;
 * the caller waits on the condition variable for the next index it owes, and joins every thread
 * before returning.
 */
#include "render/process/JobPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace quillfern::render
{

void runInOrder (int count, int numThreads, const std::function<void (int)>& work,
                 const std::function<void (int)>& deliver, const std::function<void()>& idle,
                 const std::function<bool()>& keepGoing)
{
    if (count <= 0)
        return;

    std::atomic<int> next { 0 };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> done (static_cast<size_t> (count), false);
    int workersLeft = std::clamp (numThreads, 1, count);

    const auto worker = [&]
    {
        // keepGoing is asked before an index is claimed, from several threads at once. A claimed
        // index is therefore worked, and the finished ones have no gaps once all workers have
        // left.
        for (int index; keepGoing() && (index = next++) < count;)
        {
            work (index);
            const std::lock_guard lock (mutex);
            done[static_cast<size_t> (index)] = true;
            changed.notify_all();
        }

        const std::lock_guard lock (mutex);
        --workersLeft;
        changed.notify_all();
    };

    std::vector<std::thread> threads;

    for (int i = workersLeft; i > 0; --i)
        threads.emplace_back (worker);

    for (int delivered = 0; delivered < count;)
    {
        std::unique_lock lock (mutex);
        changed.wait_for (lock, std::chrono::milliseconds (100),
                          [&] { return done[static_cast<size_t> (delivered)] || workersLeft == 0; });

        if (done[static_cast<size_t> (delivered)])
        {
            // Unlocked first, so that workers can mark their results during a slow deliver.
            lock.unlock();
            deliver (delivered++);
            continue;
        }

        if (workersLeft == 0)
            break;

        lock.unlock();
        idle();
    }

    for (auto& thread : threads)
        thread.join();
}

} // namespace quillfern::render
