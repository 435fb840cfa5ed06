#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/** Helper threads that share batches of numbered jobs with the thread that runs them. Each job
    of a batch runs exactly once, on whichever thread claims it first; with no helpers the jobs
    run in order on the calling thread. One thread runs batches; the job must be safe to run on
    any thread. */
class RenderCrew
{
public:
    RenderCrew (int helpers, std::function<void (int)> job);
    ~RenderCrew();

    /** Runs jobs 0..count - 1 here and on the helpers, returns when all have finished and
        rethrows the first exception a job threw. */
    void run (int count);

    /** Helper threads worth starting for this many jobs on this machine: one per further core. */
    static int helpersFor (int jobs);

private:
    void helperLoop();
    /** Claims and runs jobs until none is left. */
    void runJobs();

    std::function<void (int)> job;
    std::mutex lock;
    std::condition_variable batchStarted, batchFinished;
    int batch = 0;            // counts started batches; helpers wake when it changes
    int jobCount = 0, nextJob = 0, jobsDone = 0;
    bool quitting = false;
    std::exception_ptr failure;
    std::vector<std::thread> helpers;
};
