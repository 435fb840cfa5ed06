/*
 * Checks which instrument an InstrumentSlot lets play: its plug-in, the built-in synthesiser or,
 * while the plug-in is held elsewhere, none. Each test puts a FakePlugin into a prepared slot and
 * renders blocks. A steady 0.25 in the buffer means the plug-in played, another signal means the
 * synthesiser did, and the plug-in's counters confirm it.
 */
#include "audio/FakePlugins.h"
#include "audio/InstrumentSlot.h"
#include "audio/StripTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace StripTestSupport;

namespace
{
    std::unique_ptr<InstrumentSlot> preparedSlot()
    {
        auto slot = std::make_unique<InstrumentSlot>();
        slot->prepare (kRate, kBlock);
        return slot;
    }
}

TEST (InstrumentSlot, APluginThatThrowsGivesWayToTheBuiltInSynthInTheSameBlock)
{
    auto slot = preparedSlot();
    const auto hosted = hostFake (true, 0, 2);
    auto& plugin = fakeIn (hosted);
    ASSERT_TRUE (slot->setPlugin (hosted));
    ASSERT_TRUE (slot->hasPlugin());

    auto buffer = steady (0.0f, 0.0f);
    auto midi = noteOn (69);
    slot->render (buffer, midi);
    EXPECT_EQ (buffer.getSample (1, 300), 0.25f);   // the plug-in played, on both sides
    EXPECT_EQ (plugin.count ("on"), 1);

    // It throws: the built-in synthesiser plays the same block, and from then on.
    plugin.throwInProcess = true;
    // The buffer still holds 0.25 from the first render, so the checks below also show that this
    // old content was replaced.
    slot->render (buffer, midi);
    EXPECT_GT (buffer.getMagnitude (0, 0, kBlock), 0.01f);
    EXPECT_NE (buffer.getSample (0, 300), 0.25f);
    EXPECT_TRUE (slot->hasFailed());

    // The plug-in would work again from here on, yet the slot must not go back to it by itself.
    // The count stays at 1, from the first render, as the call that threw was not counted.
    plugin.throwInProcess = false;
    midi.clear();
    slot->render (buffer, midi);
    EXPECT_EQ (plugin.processCalls.load(), 1);

    juce::String what;
    EXPECT_TRUE (slot->takeFailure (what));
    EXPECT_FALSE (slot->takeFailure (what));   // told once

    // A new instrument clears the failed state.
    ASSERT_TRUE (slot->setPlugin (hostFake (true, 0, 2)));
    EXPECT_FALSE (slot->hasFailed());
    slot->render (buffer, midi);
    // No note is sent here: the fake instrument sounds whenever it is called, so 0.25 is enough to
    // prove that the new one plays.
    EXPECT_EQ (buffer.getSample (0, 10), 0.25f);
}

TEST (InstrumentSlot, APluginThatThrowsWhilePreparingIsNotPlayed)
{
    auto slot = preparedSlot();
    auto refused = hostFake (true, 0, 2);
    // Set before setPlugin, which prepares the plug-in and reports the exception by returning
    // false.
    fakeIn (refused).throwInPrepare = true;
    EXPECT_FALSE (slot->setPlugin (refused));
    EXPECT_FALSE (slot->hasPlugin());

    // A plug-in that starts throwing when the device restarts: the built-in synthesiser plays.
    const auto hosted = hostFake (true, 0, 2);
    auto& plugin = fakeIn (hosted);
    ASSERT_TRUE (slot->setPlugin (hosted));
    plugin.throwInPrepare = true;
    // The first prepare, inside setPlugin, went through; only this one throws, so the slot already
    // owns the plug-in when it fails.
    slot->prepare (kRate, kBlock);
    EXPECT_TRUE (slot->hasFailed());
    juce::String what;
    EXPECT_TRUE (slot->takeFailure (what));

    auto buffer = steady (0.0f, 0.0f);
    auto midi = noteOn (60);
    slot->render (buffer, midi);
    // throwInProcess is off, so a call would have been counted: 0 means the slot did not even try.
    EXPECT_EQ (plugin.processCalls.load(), 0);
    EXPECT_GT (buffer.getMagnitude (0, 0, kBlock), 0.01f);
}

TEST (InstrumentSlot, WhileTheMessageThreadHoldsThePluginTheBlockIsSilentAndTheInstrumentStays)
{
    auto slot = preparedSlot();
    const auto hosted = hostFake (true, 0, 2);
    auto& plugin = fakeIn (hosted);
    slot->setPlugin (hosted);

    // The message thread holds the plug-in (inside its reset) while the audio thread renders.
    std::atomic<bool> holding { false }, release { false };
    // The hook reports that it is inside the plug-in and then stays there until released, so the
    // overlap with render is certain and not a matter of timing.
    plugin.onReset = [&] { holding = true; while (! release.load()) std::this_thread::yield(); };
    std::thread messageThread ([&] { slot->resetPlugin(); });
    while (! holding.load())
        std::this_thread::yield();

    // Filled with 0.7 so that the silence expected below can only come from render clearing the
    // buffer.
    auto buffer = steady (0.7f, 0.7f);
    auto midi = noteOn (64);
    slot->render (buffer, midi);
    // Released only after render has returned. A render that waited for the plug-in would hang
    // here instead of passing.
    release = true;
    messageThread.join();

    // Neither the plug-in nor the built-in synthesiser played: no other instrument stands in.
    EXPECT_EQ (plugin.processCalls.load(), 0);
    EXPECT_EQ (buffer.getMagnitude (0, 0, kBlock), 0.0f);
    EXPECT_EQ (plugin.resetCalls.load(), 1);
    EXPECT_FALSE (slot->hasFailed());

    // With the plug-in free again, the very next block plays it: a busy plug-in is not a failed
    // one.
    slot->render (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 300), 0.25f);
}

TEST (InstrumentSlot, LongBlocksReachPluginsInPreparedSizeChunks)
{
    auto slot = preparedSlot();
    const auto hosted = hostFake (true, 0, 2);
    auto& plugin = fakeIn (hosted);
    slot->setPlugin (hosted);

    // Four times the prepared size, with one note at sample 1000 of the whole block.
    auto buffer = steady (0.0f, 0.0f, 4 * kBlock);
    auto midi = noteOn (60, 1000);
    slot->render (buffer, midi);

    EXPECT_EQ (plugin.processCalls.load(), 4);
    EXPECT_EQ (plugin.largestBlock.load(), kBlock);
    ASSERT_EQ (plugin.midiSeen.size(), 1u);
    // Positions are counted from the start of each chunk. The note lies in the second, so one
    // chunk length is taken off.
    EXPECT_EQ (plugin.midiSeen[0].first, 1000 - kBlock);
    // The last sample of the long block shows that the final chunk was written to its own place
    // and not over the first.
    EXPECT_EQ (buffer.getSample (0, 4 * kBlock - 1), 0.25f);
}

TEST (InstrumentSlot, NoteStopRequestsReachTheInstrument)
{
    for (const bool allSoundOff : { true, false })
    {
        auto slot = preparedSlot();
        const auto hosted = hostFake (true, 0, 2);
        auto& plugin = fakeIn (hosted);
        slot->setPlugin (hosted);

        // Without a request the plug-in is not called at all; the note-stop messages reach it
        // through a processBlock call of their own.
        slot->serviceNoteStop();   // nothing pending
        EXPECT_EQ (plugin.processCalls.load(), 0);

        slot->requestAllNotesOff (allSoundOff);
        slot->serviceNoteStop();
        // One note-off for each of 128 notes on 16 channels, 2048 in all, whether or not a note
        // was sounding.
        EXPECT_EQ (plugin.count ("off"), 16 * 128);
        // Three controllers per channel make 48 with all-sound-off, two make 32 without it.
        EXPECT_EQ (plugin.count ("cc"), 16 * (allSoundOff ? 3 : 2));
        // Controller 64 is the sustain pedal. It has to be lifted before the note-offs, or a held
        // pedal would keep the notes sounding.
        const auto& first = plugin.midiSeen.front().second;
        EXPECT_TRUE (first.isController() && first.getControllerNumber() == 64 && first.getControllerValue() == 0);
    }
}

TEST (InstrumentSlot, OnePluginCarriesOnFromOneSlotToAnotherWithoutBeingPreparedAgain)
{
    auto before = preparedSlot(), after = preparedSlot();
    const auto hosted = hostFake (true, 0, 2);
    auto& plugin = fakeIn (hosted);
    before->setPlugin (hosted);
    auto midi = noteOn (60);
    auto buffer = steady (0.0f, 0.0f);
    before->render (buffer, midi);

    // The slot of a later strip takes the same instance while the first still holds it.
    ASSERT_TRUE (after->setPlugin (before->getPlugin()));
    // The one call came from the first slot's setPlugin. The second slot takes the plug-in over as
    // it is, since preparing it again could cut off what it is playing.
    EXPECT_EQ (plugin.prepareCalls.load(), 1);
    midi.clear();
    after->render (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 100), 0.25f);
    // One render through each slot, both counted by the same instance.
    EXPECT_EQ (plugin.processCalls.load(), 2);
}
