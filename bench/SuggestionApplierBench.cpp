#include "ai/apply/SuggestionApplier.h"

#include <benchmark/benchmark.h>

/** The assistant adds many tracks of one name in one reply: each new track takes the next free
    "<name> N", so every addition looks at every name already there. Argument: tracks added. */
static void BM_AddTracksOfOneName (benchmark::State& state)
{
    const auto count = (size_t) state.range (0);
    auto details = juce::JSON::parse (R"({"name": "Piano"})");
    const std::vector<AISuggestion> actions (count, AISuggestion { "ADD_TRACK", details, {}, {} });

    for (auto _ : state)
    {
        MusicProject song;
        song.tracks.clear();
        song.tabs.clear();
        SuggestionApplier applier ({}, false);
        applier.apply (song, actions);
        if (song.tracks.size() != count || song.tracks.back().name != "Piano " + juce::String ((int) count))
            state.SkipWithError ("the tracks were not added under their numbered names");
    }
    state.counters["tracks"] = (double) count;
}

BENCHMARK (BM_AddTracksOfOneName)->Arg (250)->Arg (500)->Arg (1000)->Unit (benchmark::kMillisecond);
