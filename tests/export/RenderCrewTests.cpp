/*
 * Drives a RenderCrew with counting jobs, first in batches of changing size and then with a job
 * that throws, each with and without helper threads. One crew serves several batches, so its state
 * between runs is covered too.
 */
#include "export/RenderCrew.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

TEST (RenderCrew, EveryJobOfEveryBatchRunsOnceBeforeRunReturns)
{
    for (const int helpers : { 0, 1, 3 })
    {
        std::vector<std::atomic<int>> runs (40);
        RenderCrew crew (helpers, [&] (int job) { runs[(size_t) job].fetch_add (1); });
        for (const int count : { 0, 1, 17, 40, 3 })
        {
            for (auto& r : runs)
                r.store (0);
            crew.run (count);
            for (int job = 0; job < 40; ++job)
                ASSERT_EQ (runs[(size_t) job].load(), job < count ? 1 : 0) << helpers << " helpers, batch of " << count;
        }
    }
}

TEST (RenderCrew, AJobsExceptionReachesTheCallerAfterTheBatch)
{
    for (const int helpers : { 0, 2 })
    {
        std::atomic<int> finished { 0 };
        RenderCrew crew (helpers, [&] (int job)
        {
            if (job == 3)
                throw std::runtime_error ("job 3");
            finished.fetch_add (1);
        });
        EXPECT_THROW (crew.run (8), std::runtime_error) << helpers;
        // The other seven of the eight jobs must finish even though job 3 threw, also when there
        // are no helpers.
        EXPECT_EQ (finished.load(), 7) << helpers;

        finished.store (0);
        crew.run (3);   // the crew goes on with the next batch
        EXPECT_EQ (finished.load(), 3) << helpers;
    }
}
