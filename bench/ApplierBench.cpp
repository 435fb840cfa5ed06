// The suggestion applier at its per-reply worst case: a reply of a few hundred bytes that places
// one phrase 4,096 times (the most placements a reply may carry), applied to the default song.
// Goal: close to linear in the placements, under 200 ms for 4,096 in a Release build.
#include "ai/AISuggestionEngine.h"
#include "ai/apply/SuggestionApplier.h"

#include <benchmark/benchmark.h>

namespace
{
    std::vector<AISuggestion> repeatedPhrase (int copies)
    {
        const juce::String reply = "META bpm=90 ts=4/4 ppq=480\n"
                                   "TR 1 role=bass name=Bass inst=gm:38 ch=2\n"
                                   "PH a LEN 480\nN t0 p45 l240 v100\nN t240 p52 l240 v90\nEND\n"
                                   "REP a x" + juce::String (copies) + "\n";
        return AISuggestionEngine::parseAssistantContent (reply, AISuggestionEngine::SuggestionFormat::compactPitch, 480);
    }
}

static void BM_ApplyRepeatedPhrase (benchmark::State& state)
{
    const auto suggestions = repeatedPhrase ((int) state.range (0));
    const MusicProject defaultSong;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto song = defaultSong;
        state.ResumeTiming();
        SuggestionApplier applier;
        benchmark::DoNotOptimize (applier.apply (song, suggestions));
    }
    state.counters["actions"] = (double) suggestions.size();
}

BENCHMARK (BM_ApplyRepeatedPhrase)->RangeMultiplier (4)->Range (64, 4096)->Unit (benchmark::kMillisecond);
