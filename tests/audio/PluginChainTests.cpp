/*
 * Runs chains of fake effects, each of which halves its input, and reads back the samples and the
 * fakes' own call counts. An expected sample is thus the input times 0.5 for each effect that ran,
 * so a slot wrongly skipped or run shows as a wrong level. Two tests drive a bare PluginChain
 * block by block. The last one puts the chain inside a TrackProcessor and lets an audio thread
 * process blocks while the test's own thread replaces the chain under it.
 */
#include "audio/FakePlugins.h"
#include "audio/PluginChain.h"
#include "audio/StripTestSupport.h"
#include "audio/TrackProcessor.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace StripTestSupport;

TEST (PluginChain, EffectPluginsGetTheirOwnChannelCountsAndFailAlone)
{
    PluginChain chain;
    chain.prepare (kRate, kBlock);
    chain.setChain ({ hostFake (false, 1, 1, "Mono"), hostFake (false, 2, 6, "Wide"),
                      nullptr,                                                        // an empty slot
                      hostFake (false, 2, 2, "Bypassed"), hostFake (false, 2, 2, "Fragile") },
                    { false, false, false, true, false });

    auto& mono = fakeIn (chain.getSlot (0));
    auto& wide = fakeIn (chain.getSlot (1));
    auto& bypassed = fakeIn (chain.getSlot (3));
    auto& fragile = fakeIn (chain.getSlot (4));
    EXPECT_EQ (chain.getNumSlots(), 5);
    EXPECT_EQ (chain.getSlot (2), nullptr);
    EXPECT_EQ (chain.getSlot (5), nullptr);
    EXPECT_EQ (chain.getSlot (-1), nullptr);

    // Both indices lie just outside the slots 0 to 4. The calls must be harmless, and the counts
    // and levels below show that they bypass none of the real slots.
    chain.setBypass (-1, true);
    chain.setBypass (5, true);

    auto buffer = steady (0.8f, 0.4f);
    chain.process (buffer);
    EXPECT_EQ (mono.channelsSeen.load(), 1);
    EXPECT_EQ (wide.channelsSeen.load(), 6);
    EXPECT_EQ (bypassed.processCalls.load(), 0);
    // Mono halves the average of both sides (0.6) onto both, then Wide and Fragile halve it again.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 7), 0.6f * 0.5f * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 7), 0.6f * 0.5f * 0.5f * 0.5f);

    fragile.throwInProcess = true;
    buffer = steady (0.8f, 0.8f);
    chain.process (buffer);
    EXPECT_TRUE (chain.isSlotFailed (4));

    fragile.throwInProcess = false;
    buffer = steady (0.8f, 0.8f);
    chain.process (buffer);
    // The one call is that of the first block: the throwing call is not counted, and a failed slot
    // stays out of the chain even though its plug-in would work again.
    EXPECT_EQ (fragile.processCalls.load(), 1);   // never called again
    EXPECT_EQ (mono.processCalls.load(), 3);
    // Mono and Wide still halve: 0.8 * 0.5 * 0.5 = 0.2. The failed slot passes its input on
    // unchanged.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 7), 0.8f * 0.5f * 0.5f);
    EXPECT_FALSE (chain.isSlotFailed (0));

    // Bypass follows from the next block.
    chain.setBypass (0, true);
    buffer = steady (0.8f, 0.8f);
    chain.process (buffer);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 7), 0.8f * 0.5f);
}

TEST (PluginChain, TheTailIsFourSecondsOnceTheChainHasAnySlot)
{
    PluginChain chain;
    EXPECT_EQ (chain.getTailSeconds(), 0.0);
    // A single slot that is both empty and bypassed already gives the full tail, so the number of
    // slots decides and not what they hold.
    chain.setChain ({ nullptr }, { true });
    EXPECT_EQ (chain.getTailSeconds(), 4.0);
    chain.setChain ({ hostFake (false, 2, 2) }, {});
    EXPECT_EQ (chain.getTailSeconds(), 4.0);
}

TEST (PluginChain, RunsInEveryBlockWhileTheMessageThreadReportsAndSwapsChains)
{
    // Two effects that halve: every block must come out at a quarter, never skipped and never
    // half swapped, while the message thread keeps installing equal chains, setting the bypass of
    // a third effect and delivering failure reports.
    TrackProcessor strip;
    strip.prepareToPlay (kRate, kBlock);
    strip.getEffects().setVolume (1.0f);
    const auto install = [&]
    {
        strip.getPluginChain().setChain ({ hostFake (false, 2, 2), nullptr, hostFake (false, 2, 2), hostFake (false, 2, 2) },
                                         { false, false, false, true });
    };
    install();

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, wrongBlocks { 0 };
    std::thread audio ([&]
    {
        auto buffer = steady (1.0f, 1.0f);
        // The second condition keeps the thread going until 2000 blocks are done, even if the
        // rounds below finish sooner.
        while (running.load() || blocks.load() < 2000)
        {
            juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 1.0f, kBlock);
            juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 1.0f, kBlock);
            {
                AllocationGuard::ScopedAudioThread audioThread;
                strip.processEffectsOnly (buffer);
            }
            // 1.0 * 0.5 * 0.5 is exactly 0.25 in a float, so an exact comparison works. A block in
            // which the bypassed third effect ran would give 0.125.
            if (buffer.getSample (0, 0) != 0.25f || buffer.getSample (1, kBlock - 1) != 0.25f)
                ++wrongBlocks;
            ++blocks;
        }
    });

    for (int round = 0; round < 300; ++round)
    {
        install();
        strip.getPluginChain().setBypass (3, true);
        strip.deliverFailureReports();
        std::this_thread::yield();
    }
    running = false;
    audio.join();

    EXPECT_GE (blocks.load(), 2000);
    EXPECT_EQ (wrongBlocks.load(), 0);
}
