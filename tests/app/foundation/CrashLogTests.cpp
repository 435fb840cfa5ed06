/*
 * Covers what a crash leaves behind, from the smallest piece to the whole program: the dated
 * header, the copy of the song held ready in memory, and the race between the crash's write and a
 * slower disk writer. The CrashSaveCopy tests call writeNow directly in place of a signal handler
 * and look at the file it wrote. The last test starts the real application, ends it with SIGSEGV
 * twice, and reads the log and the recovery file after each crash.
 */
#include "app/foundation/CrashLog.h"
#include "app/CrashRecovery.h"
#include "app/foundation/CrashSaveCopy.h"
#include "model/MusicProject.h"

#include "support/TestSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <csignal>

namespace
{
    juce::String header (std::time_t utc, long offset)
    {
        // The text is taken by the returned length and not up to a terminator, so a result of 0
        // reads as an empty string.
        char buffer[96];
        const auto length = CrashLog::formatCrashHeader (utc, offset, buffer, sizeof (buffer));
        return juce::String (buffer, length);
    }
}

TEST (CrashLog, HeaderDatesTheCrashOnTheTwelveHourClock)
{
    struct Case
    {
        std::time_t utc;
        long offset;
        const char* text;
    };

    // 1704121200 is 1 Jan 2024 15:00 UTC, so nine hours ahead lands on midnight of the next day
    // and three hours behind on noon. The row with 0 and -3600 gives a time before the epoch,
    // which has to round down to the previous day. 2000 is a leap year although 2100 isn't, so
    // both century rules are covered.
    const Case cases[] = {
        { 1704121200, 9 * 3600, "2 Jan 2024 12:00:00am" },
        { 1704121200, -3 * 3600, "1 Jan 2024 12:00:00pm" },
        { 1704067200, 0, "1 Jan 2024 12:00:00am" },
        { 0, -3600, "31 Dec 1969 11:00:00pm" },
        { 951825600, 0, "29 Feb 2000 12:00:00pm" },
        { 1709251199, 0, "29 Feb 2024 11:59:59pm" },
        { 4107545947, 0, "1 Mar 2100 12:59:07am" },
        { 1704121200 + 3600 + 61, 0, "1 Jan 2024 4:01:01pm" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (header (c.utc, c.offset), "==== Crash " + juce::String (c.text) + " ====\r\n");

    // The handler's local time reads as JUCE's own local time does.
    const auto now = std::time (nullptr);
    std::tm local {};
    ::localtime_r (&now, &local);
    EXPECT_EQ (header (now, local.tm_gmtoff),
               "==== Crash " + juce::Time ((juce::int64) now * 1000).toString (true, true, true, false) + " ====\r\n");

    // The opening "==== Crash " alone takes 11 characters, so ten bytes can't hold a header; the
    // formatter must then return 0 and not a cut text.
    char tiny[10];
    EXPECT_EQ (CrashLog::formatCrashHeader (now, 0, tiny, sizeof (tiny)), 0u);
}

TEST (CrashSaveCopy, WritesOnlyTheLatestPublishedCopy)
{
    const auto folder = TestSupport::freshFolder ("crash-save-copy");
    const auto target = folder.getChildFile ("recovery.tesk");
    CrashSaveCopy copy (target);

    EXPECT_FALSE (copy.writeNow());
    EXPECT_FALSE (target.exists());

    copy.publish ("{\"version\":1}");
    // A publish replaces the copy waiting before it, so only this second text may reach the file,
    // with its single LF turned into CR LF.
    copy.publish ("{\"line\":\"a\"}\n{\"b\":2}");
    ASSERT_TRUE (copy.writeNow());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (target.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), "{\"line\":\"a\"}\r\n{\"b\":2}");
    EXPECT_FALSE (target.getSiblingFile ("recovery.tesk.tmp").exists());

    // Line ends already CR LF stay as they are; LF at either end gets its CR.
    copy.publish ("\n{\"a\":1}\r\n{\"b\":2}\n");
    ASSERT_TRUE (copy.writeNow());
    EXPECT_EQ (target.loadFileAsString(), "\r\n{\"a\":1}\r\n{\"b\":2}\r\n");

    copy.clear();
    EXPECT_FALSE (copy.writeNow());
    EXPECT_TRUE (target.existsAsFile()) << "clearing the copy leaves an earlier file alone";

    // The parent folder doesn't exist, and writeNow has to report the failure.
    CrashSaveCopy unwritable (folder.getChildFile ("missing/recovery.tesk"));
    unwritable.publish ("{}");
    EXPECT_FALSE (unwritable.writeNow());
}

TEST (CrashSaveCopy, TheDiskWriterNeverPutsAnOlderCopyOverTheOneTheCrashWrote)
{
    const auto folder = TestSupport::freshFolder ("crash-save-copy-disk");
    const auto target = folder.getChildFile ("recovery.tesk");
    CrashSaveCopy copy (target);
    // Copies are ordered by this number. It runs on through both rounds, since starting again at 1
    // would make the second round's copies look older than those already written.
    std::uint64_t generation = 0;
    const auto publish = [&copy, &generation] (const juce::String& text)
    {
        auto prepared = CrashSaveCopy::prepare (text);
        prepared->generation = ++generation;
        copy.publish (std::move (prepared));
    };
    // What the target holds; a long text shows as its start and its size.
    const auto onDisk = [&target]
    {
        // Shortened so that a failed comparison doesn't print all 48 MiB of the older copy.
        const auto text = target.loadFileAsString();
        return text.length() <= 64 ? text : text.substring (0, 16) + "... (" + juce::String (text.length()) + " characters)";
    };

    // The crash comes while the disk writer still writes an older copy, large enough to take a
    // while, and with the removal of a saved song's copy waiting behind it.
    for (const bool savedAfter : { false, true })
    {
        SCOPED_TRACE (savedAfter ? "a removal waits" : "a copy is being written");
        publish (juce::String::repeatedString ("o", 48 << 20));
        copy.keepOnDisk();
        if (savedAfter)
        {
            publish ("{\"saved\":true}");
            copy.keepUnchangedOnDisk();
        }
        publish ("{\"newest\":true}");
        // This call plays the crash and writes the newest copy while older work may still be under
        // way. The target is checked only after waitForDisk, because until then an older copy or a
        // waiting removal could still change it.
        ASSERT_TRUE (copy.writeNow());
        copy.waitForDisk();
        EXPECT_EQ (onDisk(), "{\"newest\":true}");

        // A copy newer than the crash's still reaches the disk.
        publish ("{\"later\":true}");
        copy.keepOnDisk();
        copy.waitForDisk();
        EXPECT_EQ (onDisk(), "{\"later\":true}");
    }
}

TEST (CrashLog, AFatalSignalAppendsADatedBacktraceBlockPerCrashAndLeavesTheSongBehind)
{
    if (! TestSupport::hasDisplay())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const auto root = TestSupport::freshFolder ("crash-log");
    const auto environment = TestSupport::launchEnvironment (root, true);
    const auto crashLog = root.getChildFile ("data/brindlestave-crash.log");
    const auto recovery = root.getChildFile ("data").getChildFile (CrashLog::kRecoveryFileName);

    for (int crash = 1; crash <= 2; ++crash)
    {
        const auto previous = crashLog.loadFileAsString();
        TestSupport::BackgroundProcess app ({ TestSupport::appBinary().getFullPathName() }, environment);
        ASSERT_TRUE (TestSupport::waitUntil ([&] {
            return root.getChildFile ("share/applications/brindlestave.desktop").existsAsFile();
        }, 30000));
        // The file serves as the sign that the application is up. Left in place, it would end the
        // second round's wait before the new process was ready for the signal.
        root.getChildFile ("share/applications/brindlestave.desktop").deleteFile();

        ::kill (app.pid(), SIGSEGV);
        ASSERT_TRUE (TestSupport::waitUntil ([&] { return ! app.isRunning(); }, 10000));

        const auto text = crashLog.loadFileAsString();
        // In the first round the earlier log is empty and this holds for whatever follows; the
        // second round shows that the first block was kept.
        EXPECT_TRUE (text.startsWith (previous)) << "blocks are appended";
        EXPECT_EQ (TestSupport::countOf (text, "==== Crash "), crash);

        const auto block = text.substring (previous.length());
        EXPECT_TRUE (block.startsWith ("==== Crash "));
        EXPECT_TRUE (block.endsWith ("\r\n\r\n"));
        EXPECT_EQ (TestSupport::countOf (block, "\n"), TestSupport::countOf (block, "\r\n")) << "every line ends in CR LF";
        EXPECT_GE (TestSupport::countOf (block, "Brindlestave("), 3) << "frames of the program itself:\n" << block;

        MusicProject recovered;
        ASSERT_TRUE (recovered.fromJson (recovery.loadFileAsString())) << "the open song is left in the recovery file";
        // Nothing was edited before the signal, so the recovered song has as many tracks as a
        // newly made project.
        EXPECT_EQ (recovered.tracks.size(), MusicProject().tracks.size());
    }

    // The next start asks about the song left behind (the question stands beside the main window).
    juce::StringPairArray settings;
    settings.set ("alphaNoticeAccepted", "1");
    TestSupport::writeLaunchSettings (root, settings);
    const auto shot = root.getChildFile ("shot.png");
    TestSupport::BackgroundProcess restarted ({ TestSupport::appBinary().getFullPathName(), "--ui-shot=" + shot.getFullPathName() },
                                              environment);
    ASSERT_TRUE (TestSupport::waitUntil ([&] { return root.getChildFile ("shot-2.png").existsAsFile(); }, 30000));
    const auto question = juce::ImageFileFormat::loadFrom (root.getChildFile ("shot-2.png"));
    EXPECT_LT (question.getWidth(), 1400);
    EXPECT_TRUE (recovery.existsAsFile()) << "unanswered, the file stays";
}
