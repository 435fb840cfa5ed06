// The note grid over the 100,000-note song (16 tracks of 6,250 notes), with the real main component
// and no audio device, the first track selected and all of its notes selected:
// - one paint of a 1200 x 600 grid with ghost notes on (goal: at most 16 ms), also over a song of
//   3,900,000 notes, whose paint walks millions of notes beside the view (no goal: for comparison);
// - one rubber-band drag step over the whole song, selecting all of the track's notes (at most 5 ms);
// - deleting them, the grid's own work without the undo step and the change fan-out (at most 50 ms);
// - one paint of the whole 1400 x 700 piano roll (ruler, keyboard, grid, velocity lane) over the
//   96,000-note song, whose selected track holds 6,000 notes (at most 20 ms).
#include "BenchMainComponent.h"
#include "support/BenchSongs.h"
#include "support/TestSupport.h"
#include "audio/FakeAudioDevice.h"
#include "editors/NoteGridComponent.h"
#include "editors/PianoRollComponent.h"
#include "main/MainComponent.h"

#include <benchmark/benchmark.h>

namespace
{
    std::unique_ptr<MainComponent> benchMain (int notes = 100000)
    {
        auto main = BenchMainComponent::withSong (BenchSongs::largeSong (notes));
        main->setSelectedTrackIndex (0);
        g_pianoNoteHeight = 14;
        return main;
    }

    juce::MouseEvent eventAt (NoteGridComponent& grid, juce::Point<int> position, juce::Point<int> pressedAt)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(),
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
                                 0.0f, 0.0f, 0.0f, 0.0f, &grid, &grid, now, pressedAt.toFloat(), now, 1, position != pressedAt);
    }
}

static void BM_PaintNoteGrid (benchmark::State& state)
{
    auto main = benchMain ((int) state.range (0));
    NoteGridComponent grid (*main);
    grid.setSize (1200, 600);
    grid.scrollY = grid.getSuggestedScrollYForAllTracks (600);
    grid.selectAllNotes();

    juce::Image image (juce::Image::ARGB, 1200, 600, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        grid.paintEntireComponent (g, true);
    }
    state.counters["selected"] = (double) grid.getSelection().size();
}

static void BM_RubberBandSelectsTrack (benchmark::State& state)
{
    auto main = benchMain();
    NoteGridComponent grid (*main);
    grid.setSize (1200, 600);
    grid.pixelsPerTick = 1200.0f / (25 * 3840);
    const juce::Point<int> press { 0, 0 }, corner { 1200, 128 * 14 };
    grid.mouseDown (eventAt (grid, press, press));
    for (auto _ : state)
        grid.mouseDrag (eventAt (grid, corner, press));
    state.counters["selected"] = (double) grid.getSelection().size();
}

static void BM_EraseSelectedTrackNotes (benchmark::State& state)
{
    auto main = benchMain();
    NoteGridComponent grid (*main);
    auto& track = main->getProject().tracks[0];
    const auto clips = track.clips;
    for (auto _ : state)
    {
        state.PauseTiming();
        track.clips = clips;
        grid.selectAllNotes();
        state.ResumeTiming();
        grid.eraseSelectedNotes();
    }
}

static void BM_PaintPianoRoll (benchmark::State& state)
{
    auto main = benchMain (96000);
    PianoRollComponent roll (*main);
    roll.setSize (1400, 700);
    roll.refresh();
    roll.getNoteGrid().selectAllNotes();

    juce::Image image (juce::Image::ARGB, 1400, 700, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        roll.paintEntireComponent (g, true);
    }
    state.counters["trackNotes"] = (double) roll.getNoteGrid().getSelection().size();
}

BENCHMARK (BM_PaintNoteGrid)->Arg (100000)->Arg (3900000)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_RubberBandSelectsTrack)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (BM_EraseSelectedTrackNotes)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (BM_PaintPianoRoll)->Unit (benchmark::kMillisecond)->MinTime (2.0);
