/*
 * Checks that rendering audio takes and releases no memory while the song and the transport change
 * under it. One thread, marked for the allocation guard, turns the sequencer's events into sound
 * track by track, adds the fallback synth and applies the master bus. The test's own thread
 * meanwhile plays, seeks, loops and edits at random. Song data reaches the audio thread only as
 * published snapshots, and small requests pass through atomics. A test of the guard itself comes
 * first, since the main test means nothing if allocations go unnoticed.
 */
#include "audio/FallbackSynth.h"
#include "audio/MasterBusProcessor.h"
#include "audio/MidiSequencer.h"
#include "audio/RealtimeSnapshot.h"
#include "support/SongBuilders.h"
#include "audio/TransportState.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
    constexpr double kRealtimeRate = 48000.0;
    constexpr int kRealtimeBlock = 512;
    constexpr int kTracks = 8;

    /** A song whose first track plays chords of more notes than a track has voices. */
    MusicProject denseSong (juce::Random& random)
    {
        auto song = SongBuilders::emptySong();
        for (int t = 0; t < kTracks; ++t)
        {
            auto track = SongBuilders::track ({});
            // With eight tracks the programs run from 0 to 112 in steps of 16. The remainder keeps
            // them within MIDI's 0 to 127 if kTracks grows.
            track.instrument.gmProgram = (t * 16) % 128;
            // Channel 10 is the percussion channel of General MIDI, so the last track goes through
            // the drum path.
            if (t == kTracks - 1)
                track.instrument.midiChannel = 10;

            // Six chords per track: 120 notes on the first track and 18 on each of the others.
            const int chord = t == 0 ? 20 : 3;
            for (int n = 0; n < 6 * chord; ++n)
            {
                MusicNote note;
                note.id = juce::Uuid().toString();
                note.pitch = 30 + random.nextInt (70);
                // The division drops the remainder, so the notes of one chord share a start 480
                // ticks after the last, spread by up to 39 ticks. Notes last up to 900 ticks and
                // so overlap the following chords, which keeps many voices busy.
                note.startTick = (n / chord) * 480 + random.nextInt (40);
                note.durationTick = 1 + random.nextInt (900);
                note.velocity = 1 + random.nextInt (127);
                track.clips[0].notes.push_back (note);
            }
            song.tracks.push_back (track);
        }
        // Both stages are switched on so that the master bus has real work to do in every block.
        song.masterEq.eqEnabled = true;
        song.masterComp.enabled = true;
        return song;
    }
}

TEST (AllocationGuard, CatchesAllocationsOnlyOnMarkedThreads)
{
    if (! AllocationGuard::isCounting())
        GTEST_SKIP() << "a sanitizer build counts no allocations";

    // Passes only if the block raises a failure with this text. The mark is declared before the
    // buffer and so destroyed after it, which puts the buffer's release inside the marked scope
    // too.
    EXPECT_NONFATAL_FAILURE ({
        AllocationGuard::ScopedAudioThread mark;
        juce::AudioBuffer<float> buffer (2, 4096);   // malloc inside the framework
    }, "allocations or releases");

    EXPECT_NONFATAL_FAILURE ({
        AllocationGuard::ScopedAudioThread mark;
        juce::String text ("a text long enough to need memory of its own");   // operator new
    }, "allocations or releases");

    // The same kind of allocation on an unmarked thread must leave the count as it was.
    const auto before = AllocationGuard::violationCount();
    juce::AudioBuffer<float> unmarked (2, 4096);
    EXPECT_EQ (AllocationGuard::violationCount(), before);
}

TEST (AudioCoreRealtime, SequencerSynthesisersAndMasterBusNeverAllocate)
{
    // The fixed seed repeats the same song and the same sequence of actions, though not the timing
    // between the threads. Only this thread uses the generator.
    juce::Random random (42);
    auto song = denseSong (random);

    TransportState transport;
    MidiSequencer sequencer;
    sequencer.setTransport (&transport);
    // The plan is made apart from this call, so the test waits for it and the first block already
    // has notes to play.
    sequencer.updateProjectSnapshot (song);
    sequencer.waitUntilPlanned();

    RealtimeSnapshot<MusicProject> songs;
    songs.publish ([&] (MusicProject& slot, const MusicProject*) { slot = song; });

    // Everything that needs memory is built here, before the audio thread starts.
    std::vector<std::unique_ptr<RealtimeSynthesiser>> synths;
    for (int t = 0; t < kTracks; ++t)
    {
        synths.push_back (std::make_unique<RealtimeSynthesiser>());
        BuiltInTrackSynth::configure (*synths.back());
        synths.back()->setCurrentPlaybackSampleRate (kRealtimeRate);
        BuiltInTrackSynth::setProgram (*synths.back(), t == kTracks - 1 ? 128 : t * 16);
    }

    FallbackSynth fallback;
    fallback.prepare (kRealtimeRate);
    MasterBusProcessor masterBus;
    masterBus.prepare (kRealtimeRate, kRealtimeBlock, 2);

    juce::AudioBuffer<float> mix (2, kRealtimeBlock), trackBuffer (2, kRealtimeBlock);
    juce::MidiBuffer liveMidi;
    // Reserves room in advance, so that adding a live note on the audio thread does not have to
    // grow the buffer.
    liveMidi.ensureSize (1024);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> liveNote { false };

    std::thread audio ([&]
    {
        // Covers the whole loop, so all work of this thread is counted until it ends.
        AllocationGuard::ScopedAudioThread mark;
        while (running.load())
        {
            const auto start = transport.getPlayheadTick();
            auto& midi = sequencer.generateBlock (start, kRealtimeBlock, kRealtimeRate);

            mix.clear();
            // The sequencer's current plan sets the number of tracks, and the smaller count keeps
            // the index within synths.
            for (int t = 0; t < std::min (kTracks, midi.getNumTracks()); ++t)
            {
                trackBuffer.clear();
                synths[(size_t) t]->renderNextBlock (trackBuffer, midi.forTrack (t)->getEvents(), 0, kRealtimeBlock);
                for (int c = 0; c < 2; ++c)
                    mix.addFrom (c, 0, trackBuffer, c, 0, kRealtimeBlock);
            }

            liveMidi.clear();
            // Reads and clears the request in one step, so no request is lost between a read and a
            // reset. Several requests before one block give a single note, placed at sample 7 and
            // so inside the block.
            if (liveNote.exchange (false))
                liveMidi.addEvent (juce::MidiMessage::noteOn (1, 60 + blocks % 12, (juce::uint8) 90), 7);
            fallback.renderMidiToOutput (liveMidi, mix, 2, kRealtimeBlock);
            fallback.addTestTone (mix, 2, kRealtimeBlock);

            {
                // The braces end the read scope as soon as the settings are applied, so the
                // snapshot is held no longer than needed.
                RealtimeSnapshot<MusicProject>::ReadScope current (songs);
                if (current)
                    masterBus.apply (mix, MasterBusProcessor::Settings::of (*current.get()));
            }

            // Advances after rendering, so that the next block starts where this one ended.
            transport.advanceSamples (kRealtimeBlock, kRealtimeRate);
            ++blocks;
        }
    });

    // Meanwhile the message thread plays, stops, seeks, loops, edits and switches tabs.
    transport.play();
    // 3000 blocks of 512 samples are 32 seconds of audio at 48000 Hz, rendered as fast as the
    // thread can go.
    for (int action = 0; blocks.load() < 3000; ++action)
    {
        switch (random.nextInt (10))
        {
            case 0: transport.stop(); transport.play(); break;
            case 1: transport.togglePlayPause(); break;
            case 2: transport.seek (random.nextInt (3000)); break;
            // The two points are drawn independently, so the start may also lie after the end.
            case 3: transport.setLoopPoints (random.nextInt (1000), random.nextInt (3000));
                    transport.setLoopEnabled (random.nextBool()); break;
            case 4: transport.setPlayheadHeld (random.nextBool()); break;
            case 5:
            {
                // Edits the test's own song, which the audio thread does not touch, then hands
                // copies to the sequencer and the master bus. An empty note list gets a note
                // instead of losing one.
                auto& notes = song.tracks[(size_t) random.nextInt (kTracks)].clips[0].notes;
                if (random.nextBool() && ! notes.empty())
                    notes.erase (notes.begin() + random.nextInt ((int) notes.size()));
                else
                    notes.push_back ({ {}, 40 + random.nextInt (50), random.nextInt (3000), 1 + random.nextInt (2000), 100 });
                song.masterEq.midGainDb = (float) random.nextInt (30) - 15.0f;
                song.masterComp.thresholdDb = -(float) random.nextInt (60);
                sequencer.updateProjectSnapshot (song);
                songs.publish ([&] (MusicProject& slot, const MusicProject*) { slot = song; });
                break;
            }
            case 6:
            {
                // Each track stays audible with a chance of two in three, so the list can also be
                // empty.
                std::vector<int> audible;
                for (int t = 0; t < kTracks; ++t)
                    if (random.nextInt (3) != 0)
                        audible.push_back (t);
                sequencer.setActiveTrackIndices (audible);
                break;
            }
            case 7: fallback.triggerTestTone (69 + random.nextInt (12), 0.05f, 0.1f); break;
            case 8: liveNote = true; break;
            default: transport.play(); break;
        }
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    // The thread has to be stopped and joined before this function returns, as it uses the local
    // variables by reference.
    running = false;
    audio.join();
    EXPECT_GE (blocks.load(), 3000);
}
