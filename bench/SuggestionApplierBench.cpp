#include "ai/AISuggestionEngine.h"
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

// A reply of a few hundred bytes that places one phrase up to 4,096 times (the most placements a
// reply may carry), applied to the default song. Goal: close to linear in the placements, under
// 200 ms for 4,096 in a Release build.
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
        SuggestionApplier applier ({}, true);
        benchmark::DoNotOptimize (applier.apply (song, suggestions));
    }
    state.counters["actions"] = (double) suggestions.size();
}

BENCHMARK (BM_ApplyRepeatedPhrase)->RangeMultiplier (4)->Range (64, 4096)->Unit (benchmark::kMillisecond);
