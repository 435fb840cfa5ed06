#include "audio/AudioClipCache.h"
#include "audio/AudioFileCheck.h"
#include "audio/Mp3BitReservoir.h"
#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    const juce::File fixtures = juce::File (BRINDLESTAVE_FIXTURES_DIR).getChildFile ("mp3");

    /** The frames of a short MP3 an encoder made: 144 bytes each, mono MPEG-1 layer III without CRC. */
    std::vector<std::string> encodedFrames()
    {
        juce::MemoryBlock bytes;
        fixtures.getChildFile ("sine-32k-mono.mp3").loadFileAsData (bytes);
        std::vector<std::string> frames;
        for (size_t at = 0; at + 144 <= (size_t) bytes.getSize(); at += 144)
            frames.emplace_back (static_cast<const char*> (bytes.getData()) + at, 144);
        return frames;
    }

    /** `frame` with its main_data_begin (the side information's first nine bits) set. */
    std::string reachingBack (std::string frame, int bytes)
    {
        frame[4] = (char) ((bytes >> 1) & 0xff);
        frame[5] = (char) (((unsigned char) frame[5] & 0x7f) | ((bytes & 1) << 7));
        return frame;
    }

    const std::string junk (2000, '\0');
    // A header the decoder finds and then refuses: no bit rate (free format).
    const std::string refusedHeader ("\xff\xfb\x08\xc4", 4);
}

// The decoder copies a frame's reservoir out of what it read since the frame before; after bytes
// it skipped twice it copies from outside its buffers (an overlapping copy under AddressSanitizer).
// Such files are refused, and the files it reads safely, junk once between frames among them, are not.
TEST (Mp3BitReservoir, FramesReachingBackPastBytesTheDecoderSkippedTwiceAreRefused)
{
    const auto frames = encodedFrames();
    ASSERT_EQ (frames.size(), 13u);
    std::string id3 ("ID3\x03\x00\x00\x00\x00\x00\x20", 10);
    id3 += std::string (32, '\0');
    auto xingFrame = frames[0];
    xingFrame.replace (4 + 17, 4, "Info");   // where the tag stands in a mono MPEG-1 frame
    std::string tagInJunk = junk;
    tagInJunk[1] = '\x02';                     // layer bits the decoder takes for a tag's header
    tagInJunk.replace (21, 4, "Xing");

    struct Case
    {
        const char* what;
        std::string bytes;
        bool safe;
    };
    const Case cases[] = {
        { "as encoded, every frame but the first reaching back", frames[0] + frames[1] + frames[2] + frames[3], true },
        { "an ID3 tag and a tag frame before the frames", id3 + xingFrame + frames[1] + frames[2] + frames[3], true },
        { "junk once between frames", frames[0] + frames[1] + junk + reachingBack (frames[2], 511) + frames[3], true },
        { "junk, a refused header, junk, then a frame reaching back",
          frames[0] + frames[1] + junk + refusedHeader + junk + reachingBack (frames[2], 511) + frames[3], false },
        { "the same, reaching back a single byte",
          frames[0] + frames[1] + junk + refusedHeader + junk + reachingBack (frames[2], 1) + frames[3], false },
        { "the same, the frame after it not reaching back",
          frames[0] + frames[1] + junk + refusedHeader + junk + reachingBack (frames[2], 0) + frames[3], true },
        { "a tag inside junk where the decoder looks for one after junk, sending it off the frames' path",
          frames[0] + junk + frames[1] + tagInJunk + frames[2] + frames[3], false },
    };

    const auto folder = TestSupport::freshFolder ("mp3-reservoir");
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const ScopedLanguage english (false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = folder.getChildFile ("clip.mp3");
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        EXPECT_EQ (Mp3BitReservoir::isSafeToDecode (file), c.safe);
        const auto opened = AudioFileCheck::open (formats, file);
        EXPECT_EQ (opened.reader != nullptr, c.safe) << opened.error;
        if (! c.safe)
        {
            EXPECT_EQ (opened.error, juce::String::fromUTF8 ("\xe2\x80\x9c" "clip.mp3\xe2\x80\x9d is damaged: its MP3 frames refer back to audio data the file does not hold."));
        }
    }
}

// The input the audio file fuzz target found the overlapping copy with (kept in its corpus too):
// every path that reads a clip's file refuses it and says why.
TEST (Mp3BitReservoir, TheDamagedFileTheFuzzerFoundIsRefusedWithItsReason)
{
    const auto file = fixtures.getChildFile ("reservoir-past-skipped-bytes.mp3");
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    {
        const ScopedLanguage english (false);
        EXPECT_EQ (AudioFileCheck::open (formats, file).error,
                   juce::String::fromUTF8 ("\xe2\x80\x9creservoir-past-skipped-bytes.mp3\xe2\x80\x9d is damaged: its MP3 frames refer back to audio data the file does not hold."));
    }
    {
        const ScopedLanguage japanese (true);
        EXPECT_EQ (AudioFileCheck::open (formats, file).error,
                   juce::String::fromUTF8 ("\xe3\x80\x8creservoir-past-skipped-bytes.mp3\xe3\x80\x8dは壊れています。MP3のフレームが、ファイルに含まれていないオーディオデータを参照しています。"));
    }
    EXPECT_EQ (AudioClipCache::decodeFile (formats, file), nullptr) << "the clip cache and the export refuse it too";
}
