/*
 * Runs a writer against a reader thread to check that published values arrive whole and in order,
 * and then that clearing stale slots spares the current value. Each vector is filled with its
 * generation number and sized by it, so a mix of two values shows in its contents or its length.
 */
#include "audio/RealtimeSnapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST (RealtimeSnapshot, ReaderAlwaysSeesWholeValuesInPublicationOrder)
{
    RealtimeSnapshot<std::vector<int>> snapshot;
    {
        RealtimeSnapshot<std::vector<int>>::ReadScope none (snapshot);
        EXPECT_FALSE (none);
    }

    std::atomic<bool> running { true };
    std::atomic<int> reads { 0 }, torn { 0 }, backwards { 0 };

    std::thread reader ([&]
    {
        int last = 0;
        while (running.load())
        {
            RealtimeSnapshot<std::vector<int>>::ReadScope value (snapshot);
            if (! value)
                continue;

            const auto generation = value->front();
            for (auto v : *value.get())
                if (v != generation)
                    ++torn;
            // The size follows from the generation: 7 gives 1007 elements, 4999 gives 5999, and
            // 5000 wraps back to 1000.
            if ((int) value->size() != 1000 + generation % 5000)
                ++torn;
            if (generation < last)
                ++backwards;
            last = generation;
            ++reads;
        }
    });

    // Every value is written in place over whatever the slot held, reallocating as sizes change.
    for (int generation = 1; generation <= 20000; ++generation)
        snapshot.publish ([&] (std::vector<int>& slot, const std::vector<int>* current)
        {
            if (current != nullptr && current->front() != generation - 1)
                ++torn;
            slot.assign ((size_t) (1000 + generation % 5000), generation);
        });

    // The writer may finish before the reader has seen much. Waiting for 1000 reads keeps the zero
    // counts below from passing on an idle reader.
    while (reads.load() < 1000)
        std::this_thread::yield();
    running = false;
    reader.join();

    EXPECT_EQ (torn.load(), 0);
    EXPECT_EQ (backwards.load(), 0);

    // Stale values are cleared on the writer's thread; the current one stays.
    int cleared = 0;
    snapshot.clearStaleSlots ([&] (std::vector<int>& slot) { slot.clear(); ++cleared; });
    EXPECT_EQ (cleared, 2);
    snapshot.readCurrent ([] (const std::vector<int>* current) { ASSERT_NE (current, nullptr); EXPECT_EQ (current->front(), 20000); });
}
