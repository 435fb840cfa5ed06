/*
 * Renders short songs whose tracks and master chain name plug-ins, and tells from the sound which
 * of them really ran. The fixture describes two plug-ins to a live host, and a snapshot of that
 * host gives the offline host used for rendering. Saved states come from instances on the live
 * host and are handed to tracks and slots, after which render returns the mix with its warnings.
 * Instruments are told apart by their harmonics, effects by the level of a constant signal, and
 * problems by the exact warning text. The last two tests go through exportAudio and write a file.
 */
#include "export/AudioExporter.h"
#include "export/OfflineRender.h"
#include "model/MusicProject.h"

#include "audio/AudioTestHelpers.h"
#include "audio/PluginTestSupport.h"
#include "support/SongBuilders.h"
#include "export/ExportTestSupport.h"
#include "support/ScopedLanguage.h"

#include <thread>

using namespace PluginTestSupport;
using namespace AudioTestHelpers;

namespace
{
    using Settings = AudioExporter::Settings;

    /** The live host knows both fixture plug-ins; each test renders through an offline host made
        from its snapshot, as an export does. */
    class ExportPlugins : public DataFolderTest
    {
    protected:
        // Both plug-ins must be described before the snapshot is taken, because the offline host
        // is built from what the live host knows at that moment.
        ExportPlugins()
        {
            synthId = describe (live, synthBundle()).createIdentifierString();
            gainId = describe (live, gainBundle()).createIdentifierString();
            offline = AudioExporter::createOfflinePluginHost (AudioExporter::capturePluginHostSnapshot (&live));
            // Removed last, after the setup, so that a test which later finds the file knows that
            // rendering wrote it.
            listFile.deleteFile();
        }

        /** The saved state of a fresh instance of the plug-in with the named parameters set. */
        juce::MemoryBlock stateOf (const juce::String& identifier, std::initializer_list<std::pair<const char*, float>> parameters)
        {
            // Loads the plug-in on the live host, sets the parameters and only then saves, so the
            // block holds the changed values. Values are normalised from 0 to 1.
            juce::PluginDescription description;
            EXPECT_TRUE (live.findKnownPluginDescription (identifier, description));
            juce::String error;
            auto instance = live.loadPlugin (description, 44100.0, 512, error);
            juce::MemoryBlock state;
            if (instance == nullptr)
            {
                // The fatal assertions of GoogleTest need a function that returns void, so the
                // failure is recorded by hand and an empty state goes back to the caller.
                ADD_FAILURE() << error;
                return state;
            }
            for (const auto& [name, value] : parameters)
                setParameter (*instance, name, value);
            instance->getStateInformation (state);
            return state;
        }

        // The identifier may be a plug-in's identifier, its name or a file path. The name Lead
        // matters, since the expected warnings quote it.
        MusicTrack synthTrack (const juce::String& pluginId, std::initializer_list<SongBuilders::NoteSpec> notes)
        {
            auto track = SongBuilders::pluginTrack (SongBuilders::track (notes));
            track.name = "Lead";
            track.instrument.pluginId = pluginId;
            return track;
        }

        // A slot without a state carries an empty block, so the plug-in stays as it was created.
        static TrackFxSlot slot (const juce::String& id, const juce::String& name, bool bypass = false, juce::MemoryBlock state = {})
        {
            TrackFxSlot s;
            s.pluginId = id;
            s.pluginName = name;
            s.bypass = bypass;
            s.state = std::move (state);
            return s;
        }

        struct Render
        {
            bool ok = false;
            juce::AudioBuffer<float> buffer;
            juce::String warnings;
        };

        // A track index of -1 renders the whole mix with the master effects; an index from 0
        // renders that track alone and switches them off. Success is returned rather than checked,
        // so each test decides what it means.
        Render render (const MusicProject& song, PluginHost* host, int trackIndex = -1)
        {
            Render r;
            Settings settings;
            juce::String failure;
            r.ok = renderBuffer (song, r.buffer, settings, host, trackIndex, trackIndex < 0, {}, 0.0, 0.85, &r.warnings, &failure);
            return r;
        }

        // Compares the octave, 880 Hz, with the fundamental of note 69, 440 Hz. The result is near
        // 0 for the plug-in's sine and above 0.2 for the built-in synthesiser. It divides by the
        // fundamental, so it means something only where the note sounds.
        static double harmonicRatio (const juce::AudioBuffer<float>& buffer, int start, int length)
        {
            return toneMagnitude (buffer, 0, start, length, 880.0, 44100.0) / toneMagnitude (buffer, 0, start, length, 440.0, 44100.0);
        }

        // Members are destroyed in reverse order, so the offline host goes before the live one.
        PluginHost live { false };
        std::unique_ptr<PluginHost> offline;
        juce::String synthId, gainId;
    };

    // A gain maps linearly to (dB + 24) / 48, so -6 dB gives 18 / 48 = 0.375 and +12 dB gives 36 /
    // 48 = 0.75.
    constexpr float kMinus6Db = 0.375f, kPlus6Db = 0.625f, kPlus12Db = 0.75f;   // the gain's -24..24 dB range
}

TEST_F (ExportPlugins, AnInstrumentPluginPlaysWhetherNamedByIdentifierNameOrFile)
{
    ASSERT_NE (offline, nullptr);
    // The link gives the synth a path that the live host was not told about, so this case can only
    // work by opening the file itself.
    const auto unknownCopy = linkBundleAs (synthBundle(), TestSupport::freshFolder ("synth-copy"), "OtherSynth");
    for (const auto& id : { synthId, juce::String ("Fixture Sine Synth"), unknownCopy.getFullPathName() })
    {
        auto song = SongBuilders::emptySong();
        song.tracks.push_back (synthTrack (id, { { 69, 0, 960 } }));
        const auto r = render (song, offline.get());
        ASSERT_TRUE (r.ok);
        EXPECT_TRUE (r.warnings.isEmpty()) << r.warnings;
        // A pure sine: the built-in synthesiser would add harmonics.
        EXPECT_GT (toneMagnitude (r.buffer, 0, 4410, 17640, 440.0, 44100.0), 0.01) << id;
        EXPECT_LT (harmonicRatio (r.buffer, 4410, 17640), 0.01) << id;
    }
    // Opening a plug-in by its path must not store it in the saved plug-in list.
    EXPECT_FALSE (listFile.exists());
}

TEST_F (ExportPlugins, TheSavedStateOrTheStoredProgramChoosesTheSound)
{
    // Measures 440 Hz between 0.1 and 0.5 s, inside a note that lasts one second. The results are
    // compared as ratios, so gains shared by all the renders cancel out.
    const auto levelWith = [&] (juce::MemoryBlock state, const char* program)
    {
        auto song = SongBuilders::emptySong();
        song.tracks.push_back (synthTrack (synthId, { { 69, 0, 960 } }));
        song.tracks[0].instrument.state = std::move (state);
        song.tracks[0].instrument.pluginProgramName = program;
        return toneMagnitude (render (song, offline.get()).buffer, 0, 4410, 17640, 440.0, 44100.0);
    };

    const auto soft = levelWith ({}, "");                 // program 0, "Soft Sine", at a quarter
    EXPECT_NEAR (levelWith ({}, "Bright Sine") / soft, 4.0, 0.01);
    EXPECT_LT (levelWith (stateOf (synthId, { { "Mute", 1.0f } }), "Bright Sine"), 0.0001);   // the state wins
    // With no program named, the state alone sets the level, here half of the soft one.
    EXPECT_NEAR (levelWith (stateOf (synthId, { { "Level", 0.4f } }), "") / soft, 0.5, 0.01);
}

TEST_F (ExportPlugins, AnInstrumentThatCannotPlayFallsBackToTheBuiltInSynthWithAWarning)
{
    const ScopedLanguage english (false);
    struct Case { const char* name; juce::String id; bool withHost; const char* reason; };
    // The three cases reach the same reason by different ways: an identifier nobody knows, a known
    // plug-in of the wrong kind, and a known synth with no host to load it.
    const Case cases[] = {
        { "unknown plug-in", "Missing Synth", true, "plugin is not available." },
        { "an effect is no instrument", gainId, true, "plugin is not available." },
        { "no plug-in host", synthId, false, "plugin is not available." },
    };
    for (const auto& c : cases)
    {
        auto song = SongBuilders::emptySong();
        song.tracks.push_back (synthTrack (c.id, { { 69, 0, 960 } }));
        const auto r = render (song, c.withHost ? offline.get() : nullptr);
        // A missing instrument is not a failed render: the call succeeds and the problem appears
        // only in the warnings.
        ASSERT_TRUE (r.ok) << c.name;
        EXPECT_EQ (r.warnings, "Instrument plugin could not be loaded for track 'Lead' (" + juce::String (c.reason)
                                   + "); used built-in synth fallback.") << c.name;
        EXPECT_GT (harmonicRatio (r.buffer, 4410, 17640), 0.2) << c.name;
    }

    // The reason in the brackets is translated together with the sentence around it.
    const ScopedLanguage japanese (true);
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (synthTrack ("Missing Synth", { { 69, 0, 960 } }));
    EXPECT_EQ (render (song, offline.get()).warnings,
               juce::String::fromUTF8 ("トラック 'Lead' のインストゥルメントプラグインを読み込めませんでした (プラグインを使用できません。)。内蔵シンセにフォールバックしました。"));
}

TEST_F (ExportPlugins, AnInstrumentThatThrowsMidSongHandsOverToTheBuiltInSynth)
{
    const ScopedLanguage english (false);
    // The plug-in throws in its third block (frames 1024 to 1535); a second note starts at 1 s.
    auto song = SongBuilders::emptySong();
    // The first note lasts 100 ticks, about 4594 frames, so it is still sounding when the plug-in
    // throws at frame 1024.
    song.tracks.push_back (synthTrack (synthId, { { 69, 0, 100 }, { 69, 960, 480 } }));
    // The synth's parameter counts blocks on a scale of 64, so 3/64 selects the third.
    song.tracks[0].instrument.state = stateOf (synthId, { { "Fail At Block", 3.0f / 64.0f } });

    const auto r = render (song, offline.get());
    ASSERT_TRUE (r.ok);
    EXPECT_EQ (r.warnings, "Instrument plugin failed during export for track 'Lead'; used built-in synth fallback.");
    EXPECT_GT (peak (r.buffer, 0, 0, 1024), 0.01f);         // the plug-in played its first two blocks
    EXPECT_EQ (peak (r.buffer, 0, 1024, 512), 0.0f);        // its note was never given to the built-in synth
    // Measured from 50 ms after the second note starts, for 0.2 s, which stays inside its half
    // second.
    EXPECT_GT (harmonicRatio (r.buffer, 44100 + 2205, 8820), 0.2);   // the later note on the built-in synth
}

TEST_F (ExportPlugins, EffectSlotsKeepTheirPlacesAndEveryProblemIsAWarning)
{
    const ScopedLanguage english (false);
    auto song = SongBuilders::emptySong();
    // The track plays a constant 0.5, so a single sample is enough to read the gain of the whole
    // chain.
    auto track = ExportTestSupport::steadyTrack (0.5, "Steady");
    const auto unknownCopy = linkBundleAs (gainBundle(), TestSupport::freshFolder ("gain-copy"), "OtherGain");
    // Gain C receives the synth's state, which it cannot restore, and Gain D is reached only by
    // its path. The slots that play therefore give 0.5 x 0.501 x 0.501, about 0.126.
    track.fxChain = {
        slot (gainId, "Gain A", false, stateOf (gainId, { { "Gain", kMinus6Db } })),
        slot ("Ghost FX", "Ghost"),
        slot ("Ghost FX", "", true),                     // unnamed: nothing to say
        slot ("Ghost Bypassed", "Bypassed Ghost", true),
        slot (gainId, "Gain B", true, stateOf (gainId, { { "Gain", kPlus12Db } })),
        slot (gainId, "Gain C", false, stateOf (synthId, {})),
        slot (synthId, "Synth As FX"),
        slot (unknownCopy.getFullPathName(), "Gain D", false, stateOf (gainId, { { "Gain", kMinus6Db } })),
    };
    song.tracks.push_back (track);

    const auto r = render (song, offline.get());
    ASSERT_TRUE (r.ok);
    // -6 dB twice; the bypassed +12 dB is not heard; the slot whose state failed plays at 0 dB.
    EXPECT_NEAR (r.buffer.getSample (0, 44100), 0.5f * 0.501187f * 0.501187f, 1.0e-4f);
    // The warnings follow the order of the slots. Bypassing a missing plug-in does not silence its
    // warning, but a bypassed one that is available gives none.
    EXPECT_EQ (r.warnings, "Skipped FX 'Ghost': plugin is not available.\n"
                           "Skipped FX 'Bypassed Ghost': plugin is not available.\n"
                           "Could not restore FX state for Gain C.\n"
                           "Skipped FX 'Synth As FX': plugin is not available.");
    EXPECT_FALSE (listFile.exists());

    // Without a host every named slot is reported and the track plays dry.
    const auto dry = render (song, nullptr);
    ASSERT_TRUE (dry.ok);
    EXPECT_FLOAT_EQ (dry.buffer.getSample (0, 44100), 0.5f);
    // Eight slots give seven lines, because the unnamed one is passed over here as well.
    EXPECT_EQ (juce::StringArray::fromLines (dry.warnings).size(), 7);
}

TEST_F (ExportPlugins, MasterEffectsRunInTurnOverTheWholeMix)
{
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (ExportTestSupport::steadyTrack (0.5, "Steady"));
    // The effects that run add up to -6 + 6 - 6 = -6 dB, which takes 0.5 to about 0.25. The
    // bypassed +12 dB would have shown as about 1.0.
    song.masterFxChain = {
        slot (gainId, "A", false, stateOf (gainId, { { "Gain", kMinus6Db } })),
        slot (gainId, "Bypassed", true, stateOf (gainId, { { "Gain", kPlus12Db } })),
        slot ("Ghost Master", "Ghost"),
        slot (synthId, "Synth"),
        slot (gainId, "B", false, stateOf (gainId, { { "Gain", kPlus6Db } })),
        slot (gainId, "C", false, stateOf (gainId, { { "Gain", kMinus6Db } })),
    };

    const auto r = render (song, offline.get());
    ASSERT_TRUE (r.ok);
    // The last frame lies after the track's eight seconds, where the effects have only silence to
    // work on and the result must be 0.
    for (const int frame : { 0, 44100, r.buffer.getNumSamples() - 1 })
        EXPECT_NEAR (r.buffer.getSample (1, frame), frame < 8 * 44100 ? 0.25f : 0.0f, 1.0e-3f) << frame;
    // Here the warning quotes the identifier of the plug-in, unlike the track slots, whose
    // warnings quote the slot's name.
    EXPECT_EQ (r.warnings, "Master FX not found, skipped: Ghost Master\nMaster FX not found, skipped: " + synthId);

    // A single track never passes through the master effects.
    EXPECT_FLOAT_EQ (render (song, offline.get(), 0).buffer.getSample (0, 44100), 0.5f);
}

TEST_F (ExportPlugins, AMasterEffectThatThrowsKeepsWhatItProcessed)
{
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (ExportTestSupport::steadyTrack (0.5, "Steady"));
    // The gain counts blocks on a scale of 4096, so 10/4096 makes the tenth block fail, which
    // starts at frame 4608.
    song.masterFxChain = { slot (gainId, "Failing", false, stateOf (gainId, { { "Gain", kMinus6Db }, { "Fail At Block", 10.0f / 4096.0f } })),
                           slot (gainId, "After", false, stateOf (gainId, { { "Gain", kMinus6Db } })) };

    const auto r = render (song, offline.get());
    ASSERT_TRUE (r.ok);
    // Nine blocks at -6 dB twice, then only the second effect's -6 dB.
    EXPECT_NEAR (r.buffer.getSample (0, 9 * 512 - 1), 0.5f * 0.501187f * 0.501187f, 1.0e-4f);
    // The step from about 0.126 to 0.251 falls exactly on the block boundary: finished blocks keep
    // their processing and the failed one passes on its input.
    EXPECT_NEAR (r.buffer.getSample (0, 9 * 512), 0.5f * 0.501187f, 1.0e-4f);
    EXPECT_NEAR (r.buffer.getSample (0, 44100), 0.5f * 0.501187f, 1.0e-4f);
    // The name in this warning is the plug-in's own and not the slot's, which is Failing.
    EXPECT_EQ (r.warnings, "Master FX crashed during render, partially skipped: Fixture Gain");
}

TEST_F (ExportPlugins, AnEmptySnapshotGivesNoHostAndTheExportStillSucceeds)
{
    // No live host gives an empty snapshot, and an empty snapshot gives no offline host, so
    // callers must accept a null pointer.
    EXPECT_EQ (AudioExporter::createOfflinePluginHost (AudioExporter::capturePluginHostSnapshot (nullptr)), nullptr);
    PluginHost empty (false);
    EXPECT_TRUE (AudioExporter::capturePluginHostSnapshot (&empty).types.isEmpty());

    const auto snapshot = AudioExporter::capturePluginHostSnapshot (&live);
    ASSERT_EQ (snapshot.types.size(), 2);
    EXPECT_EQ (offline->knownPluginList.getNumTypes(), 2);

    const ScopedLanguage english (false);
    auto song = SongBuilders::emptySong();
    auto track = ExportTestSupport::steadyTrack (0.5, "Steady");
    // Of the two slots that cannot be loaded only the named one is reported, hence the single line
    // below.
    track.fxChain = { slot (gainId, "Gain A"), slot (gainId, "") };
    song.tracks.push_back (track);
    juce::String warnings;
    ASSERT_TRUE (AudioExporter::exportAudio (song, TestSupport::freshFolder ("no-host").getChildFile ("mix.wav"), {}, nullptr, {}, &warnings));
    EXPECT_EQ (warnings, "Skipped FX 'Gain A': plugin is not available.");
}

TEST_F (ExportPlugins, AnExportThreadCreatesItsPluginsWhileTheMessageThreadDispatches)
{
    // Creating a plug-in off the message thread waits for the message thread: an export on its own
    // thread finishes as long as the message thread keeps dispatching, as the export dialog's does.
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (synthTrack (synthId, { { 69, 0, 960 } }));
    song.tracks[0].fxChain = { slot (gainId, "Gain") };
    song.masterFxChain = { slot (gainId, "Master Gain") };
    const auto file = TestSupport::freshFolder ("worker-export").getChildFile ("mix.wav");

    // The flags are atomic because both threads use them. The warnings are a plain string and may
    // be read only after the join.
    std::atomic<bool> finished { false }, succeeded { false };
    juce::String warnings;
    std::thread worker ([&]
    {
        // As the export dialog's worker does: the plug-ins go before the run reports its end, while
        // the message thread still dispatches.
        {
            const auto host = AudioExporter::createOfflinePluginHost (AudioExporter::capturePluginHostSnapshot (&live));
            succeeded = AudioExporter::exportAudio (song, file, {}, host.get(), {}, &warnings);
        }
        finished = true;
    });
    // A failed expectation, unlike an assertion, lets the test go on to the join; destroying a
    // thread that is still joinable would end the process.
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return finished.load(); }, 60000));
    worker.join();

    EXPECT_TRUE (succeeded.load());
    EXPECT_TRUE (warnings.isEmpty()) << warnings;
    const auto written = ExportTestSupport::readAudioFile (file);
    // A clean sine in the file shows that the synth plug-in itself was created on the worker,
    // since the fallback would have added harmonics.
    EXPECT_LT (harmonicRatio (written, 4410, 17640), 0.01);
    EXPECT_FALSE (listFile.exists());
}
