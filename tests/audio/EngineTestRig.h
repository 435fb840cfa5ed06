#pragma once

#include "audio/AudioEngine.h"
#include "audio/FakeAudioDevice.h"
#include "audio/MidiSequencer.h"
#include "audio/TransportState.h"

#include <array>
#include <cmath>
#include <functional>
#include <vector>

/** Live MIDI played into the engine by a test, from any thread. */
class FakeLiveMidi : public LiveMidiSource
{
public:
    void play (const juce::MidiMessage& message);
    void consumeLiveMidiBuffer (ReservedMidiBuffer& out, double sampleRate, int numSamples) override;

private:
    juce::SpinLock lock;
    std::array<juce::MidiMessage, 64> queue;
    int queued = 0;
};

/** The devices the engine's render tests run on: both common rates, each in blocks of 64 and 512
    samples and of an odd 333 (the same table the export is compared against). */
std::vector<FakeDeviceSpec> renderDevices();

/** An engine without an audio device, driven block by block through a fake device of its own,
    with a transport and a sequencer connected as the main component connects them. */
struct EngineRig
{
    explicit EngineRig (FakeDeviceSpec spec = { "Test Output" });
    ~EngineRig();

    /** Refreshes the clip cache, publishes the song everywhere and builds its strips. Returns
        once the sequencer's worker has planned the song, so the first block plays it. */
    void load (MusicProject& song);
    /** Publishes an edited song without rebuilding, as an ordinary edit does; returns once planned. */
    void sync (MusicProject& song);
    /** Refreshes the clip cache and waits until the files it decodes have joined it. */
    void refreshAudioFiles (const MusicProject& song);
    /** Renders blocks through the engine's callback; every output channel. */
    juce::AudioBuffer<float> run (int numBlocks) { return device.render (numBlocks); }
    /** Renders whole blocks through the callback until at least numSamples samples came out. */
    juce::AudioBuffer<float> runSamples (int numSamples) { return run ((numSamples + spec.bufferSize - 1) / spec.bufferSize); }
    /** The same for at least that many seconds. */
    juce::AudioBuffer<float> runFor (double seconds) { return runSamples ((int) std::ceil (seconds * spec.sampleRate)); }

    const FakeDeviceSpec spec;

    AudioEngine engine;
    TransportState transport;
    MidiSequencer sequencer;
    FakeLiveMidi live;
    FakeAudioDevice device;
};

/** A WAV file (32-bit float) of the given length whose sample i of channel c is value (c, i). */
juce::File writeWav (const juce::File& file, int numChannels, double sampleRate, int numSamples,
                     const std::function<float (int channel, int sample)>& value);

/** An audio clip of the file on a new built-in track. */
MusicTrack audioClipTrack (const juce::File& file, int startTick, int lengthTick, double sourceRate = 0.0);
