/*
 * Builds audio files whose headers can disagree with their contents. The WAV is assembled field by
 * field in memory, while the FLAC is really encoded, read back and given a new frame count in
 * place. Both create the parent folder first and replace a file already there.
 */
#include "support/WavHeaders.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <memory>

namespace TestSupport
{
    juce::File writeWavHeader (const juce::File& file, int channels, int bits, int sampleRate,
                               juce::uint32 claimedDataBytes, size_t actualDataBytes)
    {
        juce::MemoryOutputStream out;
        const auto blockAlign = (juce::uint32) (channels * bits / 8);
        out.write ("RIFF", 4);
        // The size covers what follows this field: 36 header bytes plus the claimed data. Summing
        // in 64 bits and capping keeps a claim of 0xfffffff0 at 0xffffffff, where 32 bits would
        // wrap to 20.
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

    juce::File writeLyingFlac (const juce::File& file, int frames, int claimedFramesPerByte)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        {
            juce::AudioBuffer<float> noise (1, frames);
            // Seeding with the frame count gives the same noise for the same `frames` on every
            // run.
            juce::Random random (frames);
            for (int i = 0; i < frames; ++i)
                noise.setSample (0, i, random.nextFloat() * 0.5f - 0.25f);
            juce::FlacAudioFormat flac;
            // The writer owns the stream, so leaving this block finishes and closes the file
            // before it is read back.
            std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
            if (writer != nullptr)
                writer->writeFromAudioSampleBuffer (noise, 0, frames);
        }

        // The stream information follows "fLaC" and its block header: after 10 bytes of block and
        // frame sizes, 64 bits hold the rate, channels, sample size and (lowest 36) the frame count.
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        // The claim scales with the encoded size: 1000 bytes at 5000 frames per byte claim 5000000
        // frames.
        const auto claimed = (juce::uint64) bytes.getSize() * (juce::uint64) claimedFramesPerByte;
        auto* info = static_cast<juce::uint8*> (bytes.getData()) + 18;
        juce::uint64 packed = 0;
        for (int i = 0; i < 8; ++i)
            packed = (packed << 8) | info[i];
        // The upper 28 bits stay as encoded; a claim wider than 36 bits loses its higher bits.
        packed = (packed & ~((juce::uint64 (1) << 36) - 1)) | (claimed & ((juce::uint64 (1) << 36) - 1));
        // The field is big-endian, so the lowest byte goes back last in the file.
        for (int i = 7; i >= 0; --i, packed >>= 8)
            info[i] = (juce::uint8) (packed & 0xff);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }
}
