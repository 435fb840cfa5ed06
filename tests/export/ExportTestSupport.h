#pragma once

#include "model/MusicTrack.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Songs and measurements shared by the export tests.
namespace ExportTestSupport
{
    /** A track (volume 1) that plays a steady `level` from a 4-bar audio clip at 120 bpm: which
        tracks sound in a mix can be read from one sample when each has its own power of two. */
    MusicTrack steadyTrack (double level, const juce::String& name);

    /** The sum of the steady levels heard at one second, in hundredths. */
    int hundredthsAtOneSecond (const juce::AudioBuffer<float>& buffer);

    /** Test tones: left a 441 Hz sine at 0.5, right a 1 kHz sine at 0.25. */
    juce::AudioBuffer<float> testSignal (int frames, double rate);

    /** The decoded contents of an audio file JUCE reads, with its rate and depth; no channels when unreadable. */
    juce::AudioBuffer<float> readAudioFile (const juce::File& file, double* sampleRate = nullptr, int* bitsPerSample = nullptr);
}
