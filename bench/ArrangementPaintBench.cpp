// One paint of the arrangement's lanes with the 100,000-note song (16 tracks of 25 clips) into a
// 1600 x 900 image, with the real main component and no audio device: at the start zoom (0.03
// pixels per tick, rows of 68), and with the whole song in view (0.005 pixels per tick, rows of
// 56), each with the main component's one selected clip or with every clip selected.
// Goals: at most 16 ms per paint at the start zoom, at most 50 ms with the whole song in view.
#include "BenchMainComponent.h"
#include "support/BenchSongs.h"
#include "support/TestSupport.h"
#include "audio/FakeAudioDevice.h"
#include "editors/TimelineComponent.h"
#include "editors/TimelineGeometry.h"
#include "main/MainComponent.h"

#include <benchmark/benchmark.h>

static void BM_PaintArrangementLargeSong (benchmark::State& state)
{
    const bool wholeSong = state.range (0) != 0, everyClipSelected = state.range (1) != 0;

    const auto owned = BenchMainComponent::withSong (BenchSongs::largeSong (100000));
    auto& main = *owned;

    TimelineGeometry::resetZoom();
    if (wholeSong)
    {
        g_timelinePixelsPerTick = TimelineGeometry::kMinPixelsPerTick;
        g_timelineTrackHeight = TimelineGeometry::kMinTrackHeight;
    }

    auto& lanes = main.getTimeline()->getArrangement();
    lanes.setSize (1600, 900);
    if (everyClipSelected)
    {
        std::vector<std::pair<int, int>> all;
        const auto& tracks = main.getProject().tracks;
        for (int t = 0; t < (int) tracks.size(); ++t)
            for (int c = 0; c < (int) tracks[(size_t) t].clips.size(); ++c)
                all.emplace_back (t, c);
        lanes.setSelectedClips (std::move (all));
    }

    juce::Image image (juce::Image::ARGB, 1600, 900, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        lanes.paintEntireComponent (g, true);
    }
    TimelineGeometry::resetZoom();
}

BENCHMARK (BM_PaintArrangementLargeSong)
    ->ArgNames ({ "wholeSong", "everyClipSelected" })
    ->Args ({ 0, 0 })->Args ({ 0, 1 })->Args ({ 1, 0 })->Args ({ 1, 1 })
    ->Unit (benchmark::kMillisecond)->MinTime (2.0);
