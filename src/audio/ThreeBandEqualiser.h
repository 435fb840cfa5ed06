#pragma once

#include "model/EffectRecords.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** The three-band equaliser of a channel strip and of the master bus: low shelf, peak and high
    shelf over channels 0 and 1. Changing the settings never allocates and may happen on the
    audio thread. */
class ThreeBandEqualiser
{
public:
    ThreeBandEqualiser();

    /** Message thread, no block running: prepares the bands for two channels at this rate and
        recomputes them from the stored settings. */
    void prepare (double sampleRate, int blockSize);
    void reset();

    /** Stores the settings and computes all three bands (enabled or not). Frequencies are used
        within 20 Hz..20 kHz (and below the Nyquist frequency), Q within 0.1..10 and gains within
        -18..+18 dB; a gain that is not a number counts as 0 dB. */
    void setParams (const TrackEQParams& params);
    const TrackEQParams& getParams() const noexcept { return params; }

    /** Runs the enabled bands over channels 0 and 1 when the equaliser is enabled and prepared.
        A band at 0 dB passes the sound unchanged and is skipped. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples);

private:
    /** One band: a biquad in transposed direct form II over both channels side by side, each
        sample computed as juce::dsp::IIR::Filter computes it. */
    struct Band
    {
        std::array<float, 5> coefficients { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };   // b0, b1, b2, a1, a2, divided by a0
        std::array<float, 2> first {}, second {};                             // each channel's two state values

        /** b0, b1, b2, a0, a1, a2 as the framework's coefficient makers return them. */
        void setCoefficients (const std::array<float, 6>& raw) noexcept;
        void reset() noexcept;
        /** Filters the channels in place; right may be null (one channel). */
        void process (float* left, float* right, int numSamples) noexcept;
    };

    void computeCoefficients();

    double sampleRate = 44100.0;
    bool prepared = false;
    TrackEQParams params;
    Band low, mid, high;
    // Bands that change the sound: enabled, with a gain other than 0 dB.
    bool lowActive = false, midActive = false, highActive = false;
};
