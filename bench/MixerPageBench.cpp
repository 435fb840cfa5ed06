// One meter tick plus one paint of a 1400 x 600 mixer page with 32 tracks (two inserts each), with
// the real main component and a fake audio device: three such pages may tick at once, 24 times a
// second. Goal: at most 4 ms per tick and paint.
#include "BenchMainComponent.h"
#include "main/MainComponent.h"
#include "mixing/MixerWorkspaceComponent.h"
#include "support/BenchSongs.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

static void BM_MixerTickAndPaint (benchmark::State& state)
{
    MainComponent main (BenchMainComponent::options());
    auto song = BenchSongs::largeSong (3200);
    while (song.tracks.size() < 32)
        song.tracks.push_back (song.tracks.front());
    song.tracks.resize (32);
    for (auto& track : song.tracks)
    {
        track.id = juce::Uuid().toString();
        track.fxChain.push_back ({ "bench-eq", "Bench EQ", false, {} });
        track.fxChain.push_back ({ "bench-verb", "Bench Reverb", false, {} });
    }
    song.tabs.clear();
    main.getProject() = std::move (song);
    main.projectChanged();
    TestSupport::pumpMessagesUntil ([&main] { return ! main.isRebuildInProgress(); }, 60000);

    MixerWorkspaceComponent mixer (main);
    mixer.setSize (1400, 600);
    juce::Image image (juce::Image::ARGB, 1400, 600, true);
    for (auto _ : state)
    {
        mixer.timerCallback();
        juce::Graphics g (image);
        mixer.paintEntireComponent (g, true);
    }
}

BENCHMARK (BM_MixerTickAndPaint)->Unit (benchmark::kMillisecond)->MinTime (2.0);
