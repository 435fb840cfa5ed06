#include "audio/AudioFileCheck.h"

#include "app/foundation/L10n.h"
#include "app/foundation/RegularFile.h"
#include "audio/Mp3BitReservoir.h"

#include <algorithm>

namespace
{
    /** Formats whose data is stored uncompressed, frame after frame. */
    bool isUncompressed (const juce::AudioFormatReader& reader)
    {
        return reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
    }

    juce::String quoted (const juce::File& file)
    {
        return juce::String::fromUTF8 ("\xe2\x80\x9c") + file.getFileName() + juce::String::fromUTF8 ("\xe2\x80\x9d");
    }

    juce::String japaneseQuoted (const juce::File& file)
    {
        return juce::String::fromUTF8 ("\xe3\x80\x8c") + file.getFileName() + juce::String::fromUTF8 ("\xe3\x80\x8d");
    }

    // Sizes claimed by a header can pass the 64-bit range once multiplied: they are counted as doubles.
    juce::String sizeText (double bytes)
    {
        return juce::File::descriptionOfSizeInBytes ((juce::int64) std::min (bytes, 9.0e18));
    }

    /** The channel count as the header gives it: the WAV and AIFF readers read the 16-bit count
        as a signed number, so 65,535 reaches them as 4,294,967,295. */
    unsigned int headerChannels (const juce::AudioFormatReader& reader)
    {
        return isUncompressed (reader) && reader.numChannels >= 0xffff8000u ? reader.numChannels & 0xffffu : reader.numChannels;
    }

    juce::String notARegularFile (const juce::File& file)
    {
        return L10n::isJapanese()
                   ? japaneseQuoted (file) + juce::String::fromUTF8 ("はオーディオファイルではなく、フォルダ、パイプまたはデバイスです。")
                   : quoted (file) + " is not an audio file but a folder, pipe or device.";
    }

    /** A reader for the file by its extension, as the framework finds one, over a stream that
        never blocks on opening. */
    juce::AudioFormatReader* createReader (juce::AudioFormatManager& formats, const juce::File& file)
    {
        for (int i = 0; i < formats.getNumKnownFormats(); ++i)
            if (auto* format = formats.getKnownFormat (i); format->canHandleFile (file))
                if (auto stream = RegularFile::openStream (file))
                    if (auto* reader = format->createReaderFor (stream.release(), true))   // owns the stream, or deleted it
                        return reader;
        return nullptr;
    }

    juce::String tooManyChannels (const juce::File& file, unsigned int channels)
    {
        return L10n::isJapanese()
                   ? japaneseQuoted (file) + juce::String::fromUTF8 ("は") + juce::String (channels)
                         + juce::String::fromUTF8 ("チャンネルのファイルです。オーディオクリップで再生できるのは")
                         + juce::String (AudioFileCheck::kMaxChannels) + juce::String::fromUTF8 ("チャンネルまでです。")
                   : quoted (file) + " has " + juce::String (channels) + " channels; an audio clip plays files of at most "
                         + juce::String (AudioFileCheck::kMaxChannels) + " channels.";
    }

    juce::String damagedSampleSize (const juce::File& file, unsigned int bits)
    {
        return L10n::isJapanese()
                   ? japaneseQuoted (file) + juce::String::fromUTF8 ("のヘッダーは壊れています（1サンプルあたり")
                         + juce::String (bits) + juce::String::fromUTF8 ("ビットと記載されています）。")
                   : "The header of " + quoted (file) + " is damaged: it gives " + juce::String (bits) + " bits per sample.";
    }

    juce::String claimsMoreThanItHolds (const juce::File& file, double claimedBytes)
    {
        return L10n::isJapanese()
                   ? japaneseQuoted (file) + juce::String::fromUTF8 ("のヘッダーは") + sizeText (claimedBytes)
                         + juce::String::fromUTF8 ("のオーディオを含むと記載していますが、ファイルの大きさは")
                         + sizeText ((double) file.getSize()) + juce::String::fromUTF8 ("しかありません。ファイルが壊れています。")
                   : "The header of " + quoted (file) + " claims " + sizeText (claimedBytes) + " of audio, but the file holds only "
                         + sizeText ((double) file.getSize()) + ": the file is damaged.";
    }

    juce::String damagedMp3 (const juce::File& file)
    {
        return L10n::isJapanese()
                   ? japaneseQuoted (file) + juce::String::fromUTF8 ("は壊れています。MP3のフレームが、ファイルに含まれていないオーディオデータを参照しています。")
                   : quoted (file) + " is damaged: its MP3 frames refer back to audio data the file does not hold.";
    }

    juce::String tooLong (const juce::File& file, double decodedBytes)
    {
        return L10n::isJapanese()
                   ? japaneseQuoted (file) + juce::String::fromUTF8 ("は長すぎて再生できません。読み込むには")
                         + sizeText (decodedBytes) + juce::String::fromUTF8 ("のメモリが必要です（上限は")
                         + sizeText ((double) AudioFileCheck::kMaxDecodedBytes) + juce::String::fromUTF8 ("）。")
                   : quoted (file) + " is too long to play: it would take " + sizeText (decodedBytes)
                         + " of memory (at most " + sizeText ((double) AudioFileCheck::kMaxDecodedBytes) + ").";
    }
}

namespace AudioFileCheck
{
    Opened open (juce::AudioFormatManager& formats, const juce::File& file)
    {
        Opened opened;
        // A pipe or device named like an audio file would block its reader for ever.
        if (file.exists() && ! RegularFile::isRegular (file))
        {
            opened.error = notARegularFile (file);
            return opened;
        }
        opened.reader.reset (createReader (formats, file));
        auto& reader = opened.reader;
        if (reader == nullptr)
            return opened;

        const auto refuse = [&opened] (juce::String message)
        {
            opened.reader.reset();
            opened.error = std::move (message);
            return std::move (opened);
        };

        // A header without channels describes nothing to play: no reader opens such a file.
        if (reader->numChannels == 0)
        {
            reader.reset();
            return opened;
        }
        if (reader->numChannels > kMaxChannels)
            return refuse (tooManyChannels (file, headerChannels (*reader)));

        const auto length = std::max<juce::int64> (0, reader->lengthInSamples);
        const auto fileBytes = std::max<juce::int64> (1, file.getSize());
        if (isUncompressed (*reader))
        {
            // Uncompressed data must fit in the file. A sample size outside 8..64 bits is no real
            // format, and the frame size below would be a guess.
            if (reader->bitsPerSample < 8 || reader->bitsPerSample > 64)
                return refuse (damagedSampleSize (file, reader->bitsPerSample));
            const auto frameBytes = (juce::int64) reader->numChannels * reader->bitsPerSample / 8;
            if (length > fileBytes / std::max<juce::int64> (1, frameBytes))
                return refuse (claimsMoreThanItHolds (file, (double) length * (double) frameBytes));
        }
        else if (length > fileBytes * kMaxFramesPerCompressedByte)
        {
            return refuse (claimsMoreThanItHolds (file, (double) length * 2.0 * keptChannels (*reader)));
        }

        // The framework's MP3 decoder copies from outside its buffers for such frames.
        if (reader->getFormatName() == "MP3 file" && ! Mp3BitReservoir::isSafeToDecode (file))
            return refuse (damagedMp3 (file));

        const auto decodedBytes = (double) length * keptChannels (*reader) * (double) sizeof (float);
        if (decodedBytes > (double) kMaxDecodedBytes)
            return refuse (tooLong (file, decodedBytes));
        return opened;
    }
}
