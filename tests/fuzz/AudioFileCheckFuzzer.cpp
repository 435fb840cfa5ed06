// libFuzzer target: arbitrary bytes as an audio file a song's clip names (the first byte picks the
// file's extension, so each reader has its turn). The check either refuses the file or gives a
// reader whose length, channels and sample size can be believed; a compressed file's length is
// what decodes; and reading what the check allows ends, within the budget of one song.

#include "FuzzChecks.h"

#include "audio/AudioFileCheck.h"
#include "audio/CompressedLength.h"

using namespace FuzzChecks;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const char* const kExtensions[] = { ".wav", ".aiff", ".flac", ".ogg", ".mp3" };
    static const auto folder = juce::File::createTempFile ("audio-check");
    static juce::AudioFormatManager formats;
    if (formats.getNumKnownFormats() == 0)
    {
        formats.registerBasicFormats();
        folder.createDirectory();
    }
    if (size < 1)
        return 0;

    const auto file = folder.getChildFile (juce::String ("input") + kExtensions[data[0] % std::size (kExtensions)]);
    if (! file.replaceWithData (data + 1, size - 1))
        fail ("the input could not be written");

    const auto opened = AudioFileCheck::open (formats, file);
    if (opened.reader == nullptr)
        return 0;
    auto& reader = *opened.reader;
    if (reader.numChannels < 1 || reader.numChannels > AudioFileCheck::kMaxChannels)
        fail ("a reader with a channel count past the check");

    auto length = std::max<juce::int64> (0, reader.lengthInSamples);
    if (CompressedLength::isClaimed (reader.getFormatName()))
        length = CompressedLength::countFrames (file, reader.getFormatName(), length, {});
    if (length < 0)
        return 0;
    if (length * AudioFileCheck::keptChannels (reader) * (juce::int64) sizeof (float) > AudioFileCheck::kMaxDecodedBytes)
        fail ("a believed length past the memory of one song");

    // What a clip would decode, block by block (at most a few seconds of it, to keep inputs fast).
    constexpr int kBlock = 4096;
    juce::AudioBuffer<float> block (AudioFileCheck::keptChannels (reader), kBlock);
    for (juce::int64 done = 0; done < std::min<juce::int64> (length, 1 << 18); done += kBlock)
        reader.read (&block, 0, (int) std::min<juce::int64> (kBlock, length - done), done, true, true);
    return 0;
}
