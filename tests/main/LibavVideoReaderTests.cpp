/*
 * Opens small videos with the reader, asks for the picture at given times and checks what comes
 * back, or which reason is given when a file is refused. The videos are made on the spot by
 * running the ffmpeg program, so it has to be installed where the tests run. Pictures are compared
 * by a checksum over their pixels. A reader is used by one thread at a time: the threaded test
 * gives each worker its own.
 */
#include "main/LibavVideoReader.h"

#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    /** A video made by ffmpeg from one of its test sources, e.g. "testsrc=duration=2:size=320x240:rate=25". */
    juce::File makeVideo (const juce::String& fileName, const juce::String& source, const juce::StringArray& codec)
    {
        const auto file = TestSupport::freshFolder ("video-" + fileName).getChildFile (fileName);
        // The order matters to ffmpeg: options before -i describe the input, those after it the
        // output, and the output path comes last.
        juce::StringArray arguments { "ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", source };
        arguments.addArray (codec);
        arguments.add (file.getFullPathName());
        const auto run = TestSupport::runProcess (arguments, {}, 60000);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (file.existsAsFile()) << run.output;
        return file;
    }

    // Made on the first call and shared from then on. Initialising a static local is thread-safe,
    // so workers may call this too. At 25 pictures a second it holds 50 pictures, 40 ms apart.
    juce::File twoSecondClip()
    {
        static const auto clip = makeVideo ("clip.mp4", "testsrc=duration=2:size=320x240:rate=25",
                                            { "-pix_fmt", "yuv420p", "-c:v", "mpeg4", "-q:v", "3" });
        return clip;
    }

    /** A checksum of every pixel, to tell pictures apart (unsigned, so it wraps instead of overflowing). */
    std::uint64_t pictureSum (const juce::Image& image)
    {
        const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
        // Multiplying before adding makes the order count: pixels 1, 2 give 1 * 31 + 2 = 33, while
        // 2, 1 give 63.
        std::uint64_t sum = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                sum = sum * 31 + bitmap.getPixelColour (x, y).getARGB();
        return sum;
    }

    // A failed read is reported with its time and reason, but the image is still returned; it may
    // then be invalid.
    juce::Image frameAt (LibavVideoReader& reader, double timeMs)
    {
        juce::Image frame;
        juce::String error;
        EXPECT_TRUE (reader.readFrameAt (timeMs, frame, error)) << timeMs << ": " << error;
        return frame;
    }
}

TEST (LibavVideoReader, ReportsTheClipAndDecodesThePictureAtATime)
{
    LibavVideoReader reader;
    juce::String error;
    ASSERT_TRUE (reader.open (twoSecondClip(), error)) << error;
    EXPECT_NEAR (reader.getDurationMs(), 2000.0, 50.0);
    EXPECT_EQ (reader.getWidth(), 320);
    EXPECT_EQ (reader.getHeight(), 240);

    const auto start = frameAt (reader, 0.0);
    const auto oneSecond = frameAt (reader, 1000.0);
    ASSERT_TRUE (start.isValid() && oneSecond.isValid());
    EXPECT_EQ (start.getBounds(), juce::Rectangle<int> (320, 240));
    EXPECT_EQ (start.getFormat(), juce::Image::ARGB);
    // The clip is yuv420p and carries no alpha, so the reader itself has to make the pixels
    // opaque.
    EXPECT_EQ (start.getPixelAt (5, 5).getAlpha(), 255);
    // The two pictures must differ, or the comparisons below would prove nothing.
    EXPECT_NE (pictureSum (start), pictureSum (oneSecond));

    // Seeking back and forth finds the same pictures; a time past the end shows the last one.
    EXPECT_EQ (pictureSum (frameAt (reader, 0.0)), pictureSum (start));
    // The picture of 1000 ms stands until 1040 ms, so 1010 ms finds the same one. The last of the
    // 50 starts at 49 * 40 = 1960 ms, so 1990 ms falls inside it.
    EXPECT_EQ (pictureSum (frameAt (reader, 1010.0)), pictureSum (oneSecond));
    EXPECT_EQ (pictureSum (frameAt (reader, 60000.0)), pictureSum (frameAt (reader, 1990.0)));
    EXPECT_EQ (pictureSum (frameAt (reader, -5.0)), pictureSum (start));
}

TEST (LibavVideoReader, ReadersOnWorkerThreadsDecodeTheSamePictures)
{
    LibavVideoReader reference;
    juce::String error;
    ASSERT_TRUE (reference.open (twoSecondClip(), error)) << error;
    const auto expected = pictureSum (frameAt (reference, 1500.0));

    // Each worker writes only its own slot, so no lock is needed. A slot stays 0 if opening or
    // reading fails, and the comparison at the end then reports it.
    std::uint64_t sums[3] = {};
    std::vector<std::thread> workers;
    for (auto& sum : sums)
        workers.emplace_back ([&sum]
        {
            LibavVideoReader reader;
            juce::String workerError;
            juce::Image frame;
            if (reader.open (twoSecondClip(), workerError) && reader.readFrameAt (1500.0, frame, workerError))
                sum = pictureSum (frame);
        });
    // The slots may only be read after the joins, and destroying a thread that was not joined
    // would end the program.
    for (auto& worker : workers)
        worker.join();
    for (const auto sum : sums)
        EXPECT_EQ (sum, expected);
}

TEST (LibavVideoReader, FramesUpTo8192AreReadAndLargerOnesRefused)
{
    // Raw pictures only 16 pixels high stay small despite their width (8192 * 16 * 3 = 393216
    // bytes), and 0.2 seconds at 5 a second is a single picture.
    const auto widest = makeVideo ("widest.avi", "color=c=red:size=8192x16:duration=0.2:rate=5", { "-c:v", "rawvideo", "-pix_fmt", "bgr24" });
    const auto tooWide = makeVideo ("too-wide.avi", "color=c=red:size=8194x16:duration=0.2:rate=5", { "-c:v", "rawvideo", "-pix_fmt", "bgr24" });

    LibavVideoReader reader;
    juce::String error;
    ASSERT_TRUE (reader.open (widest, error)) << error;
    const auto frame = frameAt (reader, 0.0);
    EXPECT_EQ (frame.getWidth(), 8192);
    // The last pixel of the last row shows that the full width was converted, and strong red that
    // red and blue were not swapped. The margins allow for rounding.
    const auto corner = frame.getPixelAt (8191, 15);
    EXPECT_GT (corner.getRed(), 240);
    EXPECT_LT (corner.getGreen(), 16);

    const ScopedLanguage english (false);
    // The reader still has the widest clip open here, so this also shows that a refused file
    // leaves it closed rather than on the earlier one.
    EXPECT_FALSE (reader.open (tooWide, error));
    EXPECT_FALSE (reader.isOpen());
    EXPECT_EQ (error, "The video's pictures are 8194 x 16, larger than 8192 x 8192 or empty.");
}

TEST (LibavVideoReader, FilesThatAreNoVideoGiveAReasonNotACrash)
{
    const auto folder = TestSupport::freshFolder ("not-video");

    const auto text = folder.getChildFile ("notes.mp4");
    text.replaceWithText ("these are words, not pictures\n");

    juce::MemoryBlock bytes;
    twoSecondClip().loadFileAsData (bytes);
    const auto truncated = folder.getChildFile ("truncated.mp4");
    truncated.replaceWithData (bytes.getData(), bytes.getSize() / 2);
    const auto headOnly = folder.getChildFile ("head.mp4");
    headOnly.replaceWithData (bytes.getData(), 64);

    const auto empty = folder.getChildFile ("empty.mp4");
    // A file of zero bytes exists, unlike "missing.mp4", which is never created; the two must give
    // different reasons.
    empty.create();

    // A sound file that opens normally, so it is refused for having no picture stream and not for
    // being unreadable.
    const auto soundOnly = makeVideo ("tone.wav", "sine=frequency=440:duration=0.5", {});

    struct Case
    {
        const char* what;
        juce::File file;
        const char* errorStart;
    };
    // Only the start of each message is compared, because what follows the colon depends on the
    // file. The two cut-off files are held to even fewer words.
    const Case cases[] = {
        { "missing", folder.getChildFile ("missing.mp4"), "The video file was not found." },
        { "text", text, "This file could not be opened as a video: " },
        { "empty", empty, "This file could not be opened as a video: " },
        { "the first 64 bytes", headOnly, "This file could not" },
        { "the first half (its index is at the end)", truncated, "This file could not" },
        { "sound only", soundOnly, "This file holds no video." },
    };

    const ScopedLanguage english (false);
    for (const auto& c : cases)
    {
        LibavVideoReader reader;
        juce::String error;
        EXPECT_FALSE (reader.open (c.file, error)) << c.what;
        EXPECT_TRUE (error.startsWith (c.errorStart)) << c.what << ": " << error;
        EXPECT_FALSE (reader.isOpen()) << c.what;
        EXPECT_EQ (reader.getDurationMs(), 0.0) << c.what;

        // The same error string is passed again, so the check below also shows that readFrameAt
        // replaces the reason left by open with its own.
        juce::Image frame;
        EXPECT_FALSE (reader.readFrameAt (0.0, frame, error)) << c.what;
        EXPECT_EQ (error, "No video file is open.") << c.what;
        EXPECT_FALSE (frame.isValid()) << c.what;
    }
}
