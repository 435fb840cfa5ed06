#include "support/WavHeaders.h"

#include <algorithm>

namespace TestSupport
{
    juce::File writeWavHeader (const juce::File& file, int channels, int bits, int sampleRate,
                               juce::uint32 claimedDataBytes, size_t actualDataBytes)
    {
        juce::MemoryOutputStream out;
        const auto blockAlign = (juce::uint32) (channels * bits / 8);
        out.write ("RIFF", 4);
        out.writeInt ((int) (juce::uint32) std::min<juce::uint64> (36 + (juce::uint64) claimedDataBytes, 0xffffffffu));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);   // integer PCM
        out.writeShort ((short) channels);
        out.writeInt (sampleRate);
        out.writeInt ((int) ((juce::uint32) sampleRate * blockAlign));
        out.writeShort ((short) blockAlign);
        out.writeShort ((short) bits);
        out.write ("data", 4);
        out.writeInt ((int) claimedDataBytes);
        out.writeRepeatedByte (0, actualDataBytes);

        file.getParentDirectory().createDirectory();
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    }
}
