#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>

/** The compressor of a channel strip and of the master bus, with its gain-reduction meter and
    make-up gain, over channels 0 and 1. Setting it up never allocates. */
class MeteredCompressor
{
public:
    /** Message thread, no block running: prepares for two channels. */
    void prepare (double sampleRate, int blockSize);
    void reset();

    /** Threshold in dB, ratio, attack and release in milliseconds, used as given. */
    void configure (float thresholdDb, float ratio, float attackMs, float releaseMs);

    /** Compresses channels 0 and 1, moves the meter and applies the make-up gain. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples, float makeupGainDb);

    /** A block without compression: the meter reads 0. */
    void bypass() noexcept { gainReductionDb.store (0.0f); }

    /** Smoothed gain reduction in dB, 0..60; read by meters on other threads. */
    float getGainReductionDb() const noexcept { return gainReductionDb.load(); }

private:
    juce::dsp::Compressor<float> compressor;
    std::atomic<float> gainReductionDb { 0.0f };
};
