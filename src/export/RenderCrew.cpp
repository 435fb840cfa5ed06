/*
 * Shares batches of numbered jobs between waiting threads and the caller. run() resets the
 * counters under the lock and changes the batch number, threads claim indices one by one, and the
 * last job to finish wakes the caller. Jobs themselves run outside the lock.
 */
#include "export/RenderCrew.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <utility>

RenderCrew::RenderCrew (int helperCount, std::function<void (int)> jobToRun)
    : job (std::move (jobToRun))
{
    for (int i = 0; i < helperCount; ++i)
        helpers.emplace_back ([this] { helperLoop(); });
}

RenderCrew::~RenderCrew()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        quitting = true;
    }
    batchStarted.notify_all();
    for (auto& helper : helpers)
        helper.join();
}

void RenderCrew::run (int count)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        jobCount = std::max (0, count);
        nextJob = 0;
        jobsDone = 0;
        ++batch;
    }
    batchStarted.notify_all();

    runJobs();

    std::unique_lock<std::mutex> guard (lock);
    // The caller can run out of jobs while helpers are still busy, so it waits for the done count;
    // a count of 0 passes at once.
    batchFinished.wait (guard, [this] { return jobsDone == jobCount; });
    if (failure != nullptr)
        std::rethrow_exception (std::exchange (failure, nullptr));
}

int RenderCrew::helpersFor (int jobs)
{
    // The caller takes a share too: 3 jobs on 8 cores give 2 helpers, 1 job gives none.
    return std::clamp (std::min (jobs, juce::SystemStats::getNumCpus()) - 1, 0, 63);
}

void RenderCrew::helperLoop()
{
    int seen = 0;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> guard (lock);
            batchStarted.wait (guard, [&] { return quitting || batch != seen; });
            if (quitting)
                return;
            seen = batch;
        }
        runJobs();
    }
}

void RenderCrew::runJobs()
{
    for (;;)
    {
        int index;
        {
            const std::lock_guard<std::mutex> guard (lock);
            if (nextJob >= jobCount)
                return;
            index = nextJob++;
        }

        // A throwing job must still count as done, or run() would wait for ever; the remaining
        // jobs run regardless.
        std::exception_ptr thrown;
        try
        {
            job (index);
        }
        catch (...)
        {
            thrown = std::current_exception();
        }

        const std::lock_guard<std::mutex> guard (lock);
        if (thrown != nullptr && failure == nullptr)
            failure = thrown;
        if (++jobsDone == jobCount)
            batchFinished.notify_all();
    }
}
