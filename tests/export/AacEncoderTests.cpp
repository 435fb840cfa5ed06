/*
 * Drives writeBuffer with m4a settings, which hands a temporary WAV to an ffmpeg process and moves
 * the result over the target file. The first test needs a working ffmpeg on PATH and decodes its
 * output again to compare the sound. The others point PATH at a folder with a shell script called
 * ffmpeg, or with none, to control how the encoder behaves. After an export, the folder listing
 * shows whether a temporary file was left behind, and the old text in song.m4a shows whether a
 * failed or cancelled export kept it.
 */
#include "export/AudioFileWriter.h"
#include "export/FfmpegAacCodec.h"

#include "audio/AudioTestHelpers.h"
#include "export/ExportTestSupport.h"
#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <thread>

namespace
{
    using Settings = AudioExporter::Settings;

    Settings aacAt (double rate, int kbps)
    {
        Settings settings;
        settings.format = Settings::m4a;
        settings.sampleRate = rate;
        settings.bitrateKbps = kbps;
        return settings;
    }

    /** A folder holding an executable "ffmpeg" shell script with the given body, the only folder on PATH. */
    struct FakeEncoder
    {
        explicit FakeEncoder (const juce::String& body)
            : folder (TestSupport::freshFolder ("fake-ffmpeg")),
              path ("PATH", folder.getFullPathName())
        {
            const auto script = folder.getChildFile ("ffmpeg");
            // The script sets its own PATH because it inherits one that holds only this folder,
            // where dirname and seq would not be found. Plain "\n" endings and no byte order mark
            // keep "#!/bin/sh" intact as the first line.
            script.replaceWithText ("#!/bin/sh\nPATH=/usr/bin:/bin\n" + body + "\n", false, false, "\n");
            ::chmod (script.getFullPathName().toRawUTF8(), 0755);
        }

        // Must stay declared before path: members are initialised in declaration order, and path
        // reads the folder's name.
        juce::File folder;
        TestSupport::ScopedEnvironmentVariable path;
    };

    // Directory order is up to the file system, so the names are sorted to let callers compare the
    // whole list. A leftover temporary file then shows up as an extra name.
    juce::StringArray filesIn (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false))
            names.add (entry.getFile().getFileName());
        names.sort (false);
        return names;
    }
}

TEST (AacEncoder, AnM4aDecodesBackToTheSameSound)
{
    const auto folder = TestSupport::freshFolder ("aac-real");
    // Both passes use the same song.m4a, so the second one also covers replacing an existing file.
    for (const double rate : { 44100.0, 48000.0 })
    {
        const auto file = folder.getChildFile ("song.m4a");
        std::vector<double> progress;
        juce::String error;
        ASSERT_TRUE (writeBuffer (ExportTestSupport::testSignal ((int) rate, rate), file, aacAt (rate, 128),
                                  [&] (double p) { progress.push_back (p); }, 0.85, 1.0, &error)) << error;
        // The bounds passed in, 0.85 and 1.0, are the only two reports expected; nothing is
        // reported in between.
        EXPECT_EQ (progress, (std::vector<double> { 0.85, 1.0 }));
        EXPECT_GT (file.getSize(), 1024);
        EXPECT_EQ (filesIn (folder), juce::StringArray ({ "song.m4a" }));

        const auto decoded = folder.getChildFile ("decoded.wav");
        const auto run = FfmpegAacCodec::decodeToWav (file, decoded);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        double readRate = 0.0;
        const auto back = ExportTestSupport::readAudioFile (decoded, &readRate);
        // Removed so that the next pass finds song.m4a alone in the folder.
        decoded.deleteFile();

        EXPECT_EQ (readRate, rate);
        ASSERT_EQ (back.getNumChannels(), 2);
        // AAC codes blocks of 1024 samples and pads the ends, so the length may differ by up to
        // two blocks.
        EXPECT_NEAR (back.getNumSamples(), rate, 2048.0);
        // Measures from 0.2 s to 0.7 s, away from the codec's edges: at 44100 Hz that is 22050
        // samples from sample 8820.
        const auto start = (int) (0.2 * rate), length = (int) (0.5 * rate);
        EXPECT_NEAR (AudioTestHelpers::toneMagnitude (back, 0, start, length, 441.0, rate), 0.5, 0.05) << rate;
        EXPECT_NEAR (AudioTestHelpers::toneMagnitude (back, 1, start, length, 1000.0, rate), 0.25, 0.03) << rate;
        // The 1000 Hz tone belongs to the right channel, so finding it on the left would mean
        // mixed or swapped channels.
        EXPECT_LT (AudioTestHelpers::toneMagnitude (back, 0, start, length, 1000.0, rate), 0.02) << rate;
    }
}

TEST (AacEncoder, TheEncoderGetsATemporaryWavAndItsResultIsMovedIntoPlace)
{
    // The fake encoder records its arguments and writes "encoded" to the file named last.
    const FakeEncoder encoder ("for a; do last=\"$a\"; done\n"
                               "printf '%s\\n' \"$@\" > \"$(dirname \"$last\")/arguments.txt\"\n"
                               "echo encoded > \"$last\"");
    const auto folder = TestSupport::freshFolder ("aac-arguments");
    const auto file = folder.getChildFile ("song.m4a");
    ASSERT_TRUE (file.replaceWithText ("previous export"));

    juce::String error;
    ASSERT_TRUE (writeBuffer (ExportTestSupport::testSignal (1000, 44100.0), file, aacAt (44100.0, 128), {}, 0.85, 1.0, &error)) << error;
    EXPECT_EQ (file.loadFileAsString(), "encoded\n");

    juce::StringArray arguments;
    arguments.addLines (folder.getChildFile ("arguments.txt").loadFileAsString().trimEnd());
    // Six leading options, the source, seven encoding options and the destination make 15, so the
    // source is at index 6 and the destination at 14.
    ASSERT_EQ (arguments.size(), 15) << arguments.joinIntoString (" ");
    const auto source = arguments[6];
    EXPECT_EQ (arguments.joinIntoString (" ", 0, 6), "-nostdin -hide_banner -loglevel error -y -i");
    EXPECT_TRUE (source.startsWith (folder.getChildFile ("song.m4a.tmp-").getFullPathName()) && source.endsWith (".wav")) << source;
    EXPECT_EQ (arguments.joinIntoString (" ", 7, 7), "-vn -c:a aac -b:a 128000 -f ipod");
    // Both temporary names share one stem: dropping ".wav" from the source and adding ".m4a" gives
    // the destination.
    EXPECT_EQ (arguments[14], source.dropLastCharacters (4) + ".m4a");
    // The fake encoder wrote arguments.txt itself; the temporary WAV and M4A must both be gone.
    EXPECT_EQ (filesIn (folder), juce::StringArray ({ "arguments.txt", "song.m4a" }));
}

TEST (AacEncoder, EncoderFailuresNameTheToolAndKeepTheOldFile)
{
    const auto folder = TestSupport::freshFolder ("aac-failures");
    const auto file = folder.getChildFile ("song.m4a");
    ASSERT_TRUE (file.replaceWithText ("previous export"));

    struct Case { const char* name; const char* script; const char* expected; };
    const juce::String longText = juce::String::repeatedString ("x", 300);
    // A null expected text stands for the long case: printf emits one x per number from seq, 300
    // in all, and the message keeps the first 240 plus "...". The last case shows that exit code 0
    // is not enough without an output file.
    const Case cases[] = {
        { "long diagnostics", "printf 'x%.0s' $(seq 300) >&2; exit 1", nullptr },
        { "short diagnostics", "echo 'Unknown encoder aac' >&2; exit 1", "ffmpeg failed: Unknown encoder aac" },
        { "silent error", "exit 3", "ffmpeg failed: ffmpeg exited with an error." },
        { "success without a file", "exit 0", "ffmpeg failed: ffmpeg exited with an error." },
    };
    for (const auto& c : cases)
    {
        const FakeEncoder encoder (c.script);
        const ScopedLanguage english (false);
        juce::String error;
        EXPECT_FALSE (writeBuffer (ExportTestSupport::testSignal (1000, 48000.0), file, aacAt (48000.0, 192), {}, 0.85, 1.0, &error)) << c.name;
        EXPECT_EQ (error, c.expected != nullptr ? juce::String (c.expected)
                                                : "ffmpeg failed: " + longText.substring (0, 240) + "...") << c.name;
        EXPECT_EQ (file.loadFileAsString(), "previous export");
        EXPECT_EQ (filesIn (folder), juce::StringArray ({ "song.m4a" })) << c.name;
    }

    // This folder holds only song.m4a, so there is no ffmpeg to start.
    const TestSupport::ScopedEnvironmentVariable noEncoder ("PATH", folder.getFullPathName());
    const ScopedLanguage japanese (true);
    juce::String error;
    EXPECT_FALSE (writeBuffer (ExportTestSupport::testSignal (1000, 48000.0), file, aacAt (48000.0, 192), {}, 0.85, 1.0, &error));
    EXPECT_EQ (error, juce::String::fromUTF8 ("ffmpeg失敗: ffmpegを起動できませんでした。"));
    EXPECT_EQ (filesIn (folder), juce::StringArray ({ "song.m4a" }));
}

TEST (AacEncoder, CancellingKillsTheEncoderAndLeavesNoTrace)
{
    // The encoder starts a helper of its own and waits: the cancel must end both.
    const FakeEncoder encoder ("/bin/sleep 60 &\necho $! > \"$(dirname \"$0\")/helper.pid\"\nwait");
    const auto folder = TestSupport::freshFolder ("aac-cancel");
    const auto file = folder.getChildFile ("song.m4a");
    ASSERT_TRUE (file.replaceWithText ("previous export"));

    auto settings = aacAt (44100.0, 192);
    settings.cancelFlag = std::make_shared<std::atomic<bool>> (false);
    // Waits for the helper's process id to be written, so the cancel arrives while the encoder is
    // running and not before it starts.
    std::thread canceller ([&]
    {
        TestSupport::waitUntil ([&] { return encoder.folder.getChildFile ("helper.pid").getSize() > 0; }, 10000);
        settings.cancelFlag->store (true);
    });

    juce::String error;
    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (writeBuffer (ExportTestSupport::testSignal (44100, 44100.0), file, settings, {}, 0.85, 1.0, &error));
    const auto elapsed = juce::Time::getMillisecondCounter() - started;
    // Joined before the ASSERT below, which returns from the test on failure; destroying a thread
    // that is still joinable would terminate the program.
    canceller.join();

    // A cancel returns false like a failure, but leaves the error text empty.
    EXPECT_TRUE (error.isEmpty()) << error;
    // The script would wait 60 seconds for its helper, so returning within 20 means it was stopped
    // and did not finish by itself.
    EXPECT_LT (elapsed, 20000u);
    EXPECT_EQ (file.loadFileAsString(), "previous export");
    EXPECT_EQ (filesIn (folder), juce::StringArray ({ "song.m4a" }));

    const auto helper = encoder.folder.getChildFile ("helper.pid").loadFileAsString().trim().getIntValue();
    // Text that is not a number parses as 0, and kill with 0 would address the test's own process
    // group.
    ASSERT_GT (helper, 0);
    // Signal 0 sends nothing and only asks whether the process exists. It is polled because a
    // killed process keeps its id until it has been reaped.
    EXPECT_TRUE (TestSupport::waitUntil ([helper] { return ::kill (helper, 0) != 0; }, 5000));

    // A cancel before the encoder starts writes nothing at all.
    juce::String early;
    // The flag is still set from the first export.
    EXPECT_FALSE (writeBuffer (ExportTestSupport::testSignal (44100, 44100.0), file, settings, {}, 0.85, 1.0, &early));
    EXPECT_TRUE (early.isEmpty());
    EXPECT_EQ (filesIn (folder), juce::StringArray ({ "song.m4a" }));
}
