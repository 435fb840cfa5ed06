#include "support/BenchSongs.h"
#include "export/AudioExporter.h"
#include "export/MidiExporter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <set>

// Our WAV export of a 16-track, 3-minute built-in-synthesiser song against fluidsynth's fast render
// of the same song as a Standard MIDI File with the small General MIDI sound font, in one run. Each
// reports its real-time factor: seconds of audio written per second of wall time. Argument 0 is an
// arrangement as songs are usually written; 1 the dense stress song of the engine benchmarks
// stretched to three minutes (three-note chords in eighths on fifteen tracks). Our export takes a
// second argument: the threads that render tracks (0: one per core, as users get it; 1 and 2 show
// one core and a two-core machine). fluidsynth renders on one thread, so the one-thread row is the
// like-for-like comparison; its rows also give the start-up of its process (a one-note file), which
// its figure includes. Our MIDI export puts every track of these songs on a channel of its own, so
// fluidsynth plays each part with its own program, as our export does.
namespace
{
    constexpr double kExportRate = 44100.0;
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

    MusicProject benchSong (int which)
    {
        if (which == 0)
            return BenchSongs::threeMinuteArrangement();

        auto song = BenchSongs::sixteenTracks (90);   // three minutes at 120 bpm
        song.loopEnabled = false;
        return song;
    }

    double secondsSince (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    // Whether each track of the file plays on a channel no other track uses, the drum channel aside.
    bool melodicTracksOnChannelsOfTheirOwn (const juce::File& midi)
    {
        juce::FileInputStream in (midi);
        juce::MidiFile file;
        if (! in.openedOk() || ! file.readFrom (in))
            return false;

        std::set<int> used;
        for (int t = 0; t < file.getNumTracks(); ++t)
        {
            std::set<int> channels;
            for (const auto* holder : *file.getTrack (t))
                if (holder->message.getChannel() > 0)
                    channels.insert (holder->message.getChannel());
            if (channels.size() > 1)
                return false;
            if (channels.size() == 1 && *channels.begin() != 10 && ! used.insert (*channels.begin()).second)
                return false;
        }
        return true;
    }

    // Renders a MIDI file to a WAV file with fluidsynth, as fast as it can; the wall time in
    // seconds, or a negative value when fluidsynth did not start.
    double fluidsynthRender (const juce::File& midi, const juce::File& out)
    {
        out.deleteFile();
        const auto start = std::chrono::steady_clock::now();
        juce::ChildProcess fluidsynth;
        if (! fluidsynth.start (juce::StringArray { "fluidsynth", "-ni", "-q", "-r", juce::String (kExportRate), "-F",
                                                    out.getFullPathName(), kSoundFont, midi.getFullPathName() }))
            return -1.0;
        fluidsynth.readAllProcessOutput();
        fluidsynth.waitForProcessToFinish (600000);
        return secondsSince (start);
    }

    // fluidsynth's start-up and shut-down: the mean wall time of three renders of a one-note file.
    double fluidsynthStartUpSeconds()
    {
        MusicClip clip;
        clip.lengthTick = 480;
        clip.notes.push_back (BenchSongs::makeNote (60, 0, 1, 100));
        MusicTrack track;
        track.clips.push_back (clip);
        MusicProject oneNote;
        oneNote.tabs.clear();
        oneNote.tracks = { track };

        const auto midi = benchFolder().getChildFile ("one-note.mid");
        const auto out = benchFolder().getChildFile ("one-note.wav");
        if (! MidiExporter::exportMidi (oneNote, midi, nullptr))
            return -1.0;
        double total = 0.0;
        for (int run = 0; run < 3; ++run)
        {
            const auto seconds = fluidsynthRender (midi, out);
            if (seconds < 0.0)
                return -1.0;
            total += seconds;
        }
        return total / 3.0;
    }

    void reportRealTimeFactor (benchmark::State& state, double audioSeconds, double wallSeconds)
    {
        state.counters["audio_seconds"] = audioSeconds;
        state.counters["realtime_factor"] = wallSeconds > 0.0 ? audioSeconds / wallSeconds : 0.0;
    }
}

static void BM_ExportWavSixteenTracksThreeMinutes (benchmark::State& state)
{
    const auto song = benchSong ((int) state.range (0));
    const auto out = benchFolder().getChildFile ("ours.wav");
    AudioExporter::Settings settings;
    settings.sampleRate = kExportRate;
    settings.renderThreads = (int) state.range (1);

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
    const auto song = benchSong ((int) state.range (0));
    const auto midi = benchFolder().getChildFile ("song.mid");
    const auto out = benchFolder().getChildFile ("fluidsynth.wav");
    juce::String error;
    if (! MidiExporter::exportMidi (song, midi, &error) || ! juce::File (kSoundFont).existsAsFile())
    {
        state.SkipWithError ("no MIDI file or no sound font");
        return;
    }
    if (! melodicTracksOnChannelsOfTheirOwn (midi))
    {
        state.SkipWithError ("the MIDI file puts two parts on one channel");
        return;
    }
    const auto startUp = fluidsynthStartUpSeconds();
    if (startUp < 0.0)
    {
        state.SkipWithError ("fluidsynth did not start");
        return;
    }

    double wall = 0.0;
    for (auto _ : state)
    {
        const auto elapsed = fluidsynthRender (midi, out);
        if (elapsed < 0.0)
        {
            state.SkipWithError ("fluidsynth did not start");
            return;
        }
        state.SetIterationTime (elapsed);
        wall += elapsed;
    }
    reportRealTimeFactor (state, secondsOfAudioIn (out), wall / (double) state.iterations());
    state.counters["startup_seconds"] = startUp;
}

BENCHMARK (BM_ExportWavSixteenTracksThreeMinutes)->Args ({ 0, 0 })->Args ({ 0, 1 })->Args ({ 0, 2 })->Args ({ 1, 0 })->Args ({ 1, 1 })->Args ({ 1, 2 })->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FluidsynthRenderSameSongAsMidi)->Arg (0)->Arg (1)->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);
