#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

/** One worker thread that runs the newest job handed to it: a job handed over while another one
    waits replaces the waiting one, so jobs never run out of order and the newest always runs.
    Used for work whose latest result is all that counts (a file's newest content, the newest
    song's text). Any thread may post. */
class LatestJobWorker
{
public:
    /** What destruction does with a job still waiting (a running job always finishes). */
    enum class AtEnd { runWaitingJob, dropWaitingJob };

    /** With restPerWork above 0, a job already waiting when a job that ran for T ends starts
        restPerWork * T later (destruction ends the rest): work handed over without pause takes at
        most 1 / (1 + restPerWork) of a core. A job handed over once the worker is free runs at once. */
    explicit LatestJobWorker (AtEnd atEnd, double restPerWork = 0.0);
    ~LatestJobWorker();

    /** Hands a job over; it replaces the job waiting, if any. A job must not throw. */
    void post (std::function<void()> job);
    /** Blocks until no job waits or runs; the rest before a waiting job ends at once. */
    void waitUntilIdle();

private:
    void run();

    const AtEnd atEnd;
    const double restPerWork;
    std::mutex lock;
    std::condition_variable changed;
    std::function<void()> waiting;   // guarded by lock
    bool running = false;            // guarded by lock
    bool stopping = false;           // guarded by lock
    int idleWaiters = 0;             // guarded by lock: while above 0 the worker does not rest
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE (LatestJobWorker)
};
