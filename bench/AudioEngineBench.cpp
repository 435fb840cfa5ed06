/*
 * Times the engine's device callback as a whole, where the engine does the track rendering and
 * mixing itself. The song goes to the engine once, the sequencer's plan is waited for, and only
 * then does the transport play. The loop calls the callback directly instead of waiting for a
 * device, so blocks follow each other as fast as they are processed.
 */
#include "support/BenchSongs.h"
#include "BlockTimes.h"
#include "audio/AudioEngine.h"
#include "audio/FakeAudioDevice.h"
#include "audio/MidiSequencer.h"
#include "audio/TransportState.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

/** The engine's whole audio callback over 16 built-in-synthesiser tracks with every track's
    effects prepared, the master bus on, at 48 kHz in blocks of 512 samples. */
static void BM_AudioEngineCallbackSixteenTracks (benchmark::State& state)
{
    constexpr int block = 512;
    auto song = BenchSongs::sixteenTracks();
    // Set before the song is handed to the engine, so the callback's load includes a compressor on
    // every track.
    for (auto& track : song.tracks)
        track.comp.enabled = true;

    AudioEngine engine (std::make_unique<FakeAudioDeviceType>());
    TransportState transport;
    MidiSequencer sequencer;
    engine.connect ({ transport, sequencer });

    FakeAudioDevice device ({ "Bench", 48000.0, block, 2 });
    device.start (&engine);

    transport.setLoopPoints (song.loopStartTick, song.loopEndTick);
    transport.setLoopEnabled (true);
    engine.rebuildTrackProcessors (song);
    sequencer.waitUntilPlanned();
    transport.play();

    juce::AudioBuffer<float> outputs (2, block);
    std::vector<double> blockSeconds;
    blockSeconds.reserve ((size_t) state.max_iterations);

    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();
        // No input channels, two outputs: the engine is driven for playback only.
        engine.audioDeviceIOCallbackWithContext (nullptr, 0, outputs.getArrayOfWritePointers(), 2, block, {});
        blockSeconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count());
        benchmark::DoNotOptimize (outputs.getReadPointer (0)[0]);
    }

    // Stopped while the engine it was started with still exists.
    device.stop();
    BlockTimes::report (state, blockSeconds, block / 48000.0);
}

BENCHMARK (BM_AudioEngineCallbackSixteenTracks)->Iterations (4000)->Unit (benchmark::kMicrosecond);
