/*
 * Plays a looping sixteen-track song block by block with no engine or audio device in between.
 * Each iteration takes the sequencer's events at the playhead, renders every track through its own
 * synthesiser, sums the tracks into a stereo mix, runs the master bus over it and moves the
 * playhead on. Each block is also timed by itself, so the slowest ones can be reported beside the
 * mean.
 */
#include "support/BenchSongs.h"
#include "BlockTimes.h"
#include "audio/BuiltInTrackSynth.h"
#include "audio/MasterBusProcessor.h"
#include "audio/MidiSequencer.h"
#include "audio/RealtimeSynthesiser.h"
#include "audio/TransportState.h"
#include "model/MusicProject.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>
#include <memory>

namespace
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512;
    constexpr int kTracks = BenchSongs::numTracks;
}

/** Renders 16 built-in-synthesiser tracks through the sequencer and the master bus, block by
    block as the audio callback does. */
static void BM_AudioCoreSixteenBuiltInTracks (benchmark::State& state)
{
    const auto song = BenchSongs::sixteenTracks();

    TransportState transport;
    transport.setLoopPoints (song.loopStartTick, song.loopEndTick);
    transport.setLoopEnabled (true);
    MidiSequencer sequencer;
    sequencer.setTransport (&transport);
    sequencer.updateProjectSnapshot (song);
    // Waited for before playback starts, so that planning the song does not fall into the timed
    // blocks.
    sequencer.waitUntilPlanned();

    std::vector<std::unique_ptr<RealtimeSynthesiser>> synths;
    for (int t = 0; t < kTracks; ++t)
    {
        synths.push_back (std::make_unique<RealtimeSynthesiser>());
        BuiltInTrackSynth::configure (*synths.back());
        synths.back()->setCurrentPlaybackSampleRate (kRate);
        // The melodic programs repeat those in the song: track 3 gets 24, track 14 gets 112.
        BuiltInTrackSynth::setProgram (*synths.back(), t == kTracks - 1 ? BuiltInTrackSynth::drumKitProgram : t * 8);
    }

    MasterBusProcessor masterBus;
    masterBus.prepare (kRate, kBlock, 2);
    juce::AudioBuffer<float> mix (2, kBlock), trackBuffer (2, kBlock);

    transport.play();
    std::vector<double> blockSeconds;
    // Room for every iteration up front, so that push_back never reallocates inside the loop.
    blockSeconds.reserve ((size_t) state.max_iterations);

    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();

        auto& midi = sequencer.generateBlock (transport.getPlayheadTick(), kBlock, kRate);
        mix.clear();
        for (int t = 0; t < kTracks; ++t)
        {
            // One buffer serves the tracks in turn, so the previous track's sound is cleared out
            // first.
            trackBuffer.clear();
            synths[(size_t) t]->renderNextBlock (trackBuffer, midi.forTrack (t)->getEvents(), 0, kBlock);
            for (int c = 0; c < 2; ++c)
                mix.addFrom (c, 0, trackBuffer, c, 0, kBlock, 0.25f);
        }
        masterBus.apply (mix, MasterBusProcessor::Settings::of (song));
        transport.advanceSamples (kBlock, kRate);
        benchmark::DoNotOptimize (mix.getReadPointer (0)[0]);

        blockSeconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count());
    }

    BlockTimes::report (state, blockSeconds, kBlock / kRate);
}

// 4000 blocks of 512 samples are about 42.7 s of audio, several passes of the song's 8 s loop.
BENCHMARK (BM_AudioCoreSixteenBuiltInTracks)->Iterations (4000)->Unit (benchmark::kMicrosecond);
