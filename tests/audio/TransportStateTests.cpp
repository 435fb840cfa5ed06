/*
 * Pins down how the transport turns blocks of samples into a playhead in whole ticks. Each advance
 * adds samples / rate * bpm / 60 * ppq ticks, moves the playhead by the whole part and carries the
 * fraction into the next block. Seek and stop drop that fraction, pause keeps it, and an enabled
 * loop with its end after its start wraps the result. The last test runs advances on a second
 * thread against seeks and stops, which must win over a block already in progress.
 */
#include "audio/TransportState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <thread>

namespace
{
    constexpr double kTransportRate = 48000.0;
}

TEST (TransportState, NewTransportIsStoppedAtTheDefaults)
{
    const TransportState transport;
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_FALSE (transport.isRecording());
    EXPECT_FALSE (transport.isPlayheadHeld());
    EXPECT_EQ (transport.getPlayheadTick(), 0);
    EXPECT_EQ (transport.getTempoBpm(), 120.0f);
    EXPECT_EQ (transport.getPpq(), 480);
    EXPECT_FALSE (transport.isLoopEnabled());
    EXPECT_EQ (transport.getLoopStartTick(), 0);
    EXPECT_EQ (transport.getLoopEndTick(), 0);
}

TEST (TransportState, SettersClampToTheirRanges)
{
    TransportState transport;
    const struct { float bpm; float expected; } tempos[] = { { 10.0f, 20.0f }, { 400.0f, 300.0f },
                                                             { 97.5f, 97.5f }, { NAN, 120.0f } };
    // The NaN row follows 97.5, so the 120 it expects is the default tempo and not the last value
    // kept.
    for (const auto& c : tempos)
    {
        transport.setTempoBpm (c.bpm);
        EXPECT_EQ (transport.getTempoBpm(), c.expected) << c.bpm;
    }

    const struct { int ppq; int expected; } resolutions[] = { { 0, 24 }, { 100000, 9600 }, { 960, 960 } };
    for (const auto& c : resolutions)
    {
        transport.setPpq (c.ppq);
        EXPECT_EQ (transport.getPpq(), c.expected) << c.ppq;
    }

    transport.seek (-5);
    EXPECT_EQ (transport.getPlayheadTick(), 0);
    transport.setLoopPoints (-1, -1);
    EXPECT_EQ (transport.getLoopStartTick(), 0);
    EXPECT_EQ (transport.getLoopEndTick(), 0);
    // An inverted pair is stored as given, neither swapped nor refused. The loop test below shows
    // that such a loop never moves the playhead.
    transport.setLoopPoints (1920, 960);
    EXPECT_EQ (transport.getLoopStartTick(), 1920);
    EXPECT_EQ (transport.getLoopEndTick(), 960);
}

TEST (TransportState, FractionCarriesAcrossBlocks)
{
    // 480 samples at 120 bpm, 480 ppq and 48 kHz are 9.6 ticks.
    TransportState transport;
    transport.play();

    // The running totals are 9.6, 19.2, 28.8 and 38.4, so the playhead reads 9, 19, 28 and 38.
    const int expectedSteps[] = { 9, 10, 9, 10 };
    int previous = 0;
    for (auto step : expectedSteps)
    {
        // Asked before the advance, because the answer depends on the fraction carried into this
        // block.
        EXPECT_EQ (transport.wholeTicksInBlock (480, kTransportRate), step);
        transport.advanceSamples (480, kTransportRate);
        EXPECT_EQ (transport.getPlayheadTick() - previous, step);
        previous = transport.getPlayheadTick();
    }

    // An hour of blocks keeps time to within a tick: 3600 s at 960 ticks per second.
    transport.stop();
    transport.play();
    // 360000 blocks of 9.6 ticks make 3456000. Dropping the 0.6 each time would end 216000 ticks
    // short.
    for (int block = 0; block < 3600 * 100; ++block)
        transport.advanceSamples (480, kTransportRate);
    EXPECT_NEAR (transport.getPlayheadTick(), 3600 * 960, 1);
}

TEST (TransportState, AdvanceIgnoresPausedEmptyAndBadRateBlocks)
{
    TransportState transport;
    transport.seek (100);   // leaves a fraction reset pending

    const struct { bool playing; int samples; double rate; } cases[] = {
        { false, 480, kTransportRate }, { true, 0, kTransportRate }, { true, -5, kTransportRate },
        { true, 480, 1000.0 }, { true, 480, 0.0 }, { true, 480, INFINITY }, { true, 480, NAN } };

    // The rows share one transport, so the position must stay at 100 through the whole list. A
    // rate of 1000 Hz is refused just as zero, infinity and NaN are; taken at face value it would
    // move the playhead by 460.8 ticks.
    for (const auto& c : cases)
    {
        if (c.playing) transport.play(); else transport.pause();
        transport.advanceSamples (c.samples, c.rate);
        EXPECT_EQ (transport.getPlayheadTick(), 100) << c.samples << " samples at " << c.rate;
        EXPECT_EQ (transport.getStartFraction(), 0.0);
    }
}

TEST (TransportState, SeekAndStopDiscardTheFractionAtTheNextBlock)
{
    TransportState transport;
    transport.play();
    transport.advanceSamples (480, kTransportRate);   // 9 ticks, 0.6 carried
    EXPECT_NEAR (transport.getStartFraction(), 0.6, 1e-9);

    transport.pause();
    EXPECT_NEAR (transport.getStartFraction(), 0.6, 1e-9);   // pause keeps it

    transport.stop();
    EXPECT_EQ (transport.getPlayheadTick(), 0);
    EXPECT_EQ (transport.getStartFraction(), 0.0);
    transport.play();
    transport.advanceSamples (480, kTransportRate);
    EXPECT_EQ (transport.getPlayheadTick(), 9);   // 9.6 from a whole tick, not 10.2

    // This seek comes while playing, with 0.6 left from the block before. Starting afresh gives
    // 1009.6, which reads 1009; with the old fraction it would be 1010.2 and read 1010.
    transport.seek (1000);
    transport.advanceSamples (480, kTransportRate);
    EXPECT_EQ (transport.getPlayheadTick(), 1009);
}

TEST (TransportState, LoopWrapsOnlyForAValidLoop)
{
    // 40 ticks per block: 2000 samples at 120 bpm, 480 ppq, 48 kHz.
    const struct { int start, end, from; bool enabled; int expected; } cases[] = {
        { 0, 1920, 1900, true, 20 },       // wraps past the end
        { 0, 1920, 1880, true, 0 },        // lands exactly on the end
        { 0, 1920, 1900, false, 1940 },    // loop off
        { 1920, 960, 1900, true, 1940 },   // inverted loop never wraps
        { 960, 960, 1900, true, 1940 },    // empty loop never wraps
        { 960, 1920, 100, true, 140 },     // before the loop start: left alone
        { 960, 1000, 990, true, 990 },     // wraps more than once: 960 + (1030 - 1000) % 40
    };

    for (const auto& c : cases)
    {
        TransportState transport;
        transport.setLoopPoints (c.start, c.end);
        transport.setLoopEnabled (c.enabled);
        transport.seek (c.from);
        transport.play();
        // In the last row the block is as long as the loop: 990 goes to 1030, which is 30 past the
        // end, and 960 + 30 is 990 again.
        transport.advanceSamples (2000, kTransportRate);
        EXPECT_EQ (transport.getPlayheadTick(), c.expected) << c.start << ".." << c.end << " from " << c.from;
    }
}

TEST (TransportState, ConvertsBetweenTicksAndSeconds)
{
    TransportState transport;
    // 120 bpm at 480 ppq is 960 ticks per second.
    EXPECT_DOUBLE_EQ (transport.ticksToSeconds (960), 1.0);
    EXPECT_DOUBLE_EQ (transport.ticksToSeconds (-1), 0.0);
    EXPECT_EQ (transport.secondsToTicks (1.0), 960);
    EXPECT_EQ (transport.secondsToTicks (0.0), 0);
    EXPECT_EQ (transport.secondsToTicks (-2.0), 0);
    EXPECT_EQ (transport.secondsToTicks (NAN), 0);
    EXPECT_EQ (transport.secondsToTicks (INFINITY), 0);
    // A finite time that is too long saturates, here from 9.6e14 ticks, whereas infinity gives 0
    // as NaN does.
    EXPECT_EQ (transport.secondsToTicks (1e12), INT_MAX);

    transport.setTempoBpm (60.0f);
    transport.setPpq (96);
    EXPECT_DOUBLE_EQ (transport.ticksToSeconds (96), 1.0);
    EXPECT_EQ (transport.secondsToTicks (2.5), 240);
}

TEST (TransportState, PlayAndToggleReleaseAHeldPlayhead)
{
    TransportState transport;
    transport.setPlayheadHeld (true);
    transport.togglePlayPause();
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_FALSE (transport.isPlayheadHeld());

    transport.setPlayheadHeld (true);
    transport.togglePlayPause();   // pausing leaves the hold alone
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_TRUE (transport.isPlayheadHeld());
}

TEST (TransportState, SeeksAndStopsDuringAdvanceAreNeverLost)
{
    TransportState transport;
    transport.play();

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        while (running.load())
        {
            transport.advanceSamples (480, kTransportRate);
            blocks.fetch_add (1);
        }
    });

    // Waits until the audio thread is really advancing, so that the seeks below meet live blocks.
    while (blocks.load() < 1000)
        std::this_thread::yield();

    // Consecutive seeks alternate between two regions a billion ticks apart, so a lost seek
    // leaves the playhead in the other region (however far the audio thread ran meanwhile).
    int lost = 0;
    for (int i = 1; i <= 200000; ++i)
    {
        // Odd i land at a billion or more, even i below 100 million. The largest target is
        // 1099900000, so adding the 500000000 of the check below still fits in an int.
        const int target = (i % 2) * 1000000000 + (i % 1000) * 100000;
        transport.seek (target);
        const auto now = transport.getPlayheadTick();
        if (now < target || now >= target + 500000000)
            ++lost;

        if (i % 100 == 0)
        {
            transport.stop();
            // Must be exactly 0: a block that was under way when stop came may not write its old
            // position back.
            if (transport.getPlayheadTick() != 0)
                ++lost;
            transport.play();
        }
    }

    // The flag has to be cleared before the join, or the thread's loop would not end. Losses are
    // counted and checked only after the join, since leaving the test early with the thread still
    // joinable would terminate the program.
    running = false;
    audio.join();
    EXPECT_EQ (lost, 0);
}
