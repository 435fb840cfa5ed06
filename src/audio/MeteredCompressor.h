#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** The compressor of a channel strip and of the master bus, with its gain-reduction meter and
    make-up gain, over channels 0 and 1: a hard-knee peak compressor whose level follows each
    channel's magnitude with one-pole attack and release, like juce::dsp::Compressor. Setting it
    up never allocates. */
class MeteredCompressor
{
public:
    /** Message thread, no block running: prepares for two channels at the rate. */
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
    void update();
    /** Follows both channels' magnitudes over numSamples samples, writing the levels interleaved
        (left, right, left, ...); returns the largest magnitude. */
    float followLevels (const float* left, const float* right, int numSamples, float* levels);

    double sampleRate = 44100.0;
    float thresholdDb = 0.0f, ratio = 1.0f, attackMs = 1.0f, releaseMs = 100.0f;
    float threshold = 1.0f, thresholdInverse = 1.0f, exponent = 0.0f;   // gain = (level / threshold)^exponent
    float attackCoefficient = 0.0f, releaseCoefficient = 0.0f;
    std::array<float, 2> level {};                                      // each channel's followed magnitude
    std::atomic<float> gainReductionDb { 0.0f };
};
