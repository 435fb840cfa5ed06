// Saving and loading a large song beside the framework's raw JSON steps on the same text.
// The goal: toJson and fromJson each within 1.5 times the raw JSON::toString / JSON::parse.
#include "support/BenchSongs.h"
#include "model/MusicProject.h"

#include <benchmark/benchmark.h>

namespace
{
    // 16 tracks of 25 clips, 100,000 notes in all.
    const MusicProject& largeSong()
    {
        // Built on the first call and kept, since the library may call a benchmark function
        // several times while it settles the iteration count.
        static const MusicProject song = BenchSongs::largeSong (100000);
        return song;
    }

    const juce::String& largeSongText()
    {
        // Also made once, so the raw steps work on exactly the text that toJson writes.
        static const juce::String text = largeSong().toJson();
        return text;
    }

    void songToJson (benchmark::State& state)
    {
        const auto& song = largeSong();
        for (auto _ : state)
            benchmark::DoNotOptimize (song.toJson());
        // Asked for after the loop, so a first call that still has to build the text stays out of
        // the timing.
        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) largeSongText().getNumBytesAsUTF8());
    }

    void rawJsonToString (benchmark::State& state)
    {
        // Parsed ahead of the loop, so that only writing the tree is timed.
        const auto tree = juce::JSON::parse (largeSongText());
        for (auto _ : state)
            benchmark::DoNotOptimize (juce::JSON::toString (tree, true, 15));
        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) largeSongText().getNumBytesAsUTF8());
    }

    void songFromJson (benchmark::State& state)
    {
        const auto& text = largeSongText();
        // One project takes every load, so from the second iteration on fromJson runs on an object
        // already loaded once.
        MusicProject project;
        for (auto _ : state)
            benchmark::DoNotOptimize (project.fromJson (text));
        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
    }

    void rawJsonParse (benchmark::State& state)
    {
        const auto& text = largeSongText();
        // The parsed tree is a temporary, so each iteration also pays for freeing it.
        for (auto _ : state)
            benchmark::DoNotOptimize (juce::JSON::parse (text));
        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
    }
}

BENCHMARK (songToJson)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (rawJsonToString)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (songFromJson)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (rawJsonParse)->Unit (benchmark::kMillisecond)->MinTime (2.0);
