#include "app/foundation/LatestJobWorker.h"

LatestJobWorker::LatestJobWorker (AtEnd whatToDoAtEnd)
    : atEnd (whatToDoAtEnd),
      worker ([this] { run(); })
{
}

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
    changed.wait (guard, [this] { return waiting == nullptr && ! running; });
}

void LatestJobWorker::run()
{
    std::unique_lock<std::mutex> guard (lock);
    for (;;)
    {
        changed.wait (guard, [this] { return stopping || waiting != nullptr; });
        if (waiting == nullptr)
            return;   // stopping, with nothing left to run

        auto job = std::move (waiting);
        waiting = nullptr;
        running = true;
        guard.unlock();
        job();
        job = nullptr;   // what the job holds goes on this thread, not under the lock
        guard.lock();
        running = false;
        changed.notify_all();
    }
}
