// Saving and loading a large song beside the framework's raw JSON steps on the same text.
// The goal: toJson and fromJson each within 1.5 times the raw JSON::toString / JSON::parse.
#include "model/MusicProject.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr int kTracks = 16;
    constexpr int kNotes = 100000;
    constexpr int kClipsPerTrack = 25;

    // 16 tracks of 25 clips, 100,000 notes in all, with the ids and values a real song has.
    const MusicProject& largeSong()
    {
        static const MusicProject song = []
        {
            MusicProject project;
            project.tracks.clear();
            project.tabs.clear();
            juce::Random random (42);
            const int notesPerClip = kNotes / (kTracks * kClipsPerTrack);
            for (int t = 0; t < kTracks; ++t)
            {
                MusicTrack track;
                track.id = juce::Uuid().toString();
                track.name = "Track " + juce::String (t + 1);
                for (int c = 0; c < kClipsPerTrack; ++c)
                {
                    MusicClip clip;
                    clip.id = juce::Uuid().toString();
                    clip.name = "Clip";
                    clip.startTick = c * 3840;
                    clip.lengthTick = 3840;
                    for (int n = 0; n < notesPerClip; ++n)
                        clip.notes.push_back ({ juce::Uuid().toString(), 36 + random.nextInt (60), n * 15,
                                                60 + random.nextInt (400), 40 + random.nextInt (87) });
                    track.clips.push_back (std::move (clip));
                }
                project.tracks.push_back (std::move (track));
            }
            project.ensureTabsExist();
            return project;
        }();
        return song;
    }

    const juce::String& largeSongText()
    {
        static const juce::String text = largeSong().toJson();
        return text;
    }

    void songToJson (benchmark::State& state)
    {
        const auto& song = largeSong();
        for (auto _ : state)
            benchmark::DoNotOptimize (song.toJson());
        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) largeSongText().getNumBytesAsUTF8());
    }

    void rawJsonToString (benchmark::State& state)
    {
        const auto tree = juce::JSON::parse (largeSongText());
        for (auto _ : state)
            benchmark::DoNotOptimize (juce::JSON::toString (tree, true, 15));
        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) largeSongText().getNumBytesAsUTF8());
    }

    void songFromJson (benchmark::State& state)
    {
        const auto& text = largeSongText();
        MusicProject project;
        for (auto _ : state)
            benchmark::DoNotOptimize (project.fromJson (text));
        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
    }

    void rawJsonParse (benchmark::State& state)
    {
        const auto& text = largeSongText();
        for (auto _ : state)
            benchmark::DoNotOptimize (juce::JSON::parse (text));
        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
    }
}

BENCHMARK (songToJson)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (rawJsonToString)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (songFromJson)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (rawJsonParse)->Unit (benchmark::kMillisecond)->MinTime (2.0);
