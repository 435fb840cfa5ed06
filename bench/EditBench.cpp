// One edit of a large song, end to end as the main component makes it: an undo snapshot, the song
// published to the audio thread (the engine and the sequencer) and the strips brought up to date.
// Goals: at most 50 ms with 100,000 notes, at most 5 ms with 5,000.
#include "support/BenchSongs.h"
#include "audio/AudioEngine.h"
#include "audio/FakeAudioDevice.h"
#include "audio/MidiSequencer.h"
#include "audio/TransportState.h"

#include <benchmark/benchmark.h>

static void BM_EditLargeSongEndToEnd (benchmark::State& state)
{
    auto song = BenchSongs::largeSong ((int) state.range (0));

    AudioEngine engine (std::make_unique<FakeAudioDeviceType>());
    TransportState transport;
    MidiSequencer sequencer;
    engine.connect ({ transport, sequencer });
    engine.rebuildTrackProcessors (song);

    int edits = 0;
    for (auto _ : state)
    {
        song.pushUndoSnapshot ("Move note");
        song.tracks[3].clips[5].notes[7].startTick = 15 * (edits++ % 64);
        engine.refreshAudioClipCache (song);
        engine.updateProjectSnapshot (song);
        engine.syncTrackStates (song);
    }
    engine.disconnect();
}

BENCHMARK (BM_EditLargeSongEndToEnd)->Arg (5000)->Arg (100000)->Unit (benchmark::kMillisecond)->MinTime (2.0);
