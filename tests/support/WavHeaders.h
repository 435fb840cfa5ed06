#pragma once

#include <juce_core/juce_core.h>

namespace TestSupport
{
    /** A PCM WAV file whose header says what the test asks, true or not: `channels` of `bits` at
        `sampleRate`, a data chunk claiming `claimedDataBytes`, followed by `actualDataBytes` zero
        bytes (a lying header claims more than follows). */
    juce::File writeWavHeader (const juce::File& file, int channels, int bits, int sampleRate,
                               juce::uint32 claimedDataBytes, size_t actualDataBytes);

    /** A real FLAC file of `frames` frames of mono noise at 44.1 kHz whose stream information
        then claims `claimedFramesPerByte` frames for each byte of the file: the header lies, the
        audio is honest. */
    juce::File writeLyingFlac (const juce::File& file, int frames, int claimedFramesPerByte);
}
