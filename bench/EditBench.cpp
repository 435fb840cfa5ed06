// One edit of a large song, end to end: first the engine's part (an undo snapshot, the song
// published to the audio thread, the engine and the sequencer, and the strips brought up to date),
// then the whole change fan-out of the real main component (backups, crash copy, the engine's part
// and the views), without an audio device. Then the gestures that are no edit or wait for their
// release: a scrub step of the ruler, a step of the master-volume slider's drag, a notch of its
// wheel, a note played while recording.
// The same edit in a song of 100 tracks of 10 clips of 100 notes, where what an edit costs by the
// number of tracks shows, and its undo and redo there. A switch of the tab shown.
// Goals: the engine's part at most 50 ms with 100,000 notes and 5 ms with 5,000; the whole fan-out
// at most 16 ms with 100,000 notes and 2 ms with 5,000, in 16 tracks and in 100; an undo or redo in
// 100 tracks at most 16 ms; a tab switch at most 2 ms with 100,000 notes; a scrub step, a slider
// step and a wheel notch (in runs of eight, the run's one fan-out not counted) at most 2 ms, a
// recorded note at most 4 ms, with 100,000 notes.
#include "BenchMainComponent.h"
#include "support/BenchSongs.h"
#include "support/TestSupport.h"
#include "audio/AudioEngine.h"
#include "audio/FakeAudioDevice.h"
#include "audio/MidiSequencer.h"
#include "audio/TransportState.h"
#include "editors/RulerComponent.h"
#include "editors/TimelineComponent.h"
#include "main/MainCommands.h"
#include "main/MainComponent.h"
#include "mixing/ToolbarComponent.h"
#include "model/ClipOverlapRule.h"
#include "model/ProjectUndoManager.h"

#include <benchmark/benchmark.h>

static void BM_EditLargeSongEndToEnd (benchmark::State& state)
{
    auto song = BenchSongs::largeSong ((int) state.range (0));

    AudioEngine engine (std::make_unique<FakeAudioDeviceType>());
    TransportState transport;
    MidiSequencer sequencer;
    engine.connect ({ transport, sequencer });
    engine.rebuildTrackProcessors (song);

    int edits = 0;
    for (auto _ : state)
    {
        song.pushUndoSnapshot ("Move note");
        song.tracks[3].clips[5].notes[7].startTick = 15 * (edits++ % 64);
        engine.refreshAudioClipCache (song);
        engine.updateProjectSnapshot (song);
        engine.syncTrackStates (song);
    }
    engine.disconnect();
}

BENCHMARK (BM_EditLargeSongEndToEnd)->Arg (5000)->Arg (100000)->Unit (benchmark::kMillisecond)->MinTime (2.0);

namespace
{
    std::unique_ptr<MainComponent> mainWithLargeSong (int notes)
    {
        return BenchMainComponent::withSong (BenchSongs::largeSong (notes));
    }

    /** What the workers have posted back so far (the song's text for the backups and the crash
        copy), delivered outside the timed part. The user does not wait for the workers: neither
        does the next iteration. */
    void deliverPosted (benchmark::State& state)
    {
        state.PauseTiming();
        TestSupport::deliverPostedCalls();
        state.ResumeTiming();
    }

    /** A mouse event of the desktop's main pointer on `component`, the button held since `down`. */
    juce::MouseEvent pointerEvent (juce::Component& component, juce::Point<int> position, juce::Point<int> down)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), juce::ModifierKeys::leftButtonModifier,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &component, &component, now, down.toFloat(), now, 1, position != down };
    }
}

static void BM_ProjectChangedLargeSong (benchmark::State& state)
{
    auto main = mainWithLargeSong ((int) state.range (0));
    auto& song = main->getProject();
    int edits = 0;
    for (auto _ : state)
    {
        song.pushUndoSnapshot ("Move note");
        song.tracks[3].clips[5].notes[7].startTick = 15 * (edits++ % 64);
        main->projectChanged();
        deliverPosted (state);
    }
}

BENCHMARK (BM_ProjectChangedLargeSong)->Arg (5000)->Arg (100000)->Unit (benchmark::kMillisecond)->MinTime (2.0);

namespace
{
    /** 100 tracks of 10 clips of 100 notes: 100,000 notes. */
    std::unique_ptr<MainComponent> mainWithHundredTracks()
    {
        return BenchMainComponent::withSong (BenchSongs::largeSong (100000, 100, 10));
    }
}

static void BM_EditHundredTracks (benchmark::State& state)
{
    auto main = mainWithHundredTracks();
    int edits = 0;
    for (auto _ : state)
    {
        main->edit ("Move note", [&edits] (MusicProject& song)
        {
            song.tracks[37].clips[5].notes[7].startTick = 15 * (edits++ % 64);
        });
        deliverPosted (state);
    }
}

BENCHMARK (BM_EditHundredTracks)->Unit (benchmark::kMillisecond)->MinTime (2.0);

static void BM_UndoRedoHundredTracks (benchmark::State& state)
{
    auto main = mainWithHundredTracks();
    main->edit ("Move note", [] (MusicProject& song) { song.tracks[37].clips[5].notes[7].startTick += 15; });
    TestSupport::pumpMessagesUntil ([&main] { return main->isSongTextPublished(); }, 60000);
    bool undo = true;
    for (auto _ : state)
    {
        MainCommands::perform (*main, undo ? MainCommands::undo : MainCommands::redo);
        undo = ! undo;
        deliverPosted (state);
    }
}

BENCHMARK (BM_UndoRedoHundredTracks)->Unit (benchmark::kMillisecond)->MinTime (2.0);

static void BM_TabSwitchLargeSong (benchmark::State& state)
{
    auto song = BenchSongs::largeSong (100000);
    song.tabs = { { "first", "First", { 0, 1, 2, 3, 4, 5, 6, 7 } }, { "second", "Second", { 8, 9, 10, 11, 12, 13, 14, 15 } } };
    auto main = BenchMainComponent::withSong (std::move (song));
    int shown = 0;
    for (auto _ : state)
    {
        main->switchToTab (shown = 1 - shown);
        deliverPosted (state);
    }
}

BENCHMARK (BM_TabSwitchLargeSong)->Unit (benchmark::kMillisecond)->MinTime (2.0);

static void BM_RulerScrubStepLargeSong (benchmark::State& state)
{
    auto main = mainWithLargeSong (100000);
    auto& ruler = main->getTimeline()->getRuler();
    ruler.setBounds (0, 0, 1400, 22);
    const juce::Point<int> down { 400, 11 };
    ruler.mouseDown (pointerEvent (ruler, down, down));
    int step = 0;
    for (auto _ : state)
        ruler.mouseDrag (pointerEvent (ruler, { 400 + 10 * (step++ % 64), 11 }, down));
    ruler.mouseUp (pointerEvent (ruler, down, down));
}

BENCHMARK (BM_RulerScrubStepLargeSong)->Unit (benchmark::kMillisecond)->MinTime (1.0);

static void BM_MasterSliderStepLargeSong (benchmark::State& state)
{
    auto main = mainWithLargeSong (100000);
    auto& slider = main->getToolbar()->masterVolumeSlider;
    slider.setBounds (0, 0, 200, 20);
    const juce::Point<int> down { 50, 10 };
    slider.mouseDown (pointerEvent (slider, down, down));
    int step = 0;
    for (auto _ : state)
        slider.mouseDrag (pointerEvent (slider, { 50 + (step++ % 100), 10 }, down));
    slider.mouseUp (pointerEvent (slider, down, down));
}

BENCHMARK (BM_MasterSliderStepLargeSong)->Unit (benchmark::kMillisecond)->MinTime (1.0);

static void BM_MasterWheelNotchLargeSong (benchmark::State& state)
{
    auto main = mainWithLargeSong (100000);
    auto& slider = main->getToolbar()->masterVolumeSlider;
    slider.setBounds (0, 0, 200, 20);
    constexpr int kNotchesPerRun = 8;
    int notch = 0;
    for (auto _ : state)
    {
        // Each notch its own event time: the slider ignores a repeated one.
        const auto time = juce::Time (juce::Time::currentTimeMillis() + notch);
        const juce::MouseEvent event { juce::Desktop::getInstance().getMainMouseSource(), { 50.0f, 10.0f }, {},
                                       juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                       juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                       juce::MouseInputSource::defaultTiltY, &slider, &slider, time, { 50.0f, 10.0f }, time, 0, false };
        juce::MouseWheelDetails wheel { 0.0f, (notch / kNotchesPerRun) % 2 == 0 ? -0.1f : 0.1f, false, false, false };
        slider.mouseWheelMove (event, wheel);

        // A run ends as the main timer ends it after a pause: the step closes and fans out once.
        if (++notch % kNotchesPerRun == 0)
        {
            state.PauseTiming();
            main->getProject().getUndoManager()->endInPlaceStep();
            main->projectChanged();
            state.ResumeTiming();
            deliverPosted (state);
        }
    }
}

BENCHMARK (BM_MasterWheelNotchLargeSong)->Unit (benchmark::kMillisecond)->MinTime (1.0);

static void BM_RecordedNoteLargeSong (benchmark::State& state)
{
    auto main = mainWithLargeSong (100000);
    main->setSelectedTrackIndex (0);
    main->setRecordingEnabled (true);
    auto& midi = main->getMidiEngine();
    int played = 0;
    for (auto _ : state)
    {
        // As from a keyboard: the input thread's calls are posted, then the message thread runs them.
        const auto pitch = 48 + played++ % 24;
        midi.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, pitch, (juce::uint8) 100));
        midi.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOff (1, pitch));
        bool delivered = false;
        juce::MessageManager::callAsync ([&delivered] { delivered = true; });
        while (! delivered)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }
    main->setRecordingEnabled (false);
}

BENCHMARK (BM_RecordedNoteLargeSong)->Unit (benchmark::kMillisecond)->MinTime (1.0);

// The rule that keeps the clips of a track apart, checked as every edit ends: the tracks the edit
// changed are found against the copies its undo step holds (counter "findChangedMs": only the
// tracks the song's list noted as written are compared), then only those are checked (counter
// "ruleMs"), and the notes are cleared as the edit road does. A note moved in a song of 16
// tracks, at 100,000 and 3,900,000 notes. Goal: both cost the edited track, not the song: at most
// 1 ms with 100,000 notes and 16 ms with 3,900,000 (one track of 240,000 notes), no copy of the song.
static void BM_ClipRuleOfANoteEdit (benchmark::State& state)
{
    auto song = BenchSongs::largeSong ((int) state.range (0));
    auto& history = *song.getUndoManager();
    song.tracks.forgetWrites();   // as the end of the edit before this one did
    int edits = 0;
    double findMs = 0.0, ruleMs = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        song.pushUndoSnapshot ("Move note");
        song.tracks[3].clips[5].notes[7].startTick = 15 * (edits++ % 64);
        state.ResumeTiming();
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto changed = history.tracksChangedByCurrentStep();
        const auto found = juce::Time::getMillisecondCounterHiRes();
        benchmark::DoNotOptimize (ClipOverlapRule::runsClipsTogether (song, *changed));
        findMs += found - started;
        ruleMs += juce::Time::getMillisecondCounterHiRes() - found;
        song.tracks.forgetWrites();
    }
    state.counters["findChangedMs"] = findMs / (double) state.iterations();
    state.counters["ruleMs"] = ruleMs / (double) state.iterations();
}

BENCHMARK (BM_ClipRuleOfANoteEdit)->Arg (100000)->Arg (3900000)->Unit (benchmark::kMillisecond)->MinTime (2.0);
