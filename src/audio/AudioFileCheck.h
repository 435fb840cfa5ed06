#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Opens an audio file whose header is not trusted. A header can claim thousands of channels or
    gigabytes of data in a file of a few bytes; the framework's readers believe it (its WAV and AIFF
    readers even loop for ever on a frame larger than their 5,760-byte work buffer), so a file is
    refused before anything reads or decodes it when what it claims cannot be true or cannot be
    played. A folder, pipe or device is refused before it is opened, and a file is opened without
    blocking. What a compressed file claims is only believed up to what decodes: its decoders count
    the frames (CompressedLength). Any thread. */
namespace AudioFileCheck
{
    /** The most channels a clip's file may have (the clip records at most this many). With at most
        64 channels of at most 64 bits a frame stays far below the readers' 5,760-byte limit. */
    inline constexpr unsigned int kMaxChannels = 64;
    /** The most memory the decoded files of one song's clips may take together (and so any one
        of them): at most two channels of 32-bit samples, which is over 90 minutes of stereo at 48 kHz. */
    inline constexpr juce::int64 kMaxDecodedBytes = (juce::int64) 2 * 1024 * 1024 * 1024;
    /** Compressed files decode to at most this many frames per byte of file (silence in FLAC, the
        most compressible case, stays well below it). */
    inline constexpr juce::int64 kMaxFramesPerCompressedByte = 1024;

    struct Opened
    {
        std::unique_ptr<juce::AudioFormatReader> reader;   // null when refused or unreadable
        juce::String error;   // why the file was refused, in the interface language; empty otherwise
    };

    /** A reader for `file` whose length, channels and sample size can be believed, or the reason it
        is refused. Neither (a null reader and no error) when no reader opens the file at all. */
    Opened open (juce::AudioFormatManager& formats, const juce::File& file);

    /** The channels a clip keeps of a file: its only channel, else its first two. */
    inline int keptChannels (const juce::AudioFormatReader& reader) { return reader.numChannels == 1 ? 1 : 2; }
}
