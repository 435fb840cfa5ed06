#pragma once

#include "app/foundation/L10n.h"
#include "audio/PluginTestSupport.h"
#include "audio/TrackProcessor.h"
#include "main/MainComponent.h"
#include "mixing/InspectorComponent.h"
#include "model/ProjectManager.h"

#include "support/SongBuilders.h"
#include "support/SongFrame.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

// Every kind of window the program opens beside its main window, for the tests that check each kind
// alike (its keys, where it opens): a kind missing here is a kind whose behaviour nobody checked.
namespace WindowKinds
{
    struct Kind
    {
        const char* what;
        std::function<void (MainComponent&)> open;
        /** The window's title, in the interface's language of the moment. */
        std::function<juce::String()> title;
        /** Without a window manager the window does not take the keys itself: they come with a
            click on it, as a user gives them. */
        bool keysByClick = false;
        /** The window opens beside the main window, hiding as little of it as it can, not
            centred over it. */
        bool besideTheMainWindow = false;
        /** The window shows a plug-in the song runs: while a song's load is held it opens once
            that song's plug-ins run, never with the song before's. */
        bool showsARunningPlugin = false;
    };

    /** A song every kind of window can show: a melody, a bass, drums and a track playing the test
        synth (named by its file). */
    inline MusicProject songOfEveryKind()
    {
        auto song = SongBuilders::emptySong();
        song.tracks.push_back (SongBuilders::trackWithClip ("Lead", "melody", 0, 1920, 4));
        song.tracks.push_back (SongBuilders::trackWithClip ("Bass", "bass", 0, 1920, 4));
        song.tracks.push_back (SongBuilders::trackWithClip ("Drums", "drums", 0, 1920, 4));
        auto synth = SongBuilders::trackWithClip ("Synth", "melody", 0, 1920, 2);
        synth.instrument.kind = "vst3";
        synth.instrument.pluginId = PluginTestSupport::synthBundle().getFullPathName();
        synth.instrument.preset = "Fixture Sine Synth";
        song.tracks.push_back (synth);
        song.ensureTabsExist();
        return song;
    }

    /** Opens `file` holding `song` in `main` and waits until its instruments are ready. */
    inline void openAndLoad (MainComponent& main, const juce::File& file, const MusicProject& song)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (ProjectManager::atomicWriteTextFile (file, song.toJson()));
        ASSERT_TRUE (main.openProjectFile (file));
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&main] { return ! main.isRebuildInProgress(); }, 60000));
    }

    /** Opens in `main` a song of every kind saved in `folder`, "Lead" selected. */
    inline void openSongOfEveryKind (MainComponent& main, const juce::File& folder)
    {
        openAndLoad (main, folder.getChildFile ("songs/kinds.tesk"), songOfEveryKind());
        main.setSelectedTrackIndex (0);
    }

    /** How song text `actual` differs from `expected`, for a failure's message. */
    inline juce::String whatDiffers (const juce::String& expected, const juce::String& actual)
    {
        if (actual == expected)
            return "nothing";
        const auto before = juce::JSON::parse (expected), after = juce::JSON::parse (actual);
        if (! before.isObject() || ! after.isObject())
            return "\"" + actual.substring (0, 80) + "\" where a song was due";
        const auto changes = SongFrame::compare (before, after);
        return changes.empty() ? juce::String ("the same song in other bytes") : SongFrame::describe (changes);
    }

    /** The moment a walk through the windows acts in. */
    enum class Moment
    {
        settled,         // the song open, its plug-ins running
        whileSongLoads   // song B just opened over song A, the load's rebuild held
    };

    /** Song B opened over song A, both songs of every kind with a gain insert on "Lead" and one on
        the master, set otherwise in each. B's master insert names by its path a plug-in file never
        scanned, whose scan beside the window the gain fixture's hold switch holds: until release()
        the load's rebuild of B's strips and plug-ins waits, and A's plug-ins still run. */
    class SongLoadHeld
    {
    public:
        explicit SongLoadHeld (const juce::File& folderToUse) : folder (folderToUse) {}
        ~SongLoadHeld() { hold.deleteFile(); }

        /** Opens A and lets it load, then opens B with its rebuild held; "Lead" selected. */
        void open (MainComponent& main)
        {
            auto& host = main.getPluginHost();
            PluginTestSupport::holdScansUntilEnded (host);
            const auto gain = PluginTestSupport::describe (host, PluginTestSupport::gainBundle()).createIdentifierString();
            held = PluginTestSupport::linkBundleAs (PluginTestSupport::gainBundle(), folder.getChildFile ("plugins"), "Held Gain");
            // A file the host knows would be loaded on the window's thread, held there for good.
            ASSERT_EQ (host.unscannedFilesNamedBy ({ held.getFullPathName() }), juce::StringArray (held.getFullPathName()))
                << "a folder of its own for each held load";
            const auto withInserts = [&] (float trackDb, float masterDb, const juce::String& masterId)
            {
                auto song = songOfEveryKind();
                TrackFxSlot insert;
                insert.pluginId = gain;
                insert.pluginName = "Fixture Gain";
                insert.state = PluginTestSupport::stateOf (host, PluginTestSupport::gainBundle(), { { "Gain", PluginTestSupport::gainValue (trackDb) } });
                song.tracks.front().fxChain.push_back (insert);
                insert.pluginId = masterId;
                insert.state = PluginTestSupport::stateOf (host, PluginTestSupport::gainBundle(), { { "Gain", PluginTestSupport::gainValue (masterDb) } });
                song.masterFxChain.push_back (insert);
                return song;
            };
            openAndLoad (main, folder.getChildFile ("songs/A.tesk"), withInserts (aTrackDb, aMasterDb, gain));
            if (testing::Test::HasFatalFailure())
                return;
            ASSERT_NE (main.getAudioEngine().getMasterFxProcessor().getPluginChain().getSlot (0), nullptr) << "A's master insert runs";

            const auto songB = withInserts (bTrackDb, bMasterDb, held.getFullPathName());
            ASSERT_TRUE (ProjectManager::atomicWriteTextFile (fileB, songB.toJson()));
            ASSERT_TRUE (hold.create());
            // A plug-in of the held file loaded on the window's thread would hold the test for good.
            guard.emplace ("a window's keys while a song's load is held", 300000);
            ASSERT_TRUE (main.openProjectFile (fileB));
            asOpened = main.getProject().toJson();
            main.setSelectedTrackIndex (0);
            ASSERT_TRUE (main.isRebuildInProgress()) << "B's rebuild waits for the scan";
        }

        /** Whether the song in `main` is `expected` (B as it opened, with what the test did to it)
            as the end of its load makes it, and nothing else: the master insert's file named by
            the identifier its scan gave it, the synth's program and state as its instance tells
            them. */
        testing::AssertionResult loadedAs (MainComponent& main, const juce::String& expected) const
        {
            juce::PluginDescription scanned;
            if (! main.getPluginHost().findKnownPluginDescription (held.getFullPathName(), scanned))
                return testing::AssertionFailure() << "the held file was never scanned";
            auto song = juce::JSON::parse (expected);
            if (auto* master = song["masterFxChain"].getArray(); master != nullptr && ! master->isEmpty())
                if (auto* insert = master->getReference (0).getDynamicObject())
                    insert->setProperty ("pluginId", scanned.createIdentifierString());
            const auto synth = songOfEveryKind().tracks.back().id;
            SongFrame::Names captured;
            for (const auto* field : { "pluginProgramName", "pluginProgramIndex", "state" })
                captured.add ({ "tracks", SongFrame::entry (synth), "instrument", field });
            const auto others = SongFrame::outside (SongFrame::compare (song, juce::JSON::parse (main.getProject().toJson())), captured);
            if (! others.empty())
                return testing::AssertionFailure() << "the song differs in " << SongFrame::describe (others);
            return testing::AssertionSuccess();
        }

        /** Lets the rebuild go on and waits until B's plug-ins run, each as B's file sets it. */
        testing::AssertionResult release (MainComponent& main)
        {
            hold.deleteFile();
            guard.reset();
            if (! TestSupport::pumpMessagesUntil ([&main] { return ! main.isRebuildInProgress(); }, 120000))
                return testing::AssertionFailure() << "B's rebuild never ended";
            auto& engine = main.getAudioEngine();
            auto* lead = engine.getTrackProcessor (0);
            auto master = engine.getMasterFxProcessor().getPluginChain().getSlot (0);
            auto insert = lead != nullptr ? lead->getPluginChain().getSlot (0) : nullptr;
            if (master == nullptr || insert == nullptr)
                return testing::AssertionFailure() << "B's inserts do not run";
            const auto masterGain = PluginTestSupport::getParameter (master->getInstance(), "Gain");
            const auto trackGain = PluginTestSupport::getParameter (insert->getInstance(), "Gain");
            if (std::abs (masterGain - PluginTestSupport::gainValue (bMasterDb)) > 1.0e-4f
                || std::abs (trackGain - PluginTestSupport::gainValue (bTrackDb)) > 1.0e-4f)
                return testing::AssertionFailure() << "the inserts run with master " << masterGain << ", track " << trackGain
                                                   << " where B sets " << PluginTestSupport::gainValue (bMasterDb) << ", "
                                                   << PluginTestSupport::gainValue (bTrackDb);
            return testing::AssertionSuccess();
        }

        const juce::File folder;
        const juce::File fileB = folder.getChildFile ("songs/B.tesk");
        /** B as it opened (the text a save writes). */
        juce::String asOpened;

    private:
        static constexpr float aTrackDb = -6.0f, aMasterDb = -12.95f, bTrackDb = 3.0f, bMasterDb = 0.0f;
        const juce::File hold = folder.getChildFile ("gain-hold");
        juce::File held;
        std::optional<TestSupport::HangGuard> guard;
        const TestSupport::ScopedEnvironmentVariable holding { "BRINDLESTAVE_FIXTURE_GAIN_HOLD_FILE", hold.getFullPathName() };
    };

    /** A short video file in `folder`, for the preview window. */
    inline juce::File makeVideo (const juce::File& folder)
    {
        const auto file = folder.getChildFile ("clip.mp4");
        const auto run = TestSupport::runProcess ({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                                    "testsrc=duration=1:size=160x120:rate=25", "-pix_fmt", "yuv420p",
                                                    "-c:v", "mpeg4", file.getFullPathName() },
                                                  {}, 60000);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return file;
    }

    /** Each kind, opened over a main window holding the song of openSongOfEveryKind; `video` is
        the preview's file (makeVideo). */
    inline std::vector<Kind> every (const juce::File& video)
    {
        using View = MainComponent::WorkspaceView;
        const auto effectTitle = [] (const char* effect) { return effect + juce::String::fromUTF8 (" \u2014 Lead"); };
        return {
            { "the floating mixer", [] (MainComponent& m) { m.showWorkspaceWindow (View::mixer); },
              [] { return L10n::text ("Mixer", "ミキサー"); } },
            { "the floating effects page", [] (MainComponent& m) { m.showWorkspaceWindow (View::effects); },
              [] { return L10n::text ("Effects", "エフェクト"); } },
            { "the floating assistant page", [] (MainComponent& m) { m.showWorkspaceWindow (View::aiWorkspace); },
              [] { return L10n::text ("AI Assistant", "AIアシスタント"); } },
            { "the detached assistant panel", [] (MainComponent& m) { m.toggleAIPanelDetached(); },
              [] { return L10n::text ("AI Assistant", "AIアシスタント"); } },
            { "the detached editor panel", [] (MainComponent& m) { m.toggleLowerPanelDetached(); },
              [] { return L10n::text ("Editor Panel", "編集パネル"); } },
            { "the MIDI editor", [] (MainComponent& m) { m.showMidiEditorWindow (-1); },
              [] { return juce::String ("MIDI Editor"); } },
            { "the drum sequencer", [] (MainComponent& m) { m.showDrumSequencerWindow (2); },
              [] { return juce::String ("Drum Sequencer - Drums"); } },
            { "the falling-note view", [] (MainComponent& m) { m.showResponsivePianoRollWindow(); },
              [] { return juce::String ("Responsive Piano Roll"); } },
            { "the MIDI reference generator", [] (MainComponent& m) { m.showMidiReferenceGeneratorWindow(); },
              [] { return L10n::text ("MIDI Reference Generator", "MIDI参照ジェネレーター"); } },
            { "the video preview", [video] (MainComponent& m) { m.showVideoPreviewWindow (video.getFullPathName()); },
              [] { return juce::String ("Video Preview"); } },
            { "the EQ", [] (MainComponent& m) { m.getInspector()->showEQEditorForSelectedTrack(); },
              [effectTitle] { return effectTitle ("EQ"); } },
            { "the compressor", [] (MainComponent& m) { m.getInspector()->showCompEditorForSelectedTrack(); },
              [effectTitle] { return effectTitle ("PRO-COMP"); } },
            { "the reverb", [] (MainComponent& m) { m.getInspector()->showReverbEditorForSelectedTrack(); },
              [effectTitle] { return effectTitle ("REVERB"); } },
            { "the delay", [] (MainComponent& m) { m.getInspector()->showDelayEditorForSelectedTrack(); },
              [effectTitle] { return effectTitle ("DELAY"); } },
            { "a plug-in's editor", [] (MainComponent& m) { m.openPluginEditorForTrack (3, true, true); },
              [] { return juce::String ("Synth - Fixture Sine Synth"); }, true, true, true },
        };
    }
}
