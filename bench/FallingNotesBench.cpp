// One 1000 x 750 frame of the falling-note view over the 100,000-note song (16 tracks of 6,250
// notes), following the playhead in the middle of the song, with the real main component and no
// audio device. Goal: at most 8 ms per frame, with one clip in focus and with the whole song.
#include "BenchMainComponent.h"
#include "support/BenchSongs.h"
#include "support/TestSupport.h"
#include "audio/FakeAudioDevice.h"
#include "editors/ResponsivePianoRollComponent.h"
#include "main/MainComponent.h"

#include <benchmark/benchmark.h>

namespace
{
    std::unique_ptr<MainComponent> fallingNotesMain()
    {
        auto main = BenchMainComponent::withSong (BenchSongs::largeSong (100000));
        main->getTransport().seek (main->getProject().getSongEndTick() / 2);
        return main;
    }

    void paintFrames (benchmark::State& state, bool wholeSong)
    {
        auto main = fallingNotesMain();
        main->setSelectedTrackIndex (wholeSong ? -1 : 0);
        if (! wholeSong)
            main->setSelectedClipIndex (12);
        ResponsivePianoRollComponent view (*main);
        view.setSize (1000, 750);
        view.refresh();

        juce::Image image (juce::Image::ARGB, 1000, 750, true);
        for (auto _ : state)
        {
            juce::Graphics g (image);
            view.paintEntireComponent (g, true);
        }
        state.counters["cachedNotes"] = (double) view.getNoteCache().size();
    }
}

static void BM_FallingNotesFrameOneClip (benchmark::State& state)   { paintFrames (state, false); }
static void BM_FallingNotesFrameWholeSong (benchmark::State& state) { paintFrames (state, true); }

BENCHMARK (BM_FallingNotesFrameOneClip)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FallingNotesFrameWholeSong)->Unit (benchmark::kMillisecond);
