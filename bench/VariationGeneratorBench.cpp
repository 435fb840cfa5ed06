// One press of "Generate 4 Variations" on a 20,000-note reference; it runs on the message thread.
// Goal: at most 300 ms. Argument: the reference's length in bars at 120 bpm (8 bars is 16 s and is
// played twice to reach 30 s; 90 bars is three minutes, played once).
#include "editors/VariationGenerator.h"

#include <benchmark/benchmark.h>

namespace
{
    /** Eight tracks of every role sharing `notes` notes evenly over `bars` bars, and one empty pad
        track that gets a synthesised part. */
    MusicProject referenceSong (int notes, int bars)
    {
        MusicProject song;
        song.tracks.clear();
        song.tabs.clear();
        const char* roles[] = { "melody", "bass", "chords", "drums", "pad", "melody", "bass", "drums" };
        const auto length = (juce::int64) bars * 1920;
        const int perTrack = notes / (int) std::size (roles);
        juce::Random random (5);
        for (const auto* role : roles)
        {
            MusicTrack track;
            track.id = juce::Uuid().toString();
            track.role = role;
            MusicClip clip;
            clip.id = juce::Uuid().toString();
            clip.lengthTick = (int) length;
            for (int n = 0; n < perTrack; ++n)
                clip.notes.push_back ({ juce::Uuid().toString(), 36 + random.nextInt (60), (int) (n * length / perTrack),
                                        60 + random.nextInt (600), 40 + random.nextInt (87) });
            track.clips.push_back (std::move (clip));
            song.tracks.push_back (std::move (track));
        }
        MusicTrack empty;
        empty.role = "pad";
        song.tracks.push_back (empty);
        song.ensureTabsExist();
        return song;
    }
}

static void BM_GenerateFourVariations (benchmark::State& state)
{
    const auto reference = referenceSong (20000, (int) state.range (0));
    std::vector<GeneratedVariationCandidate> candidates;
    int counter = 0;
    juce::String status;
    size_t generatedNotes = 0;
    for (auto _ : state)
    {
        if (! VariationGenerator::generateCandidates (reference, false, counter, candidates, status) || candidates.size() != 4)
            state.SkipWithError ("four candidates were not made");
        generatedNotes = 0;
        for (const auto& candidate : candidates)
            for (const auto& track : candidate.project.tracks)
                generatedNotes += track.clips.front().notes.size();
    }
    state.counters["generatedNotes"] = (double) generatedNotes;
}

BENCHMARK (BM_GenerateFourVariations)->Arg (8)->Arg (90)->Unit (benchmark::kMillisecond);
