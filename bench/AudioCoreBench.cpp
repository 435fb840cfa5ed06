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
    constexpr int kTracks = 16;

    /** Sixteen tracks of four bars: fifteen play three-note chords in eighths over the General MIDI
        families, the last plays a drum groove. The song loops. */
    MusicProject sixteenTrackSong()
    {
        MusicProject song;
        song.tracks.clear();
        song.tabs.clear();
        song.loopEnabled = true;
        song.loopStartTick = 0;
        song.loopEndTick = 16 * 480;

        juce::Random random (7);
        for (int t = 0; t < kTracks; ++t)
        {
            MusicTrack track;
            track.id = juce::Uuid().toString();
            MusicClip clip;
            clip.lengthTick = 16 * 480;
            const bool drums = t == kTracks - 1;
            track.instrument.gmProgram = drums ? -1 : t * 8;
            track.instrument.midiChannel = drums ? 10 : 1;
            track.role = drums ? "drums" : "melody";

            for (int step = 0; step < 32; ++step)
            {
                const int notesHere = drums ? 2 : 3;
                for (int n = 0; n < notesHere; ++n)
                {
                    MusicNote note;
                    note.id = juce::Uuid().toString();
                    note.pitch = drums ? (n == 0 ? 42 : (step % 4 == 0 ? 36 : 38)) : 48 + random.nextInt (24);
                    note.startTick = step * 240;
                    note.durationTick = drums ? 60 : 220;
                    note.velocity = 80 + random.nextInt (40);
                    clip.notes.push_back (note);
                }
            }
            track.clips.push_back (clip);
            song.tracks.push_back (track);
        }
        song.masterEq.eqEnabled = true;
        song.masterEq.midGainDb = 3.0f;
        song.masterComp.enabled = true;
        return song;
    }
}

/** Renders 16 built-in-synthesiser tracks through the sequencer and the master bus, block by
    block as the audio callback does. */
static void BM_AudioCoreSixteenBuiltInTracks (benchmark::State& state)
{
    const auto song = sixteenTrackSong();

    TransportState transport;
    transport.setLoopPoints (song.loopStartTick, song.loopEndTick);
    transport.setLoopEnabled (true);
    MidiSequencer sequencer;
    sequencer.setTransport (&transport);
    sequencer.updateProjectSnapshot (song);

    std::vector<std::unique_ptr<RealtimeSynthesiser>> synths;
    for (int t = 0; t < kTracks; ++t)
    {
        synths.push_back (std::make_unique<RealtimeSynthesiser>());
        BuiltInTrackSynth::configure (*synths.back());
        synths.back()->setCurrentPlaybackSampleRate (kRate);
        BuiltInTrackSynth::setProgram (*synths.back(), t == kTracks - 1 ? BuiltInTrackSynth::drumKitProgram : t * 8);
    }

    MasterBusProcessor masterBus;
    masterBus.prepare (kRate, kBlock, 2);
    juce::AudioBuffer<float> mix (2, kBlock), trackBuffer (2, kBlock);

    transport.play();
    std::vector<double> blockSeconds;
    blockSeconds.reserve ((size_t) state.max_iterations);

    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();

        auto& midi = sequencer.generateBlock (transport.getPlayheadTick(), kBlock, kRate);
        mix.clear();
        for (int t = 0; t < kTracks; ++t)
        {
            trackBuffer.clear();
            synths[(size_t) t]->renderNextBlock (trackBuffer, midi.forTrack (t)->getEvents(), 0, kBlock);
            for (int c = 0; c < 2; ++c)
                mix.addFrom (c, 0, trackBuffer, c, 0, kBlock, 0.25f);
        }
        masterBus.apply (mix, song);
        transport.advanceSamples (kBlock, kRate);
        benchmark::DoNotOptimize (mix.getReadPointer (0)[0]);

        blockSeconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count());
    }

    BlockTimes::report (state, blockSeconds, kBlock / kRate);
}

BENCHMARK (BM_AudioCoreSixteenBuiltInTracks)->Iterations (4000)->Unit (benchmark::kMicrosecond);
