#pragma once

#include "app/foundation/L10n.h"
#include "audio/PluginTestSupport.h"
#include "main/MainComponent.h"
#include "mixing/InspectorComponent.h"
#include "model/ProjectManager.h"

#include "support/SongBuilders.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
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
    };

    /** Opens in `main` a song saved in `folder` that every kind of window can show: a melody, a
        bass, drums and a track playing the test synth, "Lead" selected. */
    inline void openSongOfEveryKind (MainComponent& main, const juce::File& folder)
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
        const auto file = folder.getChildFile ("songs/kinds.tesk");
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (ProjectManager::atomicWriteTextFile (file, song.toJson()));
        ASSERT_TRUE (main.openProjectFile (file));
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&main] { return ! main.isRebuildInProgress(); }, 20000));
        main.setSelectedTrackIndex (0);
    }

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
              [] { return juce::String ("Synth - Fixture Sine Synth"); }, true, true },
        };
    }
}
