#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** How many frames a compressed audio file really holds, found by decoding it: the length its
    header gives (FLAC's stream info, Ogg Vorbis's last page) is only a claim, and the framework's
    readers play silence for every frame claimed past the real end. Any thread. */
namespace CompressedLength
{
    /** True for the formats whose header length is only a claim: FLAC and Ogg Vorbis (the
        framework's MP3 reader counts the frames itself). `formatName` is the reader's. */
    bool isClaimed (const juce::String& formatName);

    /** The frames of `file` that decode, counting at most `limit`; -1 when the file cannot be
        decoded at all or `shouldStop` (polled while decoding) asked to stop. */
    juce::int64 countFrames (const juce::File& file, const juce::String& formatName, juce::int64 limit,
                             const std::function<bool()>& shouldStop);
}
