#include "app/foundation/AtomicFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

namespace
{
    int modeOf (const juce::File& file)
    {
        struct stat info {};
        ::stat (file.getFullPathName().toRawUTF8(), &info);
        return (int) (info.st_mode & 07777);
    }
}

TEST (AtomicWrite, ReplacesTheFileWholeAndLeavesNoOtherFileBehind)
{
    const auto folder = TestSupport::freshFolder ("atomic-basic");
    const auto target = folder.getChildFile ("Song.tesk");
    const auto neighbour = folder.getChildFile ("Song.tmp");   // a user's file of the old temporary name
    ASSERT_TRUE (neighbour.replaceWithText ("mine"));

    const auto text = juce::String::fromUTF8 ("{\"name\": \"caf\xC3\xA9\"}\r\nsecond line");
    ASSERT_TRUE (AtomicFile::writeText (target, text));
    juce::MemoryBlock bytes;
    target.loadFileAsData (bytes);
    EXPECT_EQ (bytes, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));

    ::chmod (target.getFullPathName().toRawUTF8(), 0640);
    ASSERT_TRUE (AtomicFile::writeText (target, "new"));
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_EQ (modeOf (target), 0640);

    EXPECT_EQ (neighbour.loadFileAsString(), "mine");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 2);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}

TEST (AtomicWrite, WritesThroughALinkAndRefusesWhatItCannotWrite)
{
    const auto folder = TestSupport::freshFolder ("atomic-link");
    const auto real = folder.getChildFile ("real.tesk");
    ASSERT_TRUE (real.replaceWithText ("old"));
    const auto link = folder.getChildFile ("link.tesk");
    ASSERT_TRUE (real.createSymbolicLink (link, true));

    ASSERT_TRUE (AtomicFile::writeText (link, "through"));
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (real.loadFileAsString(), "through");

    EXPECT_FALSE (AtomicFile::writeText (folder.getChildFile ("missing/a.tesk"), "x"));
    EXPECT_FALSE (AtomicFile::writeText (folder, "x"));
    EXPECT_FALSE (AtomicFile::writeText (juce::File(), "x"));
}

TEST (AtomicWrite, AnOlderWriteNeverReplacesANewerOne)
{
    const auto target = TestSupport::freshFolder ("atomic-order").getChildFile ("Song.tesk");

    const auto autosaveTicket = AtomicFile::reserveWriteTicket();   // autosave captured the song here
    ASSERT_TRUE (AtomicFile::writeText (target, "manual save"));
    EXPECT_TRUE (AtomicFile::writeText (target, "older autosave", autosaveTicket));
    EXPECT_EQ (target.loadFileAsString(), "manual save");

    ASSERT_TRUE (AtomicFile::writeText (target, "later autosave", AtomicFile::reserveWriteTicket()));
    EXPECT_EQ (target.loadFileAsString(), "later autosave");
}

TEST (AtomicWrite, ConcurrentWritersLeaveOneCompleteText)
{
    const auto target = TestSupport::freshFolder ("atomic-threads").getChildFile ("Song.tesk");
    std::vector<juce::String> texts;
    for (int i = 0; i < 6; ++i)
        texts.push_back (juce::String::repeatedString (juce::String (i), 200000 + i));

    std::vector<std::thread> writers;
    std::atomic<int> failures { 0 };
    for (const auto& text : texts)
        writers.emplace_back ([&target, &failures, text]
        {
            for (int round = 0; round < 10; ++round)
                if (! AtomicFile::writeText (target, text))
                    ++failures;
        });
    for (auto& writer : writers)
        writer.join();

    EXPECT_EQ (failures.load(), 0);
    EXPECT_NE (std::find (texts.begin(), texts.end(), target.loadFileAsString()), texts.end());
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

TEST (AtomicWrite, AFinishedFileReplacesTheTargetWithTheTargetsPermissions)
{
    const auto folder = TestSupport::freshFolder ("atomic-finished");
    const auto target = folder.getChildFile ("song.wav");
    const auto finished = folder.getChildFile ("song.wav.part");
    ASSERT_TRUE (target.replaceWithText ("old"));
    ::chmod (target.getFullPathName().toRawUTF8(), 0640);
    ASSERT_TRUE (finished.replaceWithText ("new"));

    ASSERT_TRUE (AtomicFile::replaceWith (finished, target));
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_EQ (modeOf (target), 0640);
    EXPECT_FALSE (finished.exists());

    // Neither a missing file nor a folder in the target's place changes anything.
    EXPECT_FALSE (AtomicFile::replaceWith (folder.getChildFile ("missing"), target));
    EXPECT_EQ (target.loadFileAsString(), "new");
    const auto occupied = folder.getChildFile ("occupied");
    ASSERT_TRUE (occupied.createDirectory() && finished.replaceWithText ("newer"));
    EXPECT_FALSE (AtomicFile::replaceWith (finished, occupied));
    EXPECT_TRUE (occupied.isDirectory());
    EXPECT_EQ (finished.loadFileAsString(), "newer");
}
