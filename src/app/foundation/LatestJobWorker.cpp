/*
 * Runs jobs on one thread through a single waiting slot, where post overwrites what has not
 * started yet. The worker, the waiters and the destructor share one condition variable, so each
 * change is announced with notify_all and each wait checks its own predicate.
 */
#include "app/foundation/LatestJobWorker.h"

#include <chrono>

LatestJobWorker::LatestJobWorker (AtEnd whatToDoAtEnd, double restAfterWork)
    : atEnd (whatToDoAtEnd),
      restPerWork (juce::jmax (0.0, restAfterWork)),
      worker ([this] { run(); })
{
}

// The worker leaves its loop only once the slot is empty, so under runWaitingJob the join also
// waits for that last job.
LatestJobWorker::~LatestJobWorker()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
        if (atEnd == AtEnd::dropWaitingJob)
            waiting = nullptr;
    }
    changed.notify_all();
    worker.join();
}

void LatestJobWorker::post (std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        waiting = std::move (job);
    }
    changed.notify_all();
}

void LatestJobWorker::waitUntilIdle()
{
    std::unique_lock<std::mutex> guard (lock);
    ++idleWaiters;
    changed.notify_all();
    changed.wait (guard, [this] { return waiting == nullptr && ! running; });
    --idleWaiters;
}

void LatestJobWorker::run()
{
    std::unique_lock<std::mutex> guard (lock);
    for (;;)
    {
        changed.wait (guard, [this] { return stopping || waiting != nullptr; });
        if (waiting == nullptr)
            return;   // stopping, with nothing left to run

        // A moved-from std::function has an unspecified state, hence the explicit null. Setting
        // running under the same lock leaves waitUntilIdle no gap in which the job seems finished.
        auto job = std::move (waiting);
        waiting = nullptr;
        running = true;
        guard.unlock();
        const auto started = std::chrono::steady_clock::now();
        job();
        const auto worked = std::chrono::steady_clock::now() - started;
        job = nullptr;   // what the job holds goes on this thread, not under the lock
        guard.lock();
        running = false;
        changed.notify_all();
        // A job that took 200 ms with restPerWork 3 is followed by a 600 ms rest; a post meanwhile
        // replaces the waiting job without shortening it.
        if (restPerWork > 0.0 && waiting != nullptr)
            changed.wait_for (guard, std::chrono::duration_cast<std::chrono::steady_clock::duration> (worked * restPerWork),
                              [this] { return stopping || idleWaiters > 0; });
    }
}
