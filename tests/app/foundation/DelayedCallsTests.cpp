#include "app/foundation/DelayedCalls.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

// A waiting call runs once after its delay; calls still waiting when their owner goes never run,
// and a call may destroy the owner that made it.
TEST (DelayedCalls, CallsRunOnceAfterTheirDelayAndEndWithTheirOwner)
{
    int ran = 0, dropped = 0;
    auto owner = std::make_unique<DelayedCalls>();
    owner->callAfterDelay (10, [&] { ++ran; });
    owner->callAfterDelay (600000, [&] { ++dropped; });
    EXPECT_EQ (owner->size(), 2);
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ran == 1; }, 10000));
    EXPECT_EQ (owner->size(), 1);

    owner->callAfterDelay (10, [&]
    {
        owner.reset();
        ++ran;
    });
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return owner == nullptr; }, 10000));
    EXPECT_EQ (ran, 2);
    EXPECT_EQ (dropped, 0);

    // A call that makes another one: the second runs too.
    DelayedCalls chained;
    chained.callAfterDelay (10, [&] { chained.callAfterDelay (10, [&] { ++ran; }); });
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ran == 3; }, 10000));
    EXPECT_EQ (chained.size(), 0);
}
