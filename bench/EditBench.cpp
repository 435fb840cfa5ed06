// One edit of a large song, end to end: first the engine's part (an undo snapshot, the song
// published to the audio thread, the engine and the sequencer, and the strips brought up to date),
// then the whole change fan-out of the real main component (backups, crash copy, the engine's part
// and the views), without an audio device.
// Goals: the engine's part at most 50 ms with 100,000 notes and 5 ms with 5,000; the whole fan-out
// at most 100 ms with 100,000 notes.
#include "support/BenchSongs.h"
#include "support/TestSupport.h"
#include "audio/AudioEngine.h"
#include "audio/FakeAudioDevice.h"
#include "audio/MidiSequencer.h"
#include "audio/TransportState.h"
#include "main/MainComponent.h"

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

static void BM_ProjectChangedLargeSong (benchmark::State& state)
{
    MainComponent::Options options;
    options.audioDeviceType = std::make_unique<FakeAudioDeviceType>();
    options.warnWithoutAudioOutput = false;
    MainComponent main (std::move (options));
    main.getProject() = BenchSongs::largeSong ((int) state.range (0));
    main.projectChanged();
    TestSupport::pumpMessagesUntil ([&main] { return ! main.isRebuildInProgress(); }, 60000);

    auto& song = main.getProject();
    int edits = 0;
    for (auto _ : state)
    {
        song.pushUndoSnapshot ("Move note");
        song.tracks[3].clips[5].notes[7].startTick = 15 * (edits++ % 64);
        main.projectChanged();
    }
}

BENCHMARK (BM_ProjectChangedLargeSong)->Arg (5000)->Arg (100000)->Unit (benchmark::kMillisecond)->MinTime (2.0);
