/*
 * Tests the engine through its output: a song is built and handed to an EngineRig, the transport
 * is started, and the rendered samples, strip levels or playhead are compared with values worked
 * out beforehand. Clips of constant level turn mixing into plain sums. Later edits of the song are
 * passed on through rig.sync, or through updateProjectSnapshot followed by waitUntilPlanned,
 * before the next render. Some tests move a FakePlugin into a strip and keep a raw pointer to read
 * what it received. Loops over renderDevices repeat the same checks on each listed device.
 */
#include "audio/AudioTestHelpers.h"
#include "audio/EngineTestRig.h"
#include "audio/FakePlugins.h"
#include "support/SongBuilders.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace AudioTestHelpers;

namespace
{
    constexpr int kEngineBlock = 512;

    /** A mono file of a steady level, long enough for every test here. */
    juce::File steadyFile (const juce::String& name, float level, double rate = 48000.0, int seconds = 2)
    {
        // The defaults give 48000 * 2 = 96000 frames. The level depends on neither channel nor
        // frame, so a test may read the output at whatever sample suits it.
        return writeWav (TestSupport::freshFolder ("clip-" + name).getChildFile (name + ".wav"), 1, rate,
                         (int) rate * seconds, [level] (int, int) { return level; });
    }
}

TEST (AudioEngine, SilentWhileDisconnected)
{
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (audioClipTrack (steadyFile ("level", 0.3f), 0, 3840));

    EngineRig rig;
    rig.load (song);
    rig.transport.play();
    rig.engine.triggerTestTone (69, 1.0f, 0.3f);

    // The clip and the test tone have both been started by now, so the zero over 8 * 512 = 4096
    // samples covers both. The playhead stays at 0 although play was called: it does not move
    // while the engine is disconnected.
    rig.engine.disconnect();
    EXPECT_EQ (rig.run (8).getMagnitude (0, 8 * kEngineBlock), 0.0f);
    EXPECT_EQ (rig.transport.getPlayheadTick(), 0);
    rig.engine.disconnect();   // twice changes nothing

    // Connecting again is followed by a fresh snapshot and a wait for its plan. The transport is
    // not told to play a second time; it was left playing across the disconnect.
    rig.engine.connect ({ rig.transport, rig.sequencer, &rig.live });
    rig.engine.updateProjectSnapshot (song);
    rig.sequencer.waitUntilPlanned();
    EXPECT_NEAR (rig.run (2).getSample (0, 700), 0.3f, 0.31f);   // connected: clip and tone play
    EXPECT_GT (rig.transport.getPlayheadTick(), 0);
}

TEST (AudioEngine, MuteAndSoloDecideWhichTracksAreHeard)
{
    // Three tracks of steady levels 0.1, 0.2 and 0.4: the output level names the tracks heard.
    auto song = SongBuilders::emptySong();
    const float levels[] = { 0.1f, 0.2f, 0.4f };
    for (int t = 0; t < 3; ++t)
        song.tracks.push_back (audioClipTrack (steadyFile ("track" + juce::String (t), levels[t]), 0, 3840));

    // A track is heard when it is not muted and either no track is soloed or it is soloed itself.
    // Fourth row: solo on tracks 0 and 2 gives 0.1 + 0.4 = 0.5. Fifth row: the solo on track 1
    // shuts out the other two, and its own mute shuts out the rest, leaving 0.
    const struct { std::array<bool, 3> muted, solo; float heard; } cases[] = {
        { { false, false, false }, { false, false, false }, 0.7f },
        { { false, true, false },  { false, false, false }, 0.5f },
        { { false, false, false }, { false, false, true },  0.4f },
        { { false, false, false }, { true, false, true },   0.5f },
        { { false, true, false },  { false, true, false },  0.0f },   // muted stays silent when soloed
        { { true, false, false },  { true, false, true },   0.4f },
        { { true, true, true },    { false, false, false }, 0.0f },
    };

    for (const auto& device : renderDevices())
    {
        EngineRig rig (device);
        rig.load (song);
        for (const auto& c : cases)
        {
            // Every case writes all six flags, so nothing carries over from the case before, and
            // the seek below starts each one from the same place in the clips.
            for (size_t t = 0; t < 3; ++t)
            {
                song.tracks[t].muted = c.muted[t];
                song.tracks[t].solo = c.solo[t];
            }
            rig.sync (song);
            rig.transport.seek (0);
            rig.transport.play();
            const auto out = rig.runSamples (1000);
            EXPECT_NEAR (out.getSample (0, 900), c.heard, 1e-6) << device.name;
            EXPECT_NEAR (out.getSample (1, 900), c.heard, 1e-6) << device.name;
        }
    }
}

TEST (AudioEngine, TheMasterClipLampHoldsUntilCleared)
{
    // Two tracks of steady level: their sum is the output, full scale at 0.5 each.
    const struct { float level; bool clips; } cases[] = { { 0.45f, false }, { 0.6f, true } };
    // The first case sums to 0.45 + 0.45 = 0.9, below full scale; the second to 0.6 + 0.6 = 1.2,
    // above it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        auto song = SongBuilders::emptySong();
        for (int t = 0; t < 2; ++t)
            song.tracks.push_back (audioClipTrack (steadyFile ("loud" + juce::String (t), c.level), 0, 3840));

        EngineRig rig;
        rig.load (song);
        rig.transport.play();
        rig.runSamples (1000);
        EXPECT_EQ (rig.engine.hasMasterClipped(), c.clips);

        // Held through quiet output, until cleared.
        rig.transport.stop();
        rig.run (2);
        EXPECT_EQ (rig.engine.hasMasterClipped(), c.clips);
        // Also called in the case where the lamp was not lit, which must leave it dark.
        rig.engine.clearMasterClip();
        EXPECT_FALSE (rig.engine.hasMasterClipped());
    }
}

TEST (AudioEngine, RecordingTakeSilencesTheSongButNotLiveInput)
{
    auto song = SongBuilders::emptySong();
    // This track carries an audio clip and a MIDI note at the same time, so its zero level during
    // the take shows that both kinds of material are silenced. The second track has no notes of
    // its own, so its level can come from live input alone.
    auto played = audioClipTrack (steadyFile ("take", 0.1f), 0, 3840);
    played.clips.push_back (SongBuilders::track ({ { 60, 0, 1920 } }).clips[0]);
    song.tracks.push_back (played);
    song.tracks.push_back (SongBuilders::track ({}));

    for (const auto& device : renderDevices())
    {
        EngineRig rig (device);
        rig.load (song);
        rig.engine.setLiveMonitoringTarget (1, 1);
        rig.transport.play();

        rig.engine.setMidiTakeActive (true);
        rig.live.play (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100));
        rig.runFor (0.04);
        EXPECT_EQ (rig.engine.getTrackProcessor (0)->getRmsLevel(), 0.0f) << device.name;
        EXPECT_GT (rig.engine.getTrackProcessor (1)->getRmsLevel(), 0.01f) << device.name;
        // The take silences the song but does not hold the transport: the playhead moves on
        // underneath.
        EXPECT_GT (rig.transport.getPlayheadTick(), 30) << device.name;   // 0.04 s is 38.4 ticks

        rig.engine.setMidiTakeActive (false);
        rig.run (1);
        // One block after the take ends the song is back; the clip alone has a steady level of
        // 0.1, twice the threshold.
        EXPECT_GT (rig.engine.getTrackProcessor (0)->getRmsLevel(), 0.05f) << device.name;
    }
}

TEST (AudioEngine, LiveInputFollowsTheMonitoredTrack)
{
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (SongBuilders::track ({}));
    song.tracks.push_back (SongBuilders::pluginTrack (SongBuilders::track ({})));

    EngineRig rig;
    rig.load (song);
    auto owned = std::make_unique<FakePlugin> (true, 0, 2);
    // Taken before ownership moves into the strip. The pointer is good for reading only as long as
    // the strip keeps this plug-in.
    auto* plugin = owned.get();
    rig.engine.getTrackProcessor (1)->getInstrument().setPlugin (std::make_shared<HostedPlugin> (std::move (owned)));

    // A plug-in instrument hears live input on the monitoring channel (clamped to 1..16).
    rig.engine.setLiveMonitoringTarget (1, 40);
    // Sent on channel 5, which is neither of the expected results, so the 16 here and the 1 below
    // must come from the monitoring setting.
    rig.live.play (juce::MidiMessage::noteOn (5, 64, (juce::uint8) 90));
    rig.run (1);
    // An ASSERT, because back() on an empty list would be undefined behaviour.
    ASSERT_EQ (plugin->count ("on"), 1);
    EXPECT_EQ (plugin->midiSeen.back().second.getChannel(), 16);

    rig.engine.setLiveMonitoringTarget (1, 0);
    rig.live.play (juce::MidiMessage::noteOn (5, 65, (juce::uint8) 90));
    rig.run (1);
    EXPECT_EQ (plugin->midiSeen.back().second.getChannel(), 1);

    // When the monitored track is muted, or silenced by another track's solo, the fallback
    // synthesiser plays the input instead.
    for (const bool byMute : { true, false })
    {
        song.tracks[1].muted = byMute;
        song.tracks[0].solo = ! byMute;
        rig.sync (song);
        // The panic and the block after it clear what the previous round left sounding, so the
        // level measured below belongs to the new note.
        rig.engine.panicAllNotesOff();
        rig.run (1);
        rig.live.play (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
        const auto out = rig.run (2);
        // Still the two notes from the channel checks above: the plug-in received neither of the
        // notes played in this loop.
        EXPECT_EQ (plugin->count ("on"), 2) << byMute;
        EXPECT_GT (out.getMagnitude (0, 0, 2 * kEngineBlock), 0.05f) << byMute;
    }
}

TEST (AudioEngine, TrackLeavingTheActiveTabIsSilenced)
{
    auto song = SongBuilders::emptySong();
    // At 120 bpm 100000 ticks last about 104 seconds, so neither note can end by itself within the
    // few blocks rendered here.
    song.tracks.push_back (SongBuilders::track ({ { 60, 0, 100000 } }));
    song.tracks.push_back (SongBuilders::pluginTrack (SongBuilders::track ({ { 64, 0, 100000 } })));

    EngineRig rig;
    rig.load (song);
    auto owned = std::make_unique<FakePlugin> (true, 0, 2);
    auto* plugin = owned.get();
    rig.engine.getTrackProcessor (1)->getInstrument().setPlugin (std::make_shared<HostedPlugin> (std::move (owned)));

    rig.engine.setActiveTabTrackIndices ({ 0, 1 });   // the first call silences nothing
    rig.transport.play();
    rig.run (2);
    EXPECT_EQ (plugin->count ("cc"), 0);
    EXPECT_EQ (plugin->resetCalls.load(), 0);
    const auto calls = plugin->processCalls.load();

    rig.engine.setActiveTabTrackIndices ({ 0 });
    // Counted before another block is rendered, so the reset happens inside the call that changes
    // the tab and not in the callback.
    EXPECT_EQ (plugin->resetCalls.load(), 1);
    const auto out = rig.run (4);

    EXPECT_EQ (plugin->processCalls.load(), calls + 1);   // the stop, then nothing more
    // One note-off for each of 128 pitches on 16 channels, 2048 in total, delivered in the single
    // extra process call.
    EXPECT_EQ (plugin->count ("off"), 16 * 128);
    // midiSeen gathers events from the start of the test, but no controller had arrived before the
    // tab changed, so those counted here belong to the stop. Each total of 16 matches one message
    // per MIDI channel.
    int soundOff = 0, notesOff = 0, sustainOff = 0;
    for (const auto& [position, m] : plugin->midiSeen)
    {
        soundOff += m.isAllSoundOff() ? 1 : 0;
        notesOff += m.isAllNotesOff() ? 1 : 0;
        sustainOff += m.isSustainPedalOff() ? 1 : 0;
    }
    EXPECT_EQ (soundOff, 16);
    EXPECT_EQ (notesOff, 16);
    EXPECT_EQ (sustainOff, 16);
    // The plug-in is no longer called, yet the strip's level must drop to zero and not stay at its
    // last reading.
    EXPECT_EQ (rig.engine.getTrackProcessor (1)->getRmsLevel(), 0.0f);
    EXPECT_GT (out.getMagnitude (0, 3 * kEngineBlock, kEngineBlock), 0.01f);   // track 0 plays on
}

TEST (AudioEngine, AudioClipsStartOnTheirSampleAtEitherRate)
{
    // A tenth of a second of steady sound placed at tick 480 (half a second at 120 bpm).
    for (const auto source : { 44100.0, 48000.0 })
    {
        // The sides get different levels so that swapped or merged channels would show. The file
        // lasts a tenth of a second, far less than the clip's span on the track, so the sound ends
        // where the file does.
        const auto file = writeWav (TestSupport::freshFolder ("rates").getChildFile ("tenth.wav"), 2, source,
                                    (int) (source / 10), [] (int channel, int) { return channel == 0 ? 0.5f : 0.25f; });
        for (const auto& device : renderDevices())
        {
            auto song = SongBuilders::emptySong();
            song.tracks.push_back (audioClipTrack (file, 480, 1920));

            EngineRig rig (device);
            rig.load (song);
            EXPECT_EQ (song.tracks[0].audioClips[0].sourceSampleRate, source);
            EXPECT_EQ (song.tracks[0].audioClips[0].sourceLengthSamples, (int) (source / 10));

            rig.transport.play();
            const auto out = rig.runFor (0.7);
            // On a 48000 Hz device this is sample 24000: sample 23999 must still be zero and 24000
            // already at full level, with no fade. The last sound is then due at 24000 + 4800 - 1
            // = 28799, give or take one sample for the conversion between rates.
            const auto first = (int) (device.sampleRate * 0.5);
            EXPECT_EQ (out.getSample (0, first - 1), 0.0f) << source << " on " << device.name;
            EXPECT_EQ (out.getSample (0, first), 0.5f) << source << " on " << device.name;
            EXPECT_EQ (out.getSample (1, first), 0.25f) << source << " on " << device.name;
            EXPECT_NEAR (lastSampleAbove (out, 0, 0.0f), first + device.sampleRate / 10 - 1, 1.0) << source << " on " << device.name;
        }
    }
}

TEST (AudioEngine, OutputChannelsAndLevel)
{
    auto song = SongBuilders::emptySong();
    auto left = audioClipTrack (steadyFile ("side", 0.2f), 0, 3840);
    // Fully left, so the track's 0.2 goes to one side. Folded to mono that is (0.2 + 0) / 2 = 0.1.
    // The stereo level is the root mean square over both sides, sqrt (0.04 / 2), about 0.141; with
    // four outputs it stays the same, so the silent extra ones do not count.
    left.pan = -1.0f;
    song.tracks.push_back (left);

    const struct { int outputs; float out0, out1; float level; } cases[] = {
        { 1, 0.1f, 0.0f, 0.1f },                        // mono: both sides folded together
        { 2, 0.2f, 0.0f, 0.2f / std::sqrt (2.0f) },
        { 4, 0.2f, 0.0f, 0.2f / std::sqrt (2.0f) },     // further outputs stay silent
    };

    for (const auto& c : cases)
    {
        EngineRig rig ({ "Test Output", 48000.0, kEngineBlock, c.outputs });
        rig.load (song);
        rig.run (1);
        EXPECT_EQ (rig.engine.getMasterLevel(), 0.0f);   // stopped: silence

        rig.transport.play();
        const auto out = rig.run (2);
        EXPECT_NEAR (out.getSample (0, kEngineBlock + 5), c.out0, 1e-6) << c.outputs;
        // A mono render has no channel 1 to read, so the out1 value of that row goes unused.
        if (c.outputs > 1)
        {
            EXPECT_EQ (out.getSample (1, kEngineBlock + 5), c.out1) << c.outputs;
        }
        for (int channel = 2; channel < c.outputs; ++channel)
            EXPECT_EQ (out.getMagnitude (channel, 0, out.getNumSamples()), 0.0f) << c.outputs;
        EXPECT_NEAR (rig.engine.getMasterLevel(), c.level, 1e-5) << c.outputs;
    }
}

TEST (AudioEngine, MasterSettingsReachTheAudioThreadAtOnceAndYieldToTheSong)
{
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (audioClipTrack (steadyFile ("master", 0.1f), 0, 3840));
    for (const auto& device : renderDevices())
    {
        EngineRig rig (device);
        rig.load (song);
        rig.transport.play();
        EXPECT_NEAR (rig.run (1).getSample (0, 50), 0.1f, 1e-6) << device.name;

        TrackEQParams boost;
        boost.eqEnabled = true;
        boost.lowGainDb = 12.0f;   // a low shelf lifts a steady level by the full gain
        rig.engine.setMasterEqParams (boost);
        const auto boosted = rig.runFor (0.2);
        // 12 dB is a factor of 10^(12 / 20), about 3.98, which lifts 0.1 to about 0.398. The last
        // sample of 0.2 s is read so that the filter has had time to settle.
        EXPECT_NEAR (boosted.getSample (0, boosted.getNumSamples() - 1), 0.1f * std::pow (10.0f, 0.6f), 0.01) << device.name;

        // The boost was given to the engine and not written into the song, so a new snapshot
        // brings back the song's own master settings. By sample 50 of the next block the level
        // must be exact again, without a filter tail.
        rig.engine.updateProjectSnapshot (song);
        rig.sequencer.waitUntilPlanned();
        EXPECT_NEAR (rig.run (1).getSample (0, 50), 0.1f, 1e-6) << device.name;
    }
}

TEST (AudioEngine, WithoutStripsTheSongPlaysThroughTheFallbackSynth)
{
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (SongBuilders::track ({ { 60, 0, 480 } }));

    for (const auto& device : renderDevices())
    {
        EngineRig rig (device);
        // rig.load is left out here so that no strips are built, and the song's tempo is therefore
        // set by hand.
        rig.transport.setTempoBpm (song.tempoBpm);
        rig.engine.updateProjectSnapshot (song);
        rig.sequencer.waitUntilPlanned();
        rig.transport.play();
        const auto playing = rig.runFor (0.04);
        EXPECT_GT (playing.getMagnitude (0, 0, playing.getNumSamples()), 0.05f) << device.name;

        // A panic stops it at once.
        rig.engine.panicAllNotesOff();
        // The note lasts 480 ticks, half a second, and only 0.04 s have been played, so the
        // silence is due to the panic and not to the note's end. It has to hold from the first
        // sample, with no release.
        const auto after = rig.runFor (0.02);
        EXPECT_EQ (after.getMagnitude (0, 0, after.getNumSamples()), 0.0f) << device.name;
    }
}

TEST (AudioEngine, NoteDeletedWhileSoundingStops)
{
    // An organ note (it sustains while held) deleted mid-note must not hang.
    for (const auto& device : renderDevices())
    {
        // Built anew for each device because the test deletes the song's note further down; a
        // shared song would be empty on the second pass.
        auto song = SongBuilders::emptySong();
        auto organ = SongBuilders::track ({ { 60, 0, 100000, 100, "held" } });
        organ.instrument.gmProgram = 16;
        song.tracks.push_back (organ);

        EngineRig rig (device);
        rig.load (song);
        rig.transport.play();
        const auto before = rig.runFor (0.2);
        EXPECT_GT (before.getMagnitude (0, before.getNumSamples() - 500, 500), 0.05f) << device.name;

        // The note's end at tick 100000 disappears together with the note, so the engine itself
        // has to release what is already sounding.
        song.tracks[0].clips[0].notes.clear();
        rig.sync (song);
        const auto out = rig.runFor (1.0);   // the release takes under 0.2 s
        EXPECT_EQ (out.getMagnitude (0, out.getNumSamples() - 500, 500), 0.0f) << device.name;
    }
}

TEST (AudioEngine, MutedTrackDoesNotHangANoteThatEndedMeanwhile)
{
    auto song = SongBuilders::emptySong();
    auto organ = SongBuilders::track ({ { 60, 0, 960 } });
    organ.instrument.gmProgram = 16;
    song.tracks.push_back (organ);

    for (const auto& device : renderDevices())
    {
        EngineRig rig (device);
        rig.load (song);
        rig.transport.play();
        rig.runFor (0.1);

        // The note ends at tick 960, one second in. The mute falls at about 0.1 s and lasts until
        // about 2.1 s, so the end passes while the track is muted. The flag is cleared again
        // below, which also restores the song for the next device.
        song.tracks[0].muted = true;   // the note ends while the track is muted
        rig.sync (song);
        rig.runFor (2.0);
        song.tracks[0].muted = false;
        rig.sync (song);
        const auto after = rig.runFor (0.02);
        EXPECT_EQ (after.getMagnitude (0, 0, after.getNumSamples()), 0.0f) << device.name;
    }
}

TEST (AudioEngine, InstrumentFallbackIsAnnouncedOnTheMessageThreadWithItsTrack)
{
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (SongBuilders::track ({}));
    song.tracks.push_back (SongBuilders::pluginTrack (SongBuilders::track ({ { 60, 0, 480 } })));

    EngineRig rig;
    rig.load (song);
    std::vector<std::pair<int, juce::String>> notices;
    rig.engine.onTrackPluginFallback = [&] (int track, const juce::String& message) { notices.emplace_back (track, message); };

    auto owned = std::make_unique<FakePlugin> (true, 0, 2);
    // Makes the plug-in throw from its process call, so the failure arises during rendering and
    // not while it is being installed.
    owned->throwInProcess = true;
    rig.engine.getTrackProcessor (1)->getInstrument().setPlugin (std::make_shared<HostedPlugin> (std::move (owned)));
    rig.transport.play();
    const auto out = rig.run (4);
    EXPECT_GT (out.getMagnitude (0, 0, 4 * kEngineBlock), 0.01f);   // the built-in synthesiser took over

    // The notice arrives through the message queue, so messages have to be pumped before it can be
    // seen. Although four blocks were rendered, exactly one notice is expected.
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! notices.empty(); }, 10000));
    ASSERT_EQ (notices.size(), 1u);
    EXPECT_EQ (notices[0].first, 1);
    EXPECT_TRUE (notices[0].second.startsWith ("Plugin crashed during playback"));
}

// An import's worker copies the tracks it brings and builds their strips beside the window. The
// engine takes a copy only while it holds its track unchanged, and a strip only when it was
// prepared for the device the engine plays on; what it does not take is never used later.
TEST (AudioEngine, TrackCopiesAndStripsMadeElsewhereAreTakenOnlyWhereTheyStillFit)
{
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (SongBuilders::track ({ { 60, 0, 480 } }));
    EngineRig rig;
    rig.load (song);

    // Adds a track to the song and returns a separate copy that equals it at this moment, as an
    // import would hand it over.
    const auto arriving = [&song] (const juce::String& id, int pitch)
    {
        auto track = SongBuilders::track ({ { pitch, 0, 480 } });
        track.id = id;
        song.tracks.push_back (track);
        return std::make_shared<const MusicTrack> (track);
    };
    const auto rate = rig.engine.getSampleRate();
    const auto block = rig.engine.getBlockSize();
    const auto stripFor = [rate, block] (const juce::String& id)
    {
        auto strip = std::make_shared<TrackProcessor> (id);
        strip->prepareToPlay (rate, block);
        return strip;
    };

    const auto kept = arriving ("kept", 62);
    const auto changed = arriving ("changed", 64);
    song.tracks.back().clips[0].notes[0].pitch = 65;   // the song's track no longer matches its copy
    const auto stripOfKept = stripFor ("kept");
    const auto stripOfNobody = stripFor ("later");
    rig.engine.offerTrackRecords ({ kept, changed });
    // The strips come with the rate and block size they were prepared for. No track is called
    // "later" yet, so that strip finds no taker in the rebuild that follows.
    rig.engine.offerStrips ({ stripOfKept, stripOfNobody }, rate, block);
    rig.engine.rebuildTrackProcessors (song);

    const auto& published = rig.engine.getPublishedTracks();
    ASSERT_EQ (published.size(), 3u);
    // Compares pointers, not contents: the engine must publish the very copy it was offered. Index
    // 0 is the song's first track, so the two arrivals are at 1 and 2.
    EXPECT_EQ (published[1], kept);
    EXPECT_NE (published[2], changed);
    EXPECT_EQ (published[2]->clips[0].notes[0].pitch, 65) << "the engine plays the song as it is";
    EXPECT_EQ (rig.engine.getTrackProcessor (1), stripOfKept.get());
    ASSERT_NE (rig.engine.getTrackProcessor (2), nullptr);
    EXPECT_EQ (rig.engine.getTrackProcessor (2)->getTrackId(), "changed");

    // A strip prepared for another device is built again; one offered before is not taken later.
    arriving ("later", 67);
    const auto stripOfOtherDevice = stripFor ("later");
    // The strip was prepared like the others, but it is offered as made for twice the block size.
    // That stated size is enough for the engine to refuse it and build its own.
    rig.engine.offerStrips ({ stripOfOtherDevice }, rate, block * 2);
    rig.engine.rebuildTrackProcessors (song);
    ASSERT_NE (rig.engine.getTrackProcessor (3), nullptr);
    EXPECT_EQ (rig.engine.getTrackProcessor (3)->getTrackId(), "later");
    EXPECT_NE (rig.engine.getTrackProcessor (3), stripOfOtherDevice.get());
    EXPECT_NE (rig.engine.getTrackProcessor (3), stripOfNobody.get());
    EXPECT_EQ (rig.engine.getTrackProcessor (1), stripOfKept.get()) << "a track keeps its strip";

    // The strip taken plays its track.
    song.tracks[1].solo = true;
    // The solo shuts out the other tracks, so the sound measured below has to come through the
    // strip that was taken over.
    rig.sync (song);
    rig.transport.play();
    EXPECT_GT (rig.run (8).getMagnitude (0, 8 * rig.spec.bufferSize), 0.01f);
}
