/*
 * Runs the engine's device callback on a second thread while the test thread throws random actions
 * at it, with AllocationGuard marking the rendering thread. Both tests load a song into an
 * EngineRig first and then start that thread, which renders into a buffer of its own and counts
 * its blocks. The test thread picks an action, sleeps 300 microseconds and repeats until the count
 * is reached. The two sides meet in the rig and a few atomics; clearing running and joining ends
 * the rendering before the rig is destroyed.
 */
#include "audio/EngineTestRig.h"
#include "audio/FakePlugins.h"
#include "support/SongBuilders.h"
#include "support/AllocationGuard.h"
#include "support/BenchSongs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    /** Six tracks: chords on the built-in piano, drums, two audio clips, a plug-in instrument with
        an effect chain, an organ through every built-in effect, and a bass line. */
    MusicProject busySong (const juce::File& clipFile, juce::Random& random)
    {
        auto song = SongBuilders::emptySong();
        const int programs[] = { 0, -1, -1, -1, 16, 33 };
        for (int t = 0; t < 6; ++t)
        {
            auto track = t == 2 ? audioClipTrack (clipFile, 0, 1920) : SongBuilders::track ({});
            if (t == 2)
                track.audioClips.push_back ({ juce::Uuid().toString(), "again", clipFile.getFullPathName(), 1500, 3000, 0.0, 1, 0 });
            if (t == 3)
                track = SongBuilders::pluginTrack (track);
            if (t == 1)
                track.role = "drums";
            track.instrument.gmProgram = programs[t];

            // Six groups of four notes, 480 ticks apart: n = 7 gives 7 / 4 * 480 = 480. Lengths
            // run from 1 to 800 ticks, so a note can still be held when the next group starts.
            // Drums draw pitches 35 to 50, the other tracks 40 to 79; the audio clip track gets no
            // notes.
            for (int n = 0; n < 24 && t != 2; ++n)
                track.clips[0].notes.push_back ({ juce::Uuid().toString(), (t == 1 ? 35 : 40) + random.nextInt (t == 1 ? 16 : 40),
                                                  (n / 4) * 480, 1 + random.nextInt (800), 1 + random.nextInt (127) });
            song.tracks.push_back (track);
        }

        auto& organ = song.tracks[4];
        organ.eq.eqEnabled = true;
        organ.comp.enabled = true;
        organ.delay.enabled = true;
        organ.reverb.enabled = true;
        song.masterEq.eqEnabled = true;
        song.masterComp.enabled = true;
        song.loopEndTick = 2880;
        return song;
    }

    void installPlugins (AudioEngine& engine)
    {
        // Needs the strips that exist once the song is loaded, so each rig.load in this test is
        // followed by this call. Index 3 is the track busySong made a plug-in track.
        auto* strip = engine.getTrackProcessor (3);
        strip->getInstrument().setPlugin (hostFake (true, 0, 2));
        strip->getPluginChain().setChain ({ hostFake (false, 1, 1), hostFake (false, 2, 4) }, { false, false });
    }
}

TEST (AudioEngineRealtime, TheWholeCallbackNeverAllocates)
{
    juce::Random random (11);
    const auto clipFile = writeWav (TestSupport::freshFolder ("realtime").getChildFile ("sine.wav"), 2, 44100.0, 44100,
                                    [] (int, int i) { return 0.2f * (float) std::sin (i * 0.05); });
    auto song = busySong (clipFile, random);

    EngineRig rig;
    rig.load (song);
    installPlugins (rig.engine);
    rig.engine.setLiveMonitoringTarget (3, 2);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        // Allocated before the mark and, being declared first, freed after the mark is gone, so
        // the buffer's own memory stays outside the guarded stretch. Its 2048 samples fit the
        // longest entry of lengths.
        juce::AudioBuffer<float> outputs (2, 2048);
        const int lengths[] = { 512, 512, 2048, 100, 512 };   // longer blocks go through in chunks

        AllocationGuard::ScopedAudioThread mark;
        while (running.load())
        {
            const auto length = lengths[blocks.load() % 5];
            rig.engine.audioDeviceIOCallbackWithContext (nullptr, 0, outputs.getArrayOfWritePointers(), 2, length, {});
            ++blocks;
        }
    });

    rig.transport.play();
    // Ends on the blocks rendered, not on the actions done. Until the join below nothing may leave
    // the function early, as an ASSERT would: destroying a thread that is still joinable
    // terminates the program.
    for (int action = 0; blocks.load() < 3000; ++action)
    {
        switch (random.nextInt (14))
        {
            case 0: rig.transport.seek (random.nextInt (4000)); break;
            case 1: rig.transport.togglePlayPause(); break;
            case 2: rig.transport.setLoopPoints (0, 1000 + random.nextInt (3000));
                    rig.transport.setLoopEnabled (random.nextBool()); break;
            case 3:
            {
                auto& track = song.tracks[(size_t) random.nextInt (6)];
                track.muted = random.nextInt (4) == 0;
                track.solo = random.nextInt (6) == 0;
                track.volume = random.nextFloat() * 1.5f;
                track.pan = random.nextFloat() * 2.0f - 1.0f;
                track.eq.midGainDb = random.nextFloat() * 20.0f - 10.0f;
                if (! track.clips.empty())
                {
                    auto& notes = track.clips[0].notes;
                    // One note out, one in: a list of 24 stays at 24 through any number of edits,
                    // and an empty one grows to a single note.
                    if (! notes.empty())
                        notes.erase (notes.begin());
                    notes.push_back ({ {}, 50 + random.nextInt (30), random.nextInt (3000), 1 + random.nextInt (900), 90 });
                }
                rig.sync (song);
                break;
            }
            case 4: rig.load (song); installPlugins (rig.engine); break;
            case 5:
            {
                std::vector<int> tab;
                // Each track is in with a chance of two in three, so the active tab can also be
                // empty, about once in 729 draws.
                for (int t = 0; t < 6; ++t)
                    if (random.nextInt (3) != 0)
                        tab.push_back (t);
                rig.engine.setActiveTabTrackIndices (tab);
                break;
            }
            case 6: rig.engine.panicAllNotesOff(); break;
            case 7: rig.engine.releaseAllNotes(); break;
            case 8: rig.engine.triggerTestTone (69, 0.02f, 0.1f); break;
            case 9: rig.live.play (juce::MidiMessage::noteOn (1, 48 + random.nextInt (24), (juce::uint8) 100)); break;
            case 10: rig.engine.setMidiTakeActive (random.nextInt (4) == 0); break;
            case 11:
            {
                TrackEQParams eq;
                eq.eqEnabled = true;
                eq.highGainDb = random.nextFloat() * 12.0f;
                rig.engine.setMasterEqParams (eq);
                break;
            }
            case 12:
                // Both the clock and action move on, so each pass puts a later time on a file
                // whose samples stay the same, and the sync meets a clip file that looks modified.
                clipFile.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (action));
                rig.sync (song);
                break;
            default: rig.transport.play(); break;
        }
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }

    running = false;
    audio.join();
    EXPECT_GE (blocks.load(), 3000);
}

// The benchmarks' song of sixteen tracks (fifteen of three-note chords in eighths and a drum groove,
// every track's compressor and the master bus on) through the whole callback, while the message
// thread seeks, pauses and edits notes.
TEST (AudioEngineRealtime, TheSixteenTrackBenchmarkSongNeverAllocatesInTheWholeCallback)
{
    auto song = BenchSongs::sixteenTracks();
    for (auto& track : song.tracks)
        track.comp.enabled = true;

    EngineRig rig;
    rig.load (song);
    rig.transport.setLoopPoints (song.loopStartTick, song.loopEndTick);
    rig.transport.setLoopEnabled (true);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<float> peak { 0.0f };
    std::thread audio ([&]
    {
        constexpr int block = 512;
        juce::AudioBuffer<float> outputs (2, block);

        AllocationGuard::ScopedAudioThread mark;
        while (running.load())
        {
            rig.engine.audioDeviceIOCallbackWithContext (nullptr, 0, outputs.getArrayOfWritePointers(), 2, block, {});
            // A separate load and store is enough for this maximum because this thread is the sole
            // writer; the test reads the value after the join.
            peak = std::max (peak.load(), outputs.getMagnitude (0, 0, block));
            ++blocks;
        }
    });

    juce::Random random (16);
    rig.transport.play();
    while (blocks.load() < 2000)
    {
        // Draws 3, 4 and 5 fall to default, so play is asked for three times as often as a toggle
        // and a pause is soon over.
        switch (random.nextInt (6))
        {
            case 0: rig.transport.seek (random.nextInt (song.loopEndTick)); break;
            case 1: rig.transport.togglePlayPause(); break;
            case 2:
            {
                auto& notes = song.tracks[(size_t) random.nextInt (BenchSongs::numTracks)].clips[0].notes;
                // nextInt needs a range above zero; pairing each erase with a push_back keeps the
                // list from running empty. The new note goes to the end with a random start, so
                // the vector does not stay in tick order.
                notes.erase (notes.begin() + random.nextInt ((int) notes.size()));
                notes.push_back (BenchSongs::makeNote (48 + random.nextInt (24), random.nextInt (song.loopEndTick), 220, 100));
                rig.sync (song);
                break;
            }
            default: rig.transport.play(); break;
        }
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }

    running = false;
    audio.join();
    EXPECT_GE (blocks.load(), 2000);
    EXPECT_GT (peak.load(), 0.01f);   // the song was heard, not skipped
}
