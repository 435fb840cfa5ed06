#include "app/foundation/LatestJobWorker.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

// A worker told to rest after each job waits that many times the job's own time before it takes
// the next, so that work handed to it without pause takes at most its share of a core; the
// newest job still runs.
TEST (LatestJobWorker, AfterEachJobItRestsItsShareBeforeTheNext)
{
    constexpr double restPerWork = 9.0;
    LatestJobWorker worker (LatestJobWorker::AtEnd::dropWaitingJob, restPerWork);
    std::atomic<double> firstStarted { 0.0 }, firstEnded { 0.0 }, lastStarted { 0.0 };
    std::atomic<int> lastRun { 0 };
    std::atomic<bool> othersPosted { false };

    // The first job works a while and ends only once the others wait, however late the test's
    // thread gets its turn.
    worker.post ([&]
    {
        firstStarted = juce::Time::getMillisecondCounterHiRes();
        juce::Thread::sleep (50);
        while (! othersPosted.load())
            juce::Thread::sleep (1);
        firstEnded = juce::Time::getMillisecondCounterHiRes();
    });
    const bool firstStartedInTime = TestSupport::waitUntil ([&] { return firstStarted.load() > 0.0; }, 10000);
    for (int i = 2; i <= 4; ++i)
        worker.post ([&, i]
        {
            lastStarted = juce::Time::getMillisecondCounterHiRes();
            lastRun = i;
        });
    othersPosted = true;
    ASSERT_TRUE (firstStartedInTime);
    ASSERT_TRUE (TestSupport::waitUntil ([&] { return lastRun.load() != 0; }, 30000));
    EXPECT_EQ (lastRun.load(), 4) << "only the newest job waiting runs";
    const auto worked = firstEnded.load() - firstStarted.load();
    EXPECT_GE (lastStarted.load() - firstEnded.load(), restPerWork * worked * 0.99);
}
