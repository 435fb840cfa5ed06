#include "main/MidiFileImport.h"
#include "support/TestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

namespace
{
    /** A one-track file: `count` note-ons of one pitch, all held, then as many note-offs, under a
        tempo map of `tempoChanges` events. Pairing overlapping notes and timing every event through a
        long tempo map are where a reader can grow with the square of the file. */
    juce::File overlappingNotesFile (int count, int tempoChanges)
    {
        juce::MidiMessageSequence events;
        for (int i = 0; i < tempoChanges; ++i)
            events.addEvent (juce::MidiMessage::tempoMetaEvent (400000 + (i % 7) * 10000), (double) i * 2);
        for (int i = 0; i < count; ++i)
            events.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), (double) i);
        for (int i = 0; i < count; ++i)
            events.addEvent (juce::MidiMessage::noteOff (1, 60), (double) (count + i));

        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (480);
        midi.addTrack (events);
        const auto file = TestSupport::freshFolder ("midi-import-bench-" + juce::String (count) + "-" + juce::String (tempoChanges))
                              .getChildFile ("overlapping.mid");
        juce::FileOutputStream out (file);
        midi.writeTo (out, 1);
        return file;
    }
}

/** Imports a file of held, overlapping notes of one pitch under a long tempo map. */
static void BM_MidiImportOverlappingNotes (benchmark::State& state)
{
    const auto file = overlappingNotesFile ((int) state.range (0), (int) state.range (1));
    for (auto _ : state)
    {
        MusicProject song;
        juce::String summary, error;
        if (! importMidiAsProject (file, song, summary, error))
            state.SkipWithError (error.toRawUTF8());
        benchmark::DoNotOptimize (song.tracks.data());
    }
}
BENCHMARK (BM_MidiImportOverlappingNotes)->Args ({ 20000, 0 })->Args ({ 20000, 20000 })->Unit (benchmark::kMillisecond);
