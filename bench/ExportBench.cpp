#include "BenchSongs.h"
#include "export/AudioExporter.h"
#include "export/MidiExporter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <chrono>

// Our WAV export of a 16-track, 3-minute built-in-synthesiser song against fluidsynth's fast render
// of the same song as a Standard MIDI File with the small General MIDI sound font, in one run. Each
// reports its real-time factor: seconds of audio written per second of wall time.
namespace
{
    constexpr int kBars = 90;   // three minutes at 120 bpm
    constexpr double kRate = 44100.0;
    const char* const kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

    juce::File benchFolder()
    {
        static const auto folder = []
        {
            auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brindlestave-export-bench");
            f.createDirectory();
            return f;
        }();
        return folder;
    }

    double secondsOfAudioIn (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        return reader != nullptr && reader->sampleRate > 0.0 ? (double) reader->lengthInSamples / reader->sampleRate : 0.0;
    }

    double secondsSince (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    void reportRealTimeFactor (benchmark::State& state, double audioSeconds, double wallSeconds)
    {
        state.counters["audio_seconds"] = audioSeconds;
        state.counters["realtime_factor"] = wallSeconds > 0.0 ? audioSeconds / wallSeconds : 0.0;
    }
}

static void BM_ExportWavSixteenTracksThreeMinutes (benchmark::State& state)
{
    auto song = BenchSongs::sixteenTracks (kBars);
    song.loopEnabled = false;
    const auto out = benchFolder().getChildFile ("ours.wav");
    AudioExporter::Settings settings;
    settings.sampleRate = kRate;

    double wall = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        juce::String error;
        if (! AudioExporter::exportAudio (song, out, settings, nullptr, {}, &error))
            state.SkipWithError (error.toRawUTF8());
        const auto elapsed = secondsSince (start);
        state.SetIterationTime (elapsed);
        wall += elapsed;
    }
    reportRealTimeFactor (state, secondsOfAudioIn (out), wall / (double) state.iterations());
}

static void BM_FluidsynthRenderSameSongAsMidi (benchmark::State& state)
{
    auto song = BenchSongs::sixteenTracks (kBars);
    song.loopEnabled = false;
    const auto midi = benchFolder().getChildFile ("song.mid");
    const auto out = benchFolder().getChildFile ("fluidsynth.wav");
    juce::String error;
    if (! MidiExporter::exportMidi (song, midi, &error) || ! juce::File (kSoundFont).existsAsFile())
    {
        state.SkipWithError ("no MIDI file or no sound font");
        return;
    }

    double wall = 0.0;
    for (auto _ : state)
    {
        out.deleteFile();
        const auto start = std::chrono::steady_clock::now();
        juce::ChildProcess fluidsynth;
        if (! fluidsynth.start (juce::StringArray { "fluidsynth", "-ni", "-q", "-r", juce::String (kRate), "-F",
                                                    out.getFullPathName(), kSoundFont, midi.getFullPathName() }))
        {
            state.SkipWithError ("fluidsynth did not start");
            return;
        }
        fluidsynth.readAllProcessOutput();
        fluidsynth.waitForProcessToFinish (600000);
        const auto elapsed = secondsSince (start);
        state.SetIterationTime (elapsed);
        wall += elapsed;
    }
    reportRealTimeFactor (state, secondsOfAudioIn (out), wall / (double) state.iterations());
}

BENCHMARK (BM_ExportWavSixteenTracksThreeMinutes)->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FluidsynthRenderSameSongAsMidi)->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);
