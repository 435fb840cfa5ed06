/*
 * Checks how the engine turns a song into track strips and a master chain with real plug-ins in
 * them, and what it keeps, reloads or writes back into the song when it rebuilds them. The fixture
 * links the plug-ins into a folder of its own, scans them into a host and connects that host to an
 * engine rig. Each test then builds a song, loads or rebuilds it, and looks at the strips, the
 * song, the log or the rendered sound. Comparing instance pointers from before and after a rebuild
 * tells a kept plug-in from a reloaded one.
 */
#include "audio/EngineTestRig.h"
#include "audio/PluginTestSupport.h"
#include "support/SongBuilders.h"

namespace
{
    using namespace PluginTestSupport;

    /** Hands a value to a running plug-in the way automation does: set, then one block processed. */
    void setLive (juce::AudioPluginInstance& plugin, const juce::String& name, float value)
    {
        setParameter (plugin, name, value);
        // processBlock works in place, so one buffer must have enough channels for the inputs and
        // for the outputs, whichever are more.
        juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 64);
        buffer.clear();
        juce::MidiBuffer midi;
        // A VST3 processor receives parameter changes along with a block, so this call lets a
        // state read afterwards include the new value.
        plugin.processBlock (buffer, midi);
    }

    // Reads the state of an instance that is already running; the overload in PluginTestSupport
    // loads a new one for the purpose.
    juce::MemoryBlock stateOf (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        return state;
    }

    // An engine on a fake device with plug-in hosting on, and a known list holding the fixtures
    // (and, where a test asks, zam-plugins).
    class StripRebuild : public DataFolderTest
    {
    protected:
        void SetUp() override
        {
            // The links come first so that the scan finds both bundles. After it, describe can
            // answer for them, and the songs name the plug-ins by the identifiers kept here.
            folder = TestSupport::freshFolder ("rebuild-plugins");
            synthBundleCopy = linkBundleAs (synthBundle(), folder, "FixtureSineSynth");
            gainBundleCopy = linkBundleAs (gainBundle(), folder, "FixtureGain");
            host.scanVST3Folders (juce::FileSearchPath (folder.getFullPathName()), true, true);
            synthId = describe (host, synthBundleCopy).createIdentifierString();
            gainId = describe (host, gainBundleCopy).createIdentifierString();
            rig.engine.connect ({ rig.transport, rig.sequencer, &rig.live, nullptr, &host });
            rig.engine.setPluginHostingEnabled (true);
        }

        MusicTrack synthTrack (const juce::String& pluginId, const juce::String& name = "Track")
        {
            // Note 69 fills the whole 1920-tick clip, two seconds at 120 bpm, so a few blocks from
            // the start are enough to hear whether the track sounds.
            auto track = SongBuilders::pluginTrack (SongBuilders::track ({ { 69, 0, 1920 } }));
            track.name = name;
            track.instrument.pluginId = pluginId;
            return track;
        }

        TrackFxSlot slot (const juce::String& pluginId, bool bypass = false, juce::MemoryBlock state = {})
        {
            TrackFxSlot s;
            s.pluginId = pluginId;
            s.bypass = bypass;
            s.state = std::move (state);
            return s;
        }

        /** The instrument plug-in a track's strip plays, or null. */
        juce::AudioPluginInstance* instrumentOf (int trackIndex)
        {
            // The pointer handed out does not own the instance. Once a rebuild has replaced the
            // plug-in, it is good only for comparing.
            auto* strip = rig.engine.getTrackProcessor (trackIndex);
            const auto plugin = strip != nullptr ? strip->getInstrument().getPlugin() : nullptr;
            return plugin != nullptr ? &plugin->getInstance() : nullptr;
        }

        /** The effect plug-in in a slot of a strip's chain, or null. */
        static juce::AudioPluginInstance* effectOf (TrackProcessor& strip, int slotIndex)
        {
            const auto plugin = strip.getPluginChain().getSlot (slotIndex);
            return plugin != nullptr ? &plugin->getInstance() : nullptr;
        }

        juce::File folder, synthBundleCopy, gainBundleCopy;
        juce::String synthId, gainId;
        // The base class has already pointed the data folder at a fresh one when the host is
        // built. Declared before the rig, the host is destroyed after the engine that was given
        // its address.
        PluginHost host { false };
        EngineRig rig;
    };
}

TEST_F (StripRebuild, LiveInstrumentsFollowTheirTracksAcrossRebuildsWithoutReloading)
{
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (synthTrack (synthId, "Lead"));
    song.tracks.push_back (synthTrack (synthId, "Pad"));
    rig.load (song);

    auto* lead = instrumentOf (0);
    auto* pad = instrumentOf (1);
    ASSERT_NE (lead, nullptr);
    ASSERT_NE (pad, nullptr);
    EXPECT_NE (lead, pad);   // two tracks of one plug-in each have their own
    // Loaded without a state or program: the plug-in's current program is recorded.
    EXPECT_EQ (song.tracks[0].instrument.pluginProgramIndex, 0);
    EXPECT_EQ (song.tracks[0].instrument.pluginProgramName, "Soft Sine");

    // An unsaved change survives rebuilds, and a program that matches is not selected again.
    setLive (*lead, "Level", 0.25f);
    lead->setCurrentProgram (0);
    for (int round = 0; round < 2; ++round)
    {
        rig.engine.rebuildTrackProcessors (song);
        EXPECT_EQ (instrumentOf (0), lead);
        EXPECT_EQ (instrumentOf (1), pad);
    }
    EXPECT_NEAR (getParameter (*lead, "Level"), 0.25f, 0.001f);

    // Moving a track moves its instance; a stored program that differs is selected.
    std::swap (song.tracks[0], song.tracks[1]);
    // The swap has put the lead track at index 1. Its stored program name is still "Soft Sine"
    // from the first load, so the index decides, and the rebuild writes the matching name back
    // into the song.
    song.tracks[1].instrument.pluginProgramIndex = 2;
    rig.engine.rebuildTrackProcessors (song);
    EXPECT_EQ (instrumentOf (0), pad);
    EXPECT_EQ (instrumentOf (1), lead);
    EXPECT_EQ (lead->getCurrentProgram(), 2);
    EXPECT_EQ (song.tracks[1].instrument.pluginProgramName, "Warm Pad");
}

TEST_F (StripRebuild, ANoteHeldAcrossARebuildPlaysOnOnTheSameInstrumentWithoutAGap)
{
    // A held note on the plug-in, another on the built-in synthesiser through a reverb, and a
    // muted track that the rebuild changes. The output with a rebuild in the middle is the output
    // without one, sample for sample: nothing stopped, restarted or changed instrument.
    const auto makeSong = [this]
    {
        auto song = SongBuilders::emptySong();
        song.tracks.push_back (synthTrack (synthId, "Held"));
        // The 40 blocks of 512 samples rendered below cover about 410 ticks at 48000 Hz, so
        // neither held note ends within them, and a note that stopped or started again would show.
        song.tracks[0].clips[0].notes[0].durationTick = 100000;
        auto pad = SongBuilders::track ({ { 57, 0, 100000 } });
        pad.instrument.gmProgram = 48;
        pad.reverb.enabled = true;
        song.tracks.push_back (pad);
        song.tracks.push_back (SongBuilders::track ({ { 40, 0, 480 } }));
        song.tracks[2].muted = true;
        return song;
    };

    juce::AudioBuffer<float> without;
    {
        // The reference is rendered by an engine of its own with the same host and an equal song,
        // and is gone before the engine under test loads.
        auto song = makeSong();
        EngineRig reference;
        reference.engine.connect ({ reference.transport, reference.sequencer, &reference.live, nullptr, &host });
        reference.engine.setPluginHostingEnabled (true);
        reference.load (song);
        reference.transport.play();
        without = reference.run (40);
    }

    auto song = makeSong();
    rig.load (song);
    auto* held = instrumentOf (0);
    rig.transport.play();
    const auto before = rig.run (20);

    // Neither change may be heard, or the exact comparison would fail for the wrong reason: track
    // 2 is muted, and the added track has no notes.
    song.tracks[2].instrument.gmProgram = 30;   // what makes the main component rebuild
    song.tracks.push_back (SongBuilders::track ({}));
    rig.engine.rebuildTrackProcessors (song);
    EXPECT_EQ (instrumentOf (0), held);
    const auto after = rig.run (20);

    // The last block before the rebuild must be audible; otherwise two silent renders would agree
    // and prove nothing.
    ASSERT_GT (before.getRMSLevel (0, 19 * 512, 512), 0.01f);
    for (int i = 0; i < 40 * 512; ++i)
        ASSERT_EQ (i < 20 * 512 ? before.getSample (0, i) : after.getSample (0, i - 20 * 512), without.getSample (0, i))
            << "sample " << i;
}

TEST_F (StripRebuild, ASongWhosePluginIsMissingKeepsItThroughASaveAndLoadsIntoItWhenItIsBack)
{
    // A plug-in this machine does not know yet: the song names it by identifier, with a state and a program.
    const auto laterFolder = TestSupport::freshFolder ("rebuild-later");
    const auto laterBundle = linkBundleAs (synthBundle(), laterFolder, "LaterSynth");
    // A second host describes and loads the plug-in, so the rig's host has not been told of it
    // when the song is opened.
    PluginHost elsewhere { false };
    const auto laterId = describe (elsewhere, laterBundle).createIdentifierString();
    juce::String error;
    auto probe = elsewhere.loadPlugin (describe (elsewhere, laterBundle), 48000.0, 512, error);
    ASSERT_NE (probe, nullptr) << error;
    probe->setCurrentProgram (2);
    // Set after the program, so that selecting the program cannot overwrite it. The end of the
    // test expects both program 2 and this level from the state and the song.
    setLive (*probe, "Level", 0.25f);

    auto song = SongBuilders::emptySong();
    song.tracks.push_back (synthTrack (laterId, "Later"));
    song.tracks[0].instrument.state = stateOf (*probe);
    song.tracks[0].instrument.pluginProgramName = "Warm Pad";
    song.tracks[0].instrument.pluginProgramIndex = 2;
    const auto file = TestSupport::freshFolder ("rebuild-save").getChildFile ("Later.tesk");
    ASSERT_TRUE (file.replaceWithText (song.toJson()));

    // Opened here: the stand-in plays, and saving keeps every field of the instrument.
    MusicProject opened;
    ASSERT_TRUE (opened.fromJson (file.loadFileAsString()));
    rig.load (opened);
    EXPECT_EQ (instrumentOf (0), nullptr);
    EXPECT_EQ (rig.engine.getStandInTrackIndices(), std::vector<int> { 0 });
    rig.transport.play();
    EXPECT_GT (rig.run (8).getRMSLevel (0, 0, 8 * 512), 0.01f);
    rig.transport.stop();
    ASSERT_TRUE (file.replaceWithText (opened.toJson()));

    MusicProject saved;
    ASSERT_TRUE (saved.fromJson (file.loadFileAsString()));
    const auto& instrument = saved.tracks[0].instrument;
    EXPECT_EQ (instrument.kind, "vst3");
    EXPECT_EQ (instrument.pluginId, laterId);
    EXPECT_EQ (instrument.state, song.tracks[0].instrument.state);
    EXPECT_EQ (instrument.pluginProgramIndex, 2);
    EXPECT_EQ (instrument.pluginProgramName, "Warm Pad");

    // Once the plug-in is installed, the same song loads into it with its state.
    host.scanVST3Folders (juce::FileSearchPath (laterFolder.getFullPathName()), true, true);
    // The project read back from the file is loaded, so the state has been through JSON twice
    // before it reaches the plug-in.
    rig.load (saved);
    ASSERT_NE (instrumentOf (0), nullptr);
    EXPECT_NEAR (getParameter (*instrumentOf (0), "Level"), 0.25f, 0.001f);
    EXPECT_EQ (instrumentOf (0)->getCurrentProgram(), 2);
    EXPECT_TRUE (rig.engine.getStandInTrackIndices().empty());
}

TEST_F (StripRebuild, InstrumentsThatCannotBeFoundOrLoadedStayInTheSongWhileTheBuiltInSynthStandsIn)
{
    const auto vanishing = linkBundleAs (synthBundle(), folder, "VanishingSynth");
    const auto vanishingId = describe (host, vanishing).createIdentifierString();
    // The host has listed this plug-in by now, so its identifier is still found but its file is
    // not. That leads to the "Failed to load" message, where the other cases give "not found".
    vanishing.deleteRecursively();

    // The blank identifier is logged trimmed: four spaces appear as "(pluginId: )".
    const struct { juce::String pluginId; const char* logged; } cases[] = {
        { "Not Installed Synth", "Plugin not found for track 'Track' (pluginId: Not Installed Synth)" },
        { "    ", "Plugin not found for track 'Track' (pluginId: )" },
        { folder.getChildFile ("Missing.vst3").getFullPathName(), "Plugin not found for track 'Track'" },
        { gainBundleCopy.getFullPathName(), "Plugin not found for track 'Track'" },   // an effect holds no instrument
        { vanishingId, "Failed to load plugin for track 'Track': " },
    };
    for (const auto& c : cases)
    {
        auto song = SongBuilders::emptySong();
        auto track = synthTrack (c.pluginId);
        track.instrument.preset = "Some Plug-in";
        track.instrument.pluginProgramName = "Warm Pad";
        track.instrument.pluginProgramIndex = 2;
        track.instrument.state.append ("state", 5);
        song.tracks.push_back (track);

        // The whole instrument is compared as JSON text, so a change to any field that is saved
        // counts, not just the ones set above.
        const auto stored = juce::JSON::toString (song.tracks[0].instrument.toVar());

        TestSupport::ScopedLogCapture log;
        rig.load (song);

        // The song's instrument is left exactly as it was: plug-in, program and saved state.
        EXPECT_EQ (juce::JSON::toString (song.tracks[0].instrument.toVar()), stored) << c.pluginId;
        EXPECT_FALSE (rig.engine.getTrackProcessor (0)->getInstrument().hasPlugin()) << c.pluginId;
        EXPECT_EQ (rig.engine.getStandInTrackIndices(), std::vector<int> { 0 }) << c.pluginId;
        EXPECT_TRUE (log.contains (c.logged)) << c.pluginId << "\n" << log.text();

        // The stand-in plays the track's built-in program.
        rig.transport.seek (0);
        rig.transport.play();
        EXPECT_GT (rig.run (8).getRMSLevel (0, 0, 8 * 512), 0.01f) << c.pluginId;
        rig.transport.stop();
        // One block with the transport stopped, so the callback has seen the stop before the next
        // case loads its song into the same rig.
        rig.run (1);
    }
}

TEST_F (StripRebuild, APluginFileNamedByItsPathIsLoadedAndStoredByItsIdentifier)
{
    // This folder is not the one SetUp scanned, so the host first meets the plug-in through the
    // path stored in the song.
    const auto unscanned = linkBundleAs (synthBundle(), TestSupport::freshFolder ("rebuild-unscanned"), "PathSynth");
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (synthTrack (unscanned.getFullPathName()));
    rig.load (song);

    juce::PluginDescription known;
    ASSERT_TRUE (host.findKnownPluginDescription (unscanned.getFullPathName(), known));
    EXPECT_EQ (song.tracks[0].instrument.pluginId, known.createIdentifierString());
    EXPECT_NE (instrumentOf (0), nullptr);
}

TEST_F (StripRebuild, SavedStatesAndProgramsAreRestoredAndAForeignStateIsSurvived)
{
    juce::String error;
    auto probe = host.loadPlugin (describe (host, synthBundleCopy), 48000.0, 512, error);
    ASSERT_NE (probe, nullptr) << error;
    probe->prepareToPlay (48000.0, 512);
    setLive (*probe, "Level", 0.25f);
    auto gain = host.loadPlugin (describe (host, gainBundleCopy), 48000.0, 512, error);
    ASSERT_NE (gain, nullptr) << error;

    auto song = SongBuilders::emptySong();
    song.tracks.push_back (synthTrack (synthId, "Saved"));
    song.tracks[0].instrument.state = stateOf (*probe);
    song.tracks.push_back (synthTrack (synthId, "Named"));
    // Only a name is given, and in lower case. The program is found without regard to case, and
    // its index 3 and its own spelling "Deep Bass" are written back.
    song.tracks[1].instrument.pluginProgramName = "deep bass";
    song.tracks.push_back (synthTrack (synthId, "Foreign"));
    song.tracks[2].instrument.state = stateOf (*gain);   // the effect's state: the synth refuses it

    TestSupport::ScopedLogCapture log;
    rig.load (song);

    EXPECT_NEAR (getParameter (*instrumentOf (0), "Level"), 0.25f, 0.001f);
    EXPECT_EQ (instrumentOf (1)->getCurrentProgram(), 3);
    EXPECT_EQ (song.tracks[1].instrument.pluginProgramIndex, 3);
    EXPECT_EQ (song.tracks[1].instrument.pluginProgramName, "Deep Bass");
    ASSERT_NE (instrumentOf (2), nullptr);   // installed with its default state
    // 0.8 is the level a synth has when it loads without a state, so nothing of the refused state
    // was taken over.
    EXPECT_NEAR (getParameter (*instrumentOf (2), "Level"), 0.8f, 0.001f);
    EXPECT_TRUE (log.contains ("Failed to restore plugin state for track 'Foreign': Fixture Sine Synth cannot read this state"))
        << log.text();
}

TEST_F (StripRebuild, GoingBackToAnEarlierPluginRestoresItsSavedState)
{
    // A second link to the same library counts as another plug-in with its own identifier, yet has
    // the same parameters, so the levels can be compared directly.
    const auto otherId = describe (host, linkBundleAs (synthBundle(), folder, "OtherSynth")).createIdentifierString();
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (synthTrack (synthId));
    rig.load (song);
    setLive (*instrumentOf (0), "Level", 0.25f);
    // The live level is stored in the song before the snapshot is taken, because undo brings back
    // what the song held and not what an instance was playing.
    song.tracks[0].instrument.state = stateOf (*instrumentOf (0));
    song.pushUndoSnapshot ("another synth");

    // Whoever changes the plug-in clears the state it saved; the engine loads what the song says.
    song.tracks[0].instrument.pluginId = otherId;
    song.tracks[0].instrument.state.reset();
    rig.engine.rebuildTrackProcessors (song);
    ASSERT_NE (instrumentOf (0), nullptr);
    EXPECT_NEAR (getParameter (*instrumentOf (0), "Level"), 0.8f, 0.001f);

    // Undo brings the first plug-in back with its saved state, and so does reopening the song.
    ASSERT_TRUE (song.undo());
    rig.engine.rebuildTrackProcessors (song);
    ASSERT_NE (instrumentOf (0), nullptr);
    EXPECT_NEAR (getParameter (*instrumentOf (0), "Level"), 0.25f, 0.001f);

    MusicProject reopened;
    ASSERT_TRUE (reopened.fromJson (song.toJson()));
    // Switching to the other plug-in and rebuilding makes the engine give up the running instance.
    // The rebuild after it must then load the first plug-in from its saved state and cannot simply
    // keep what was there.
    reopened.tracks[0].instrument.pluginId = otherId;
    reopened.tracks[0].instrument.state.reset();
    rig.engine.rebuildTrackProcessors (reopened);
    ASSERT_TRUE (reopened.fromJson (song.toJson()));
    rig.engine.rebuildTrackProcessors (reopened);
    EXPECT_NEAR (getParameter (*instrumentOf (0), "Level"), 0.25f, 0.001f);
    EXPECT_EQ (reopened.tracks[0].instrument.state, song.tracks[0].instrument.state);
}

TEST_F (StripRebuild, EffectSlotsLoadInOrderKeepingThePlacesOfMissingOnes)
{
    ASSERT_TRUE (zamPluginsInstalled());
    const auto zamComp = zamFolder().getChildFile ("ZamComp.vst3").getFullPathName();
    auto song = SongBuilders::emptySong();
    auto track = synthTrack (synthId);
    // The slots are an effect named by path, an unknown name, an instrument, a bypassed effect and
    // a second effect by path. An instrument in an effect slot counts as not found, while a
    // bypassed effect is loaded all the same.
    track.fxChain = { slot (gainBundleCopy.getFullPathName()), slot ("Missing FX"), slot (synthId), slot (gainId, true),
                      slot (zamComp) };
    song.tracks.push_back (track);

    TestSupport::ScopedLogCapture log;
    rig.load (song);

    auto* strip = rig.engine.getTrackProcessor (0);
    // Slots that could not be filled still count, so the index in the strip's chain stays equal to
    // the index in the song's.
    ASSERT_EQ (strip->getPluginChain().getNumSlots(), 5);
    const bool loaded[] = { true, false, false, true, true };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (effectOf (*strip, i) != nullptr, loaded[i]) << i;
    EXPECT_EQ (effectOf (*strip, 4)->getName(), "ZamComp");

    // Found slots are stored by identifier; missing ones stay as they were.
    const auto& chain = song.tracks[0].fxChain;
    EXPECT_EQ (chain[0].pluginId, gainId);
    EXPECT_EQ (chain[1].pluginId, "Missing FX");
    EXPECT_EQ (chain[2].pluginId, synthId);
    EXPECT_TRUE (chain[4].pluginId.startsWith ("VST3-ZamComp-"));
    EXPECT_TRUE (log.contains ("FX plugin not found for track 'Track' (pluginId: Missing FX)."));
    EXPECT_TRUE (log.contains ("FX plugin not found for track 'Track' (pluginId: " + synthId + ")."));
}

TEST_F (StripRebuild, EffectSlotsThatDidNotChangeKeepTheirInstances)
{
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (synthTrack (synthId));
    song.tracks[0].fxChain = { slot (gainId), slot (gainId, true) };
    song.masterFxChain = { slot (gainId) };
    rig.load (song);

    // Both references are used again after the rebuilds below, so the test also relies on the
    // engine keeping the strip object of an unchanged track.
    auto& strip = *rig.engine.getTrackProcessor (0);
    auto& master = rig.engine.getMasterFxProcessor();
    auto* first = effectOf (strip, 0);
    auto* second = effectOf (strip, 1);
    auto* masterGain = effectOf (master, 0);
    setLive (*first, "Gain", 0.3f);   // an unsaved change, kept while the instance is

    // Rebuilt unchanged, with a bypass flipped, and with a slot added after them.
    song.tracks[0].fxChain[1].bypass = false;
    rig.engine.rebuildTrackProcessors (song);
    EXPECT_EQ (effectOf (strip, 0), first);
    EXPECT_EQ (effectOf (strip, 1), second);
    song.tracks[0].fxChain.push_back (slot (gainId));
    rig.engine.rebuildTrackProcessors (song);
    EXPECT_EQ (effectOf (strip, 0), first);
    EXPECT_EQ (effectOf (strip, 1), second);
    ASSERT_NE (effectOf (strip, 2), nullptr);
    EXPECT_NEAR (getParameter (*first, "Gain"), 0.3f, 0.001f);

    // A slot whose saved state changed loads again from it.
    song.tracks[0].fxChain[1].state = stateOf (*first);
    rig.engine.rebuildTrackProcessors (song);
    EXPECT_EQ (effectOf (strip, 0), first);
    EXPECT_NE (effectOf (strip, 1), second);
    EXPECT_NEAR (getParameter (*effectOf (strip, 1), "Gain"), 0.3f, 0.001f);

    // The master chain keeps its instance through a capture of its state and a rebuild.
    rig.engine.captureMasterFxState (song);
    rig.engine.rebuildMasterFxChain (song);
    EXPECT_EQ (effectOf (master, 0), masterGain);
}

TEST_F (StripRebuild, EffectsProcessTheInstrumentsSound)
{
    // The same note with and without a gain effect at half amplitude, then through a third-party effect.
    juce::String error;
    auto gain = host.loadPlugin (describe (host, gainBundleCopy), 48000.0, 512, error);
    gain->prepareToPlay (48000.0, 512);
    // -6.0206 dB is an amplitude factor of 0.5. On the range -24..24 dB it becomes 17.9794 / 48,
    // or about 0.3746 normalised.
    setLive (*gain, "Gain", juce::jmap (-6.0206f, -24.0f, 24.0f, 0.0f, 1.0f));
    const auto halfGain = stateOf (*gain);

    ASSERT_TRUE (zamPluginsInstalled());
    // The bypassed slot carries the half-gain state too, so a bypass that had no effect would give
    // a ratio of 0.5 where 1 is expected.
    const std::vector<std::vector<TrackFxSlot>> chains {
        {}, { slot (gainId, false, halfGain) }, { slot (gainId, true, halfGain) },
        { slot (zamFolder().getChildFile ("ZamEQ2.vst3").getFullPathName()) }
    };
    std::vector<float> levels;
    for (const auto& chain : chains)
    {
        auto song = SongBuilders::emptySong();
        song.tracks.push_back (synthTrack (synthId));
        song.tracks[0].fxChain = chain;
        rig.load (song);
        rig.transport.seek (0);
        rig.transport.play();
        const auto out = rig.run (16);
        rig.transport.stop();
        // Only blocks 4 to 15 are measured, which keeps the start of the note out of the ratios.
        levels.push_back (out.getRMSLevel (0, 4 * 512, 12 * 512));
    }

    EXPECT_GT (levels[0], 0.01f);
    EXPECT_NEAR (levels[1] / levels[0], 0.5f, 0.02f);
    EXPECT_NEAR (levels[2] / levels[0], 1.0f, 0.02f);   // bypassed
    EXPECT_NEAR (levels[3] / levels[0], 1.0f, 0.1f);    // a flat equaliser
}

TEST_F (StripRebuild, AnEffectSlotThatThrowsIsLeftEmptyAndTheRebuildGoesOn)
{
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (synthTrack (synthId, "Keys"));
    song.tracks.push_back (synthTrack (synthId, "Bass"));
    rig.load (song);
    auto* keys = instrumentOf (0);

    // The synth's state in a gain slot: the effect throws while it is restored.
    song.tracks[1].fxChain = { slot (gainId, false, stateOf (*keys)), slot (gainId) };
    TestSupport::ScopedLogCapture log;
    ASSERT_NO_THROW (rig.engine.rebuildTrackProcessors (song));

    EXPECT_EQ (instrumentOf (0), keys);
    EXPECT_NE (instrumentOf (1), nullptr);
    auto* bass = rig.engine.getTrackProcessor (1);
    // The failed slot keeps its place, so the good effect is found at index 1 and does not move up
    // to 0.
    ASSERT_EQ (bass->getPluginChain().getNumSlots(), 2);
    EXPECT_EQ (effectOf (*bass, 0), nullptr);
    EXPECT_NE (effectOf (*bass, 1), nullptr);
    EXPECT_TRUE (log.contains ("Failed to load FX plugin for track 'Bass' in slot 0: Fixture Gain cannot read this state"))
        << log.text();
}

TEST_F (StripRebuild, TheMasterChainLoadsItsSlotsAndItsStatesAreCaptured)
{
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (synthTrack (synthId));
    song.masterFxChain = { slot (gainId), slot (synthId), slot ("nope") };

    TestSupport::ScopedLogCapture log;
    rig.load (song);
    auto& master = rig.engine.getMasterFxProcessor();
    ASSERT_EQ (master.getPluginChain().getNumSlots(), 3);
    ASSERT_NE (effectOf (master, 0), nullptr);
    EXPECT_EQ (effectOf (master, 1), nullptr);   // an instrument is no master effect
    EXPECT_EQ (effectOf (master, 2), nullptr);
    EXPECT_TRUE (log.contains ("Master FX plugin not found (pluginId: " + synthId + ")."));
    EXPECT_TRUE (log.contains ("Master FX plugin not found (pluginId: nope)."));

    // The live state goes into the song, and a rebuild loads it again.
    setLive (*effectOf (master, 0), "Gain", 0.75f);
    rig.engine.captureMasterFxState (song);
    EXPECT_GT (song.masterFxChain[0].state.getSize(), 0u);
    // Slot 1 holds no instance, so the capture has nothing to read there and leaves its state
    // empty.
    EXPECT_EQ (song.masterFxChain[1].state.getSize(), 0u);
    rig.engine.rebuildMasterFxChain (song);
    EXPECT_NEAR (getParameter (*effectOf (master, 0), "Gain"), 0.75f, 0.001f);
}

TEST_F (StripRebuild, WithHostingOffPluginTracksKeepTheirInstrumentAndTheMasterChainEmpties)
{
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (synthTrack (synthId));
    song.tracks[0].instrument.pluginProgramIndex = 1;
    song.tracks[0].fxChain = { slot (gainId) };
    song.masterFxChain = { slot (gainId) };
    rig.load (song);
    ASSERT_EQ (rig.engine.getMasterFxProcessor().getPluginChain().getNumSlots(), 1);

    rig.engine.setPluginHostingEnabled (false);
    // Taken after the first load, because loading can itself write the program's name into the
    // song; only what the rebuild changes is to be compared.
    const auto before = song.tracks[0].instrument.toVar();
    rig.engine.rebuildTrackProcessors (song);

    // The song keeps its plug-in settings although the strip has dropped the plug-in, so hosting
    // can be turned on again without losing them.
    EXPECT_EQ (juce::JSON::toString (song.tracks[0].instrument.toVar()), juce::JSON::toString (before));
    EXPECT_FALSE (rig.engine.getTrackProcessor (0)->getInstrument().hasPlugin());
    EXPECT_EQ (rig.engine.getTrackProcessor (0)->getPluginChain().getNumSlots(), 0);
    EXPECT_EQ (rig.engine.getMasterFxProcessor().getPluginChain().getNumSlots(), 0);
}

TEST_F (StripRebuild, AnInstrumentThatFailsWhilePlayingFallsBackAndTheEngineIsTold)
{
    // A second note comes after the failure: the built-in synthesiser plays it.
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (synthTrack (synthId));
    song.tracks[0].clips[0].notes[0].durationTick = 60;
    // At 960 ticks a second and 48000 Hz, the first note's 60 ticks end at sample 3000, in block
    // 5. This one starts at tick 96, sample 4800, in block 9, well after the failure in the third
    // block.
    song.tracks[0].clips[0].notes.push_back ({ juce::String(), 72, 96, 960, 100 });
    rig.load (song);
    setLive (*instrumentOf (0), "Fail At Block", 3.0f / 64.0f);
    song.tracks[0].instrument.state = stateOf (*instrumentOf (0));

    // Loaded afresh from the saved state, it throws at its third block.
    song.tracks[0].id = juce::Uuid().toString();
    rig.load (song);
    std::vector<std::pair<int, juce::String>> told;
    rig.engine.onTrackPluginFallback = [&] (int index, const juce::String& message) { told.emplace_back (index, message); };

    rig.transport.play();
    const auto out = rig.run (16);
    // The handler is expected to have run by the time this returns, so the test does not have to
    // wait for a message loop before it counts the reports.
    rig.engine.getTrackProcessor (0)->deliverFailureReports();

    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].first, 0);
    EXPECT_TRUE (rig.engine.getTrackProcessor (0)->getInstrument().hasFailed());
    // Blocks 12 to 15 lie after the second note's start and long after the plug-in failed, so the
    // sound in them comes from the built-in synthesiser.
    EXPECT_GT (out.getRMSLevel (0, 12 * 512, 4 * 512), 0.001f);   // the note at 96 ticks starts in block 9
}
