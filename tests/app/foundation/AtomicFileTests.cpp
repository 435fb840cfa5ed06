/*
 * Checks that AtomicFile swaps in a file's new content whole, keeps the target's permissions, and
 * leaves files it does not own alone. The tests write through writeText, writeData and
 * replaceWith, then look at the bytes, the mode and the number of files in the folder. Write
 * tickets decide which of two writes is newer, and a file lock tells a temporary file still being
 * written from one whose writer has died. One test also goes through ProjectManager, as opening a
 * song cleans up too.
 */
#include "app/foundation/AtomicFile.h"
#include "model/MusicProject.h"
#include "model/ProjectManager.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
    // The mask keeps the permission bits and the setuid, setgid and sticky bits. The zeroed struct
    // makes a failed stat read as 0, which no check here expects.
    int atomicModeOf (const juce::File& file)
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

    // The accented letter takes two bytes in UTF-8 and the line ends in CR LF, so comparing raw
    // bytes shows that neither encoding nor line ends are changed.
    const auto text = juce::String::fromUTF8 ("{\"name\": \"caf\xC3\xA9\"}\r\nsecond line");
    ASSERT_TRUE (AtomicFile::writeText (target, text));
    juce::MemoryBlock bytes;
    target.loadFileAsData (bytes);
    EXPECT_EQ (bytes, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));

    ::chmod (target.getFullPathName().toRawUTF8(), 0640);
    ASSERT_TRUE (AtomicFile::writeText (target, "new"));
    EXPECT_EQ (target.loadFileAsString(), "new");
    // The new content arrives as another file, so the old file's mode has to be carried over to
    // it.
    EXPECT_EQ (atomicModeOf (target), 0640);

    // Bytes that are no text (a picture's, with NULs in it) go in as they are, in the same way.
    const unsigned char picture[] = { 0x89, 'P', 'N', 'G', 0x00, 0x0d, 0x0a, 0x1a, 0x00, 0xff };
    // The fifth byte is NUL, so handling this as text would keep only four of the ten bytes.
    ASSERT_TRUE (AtomicFile::writeData (target, juce::MemoryBlock (picture, sizeof (picture))));
    juce::MemoryBlock written;
    target.loadFileAsData (written);
    EXPECT_EQ (written, juce::MemoryBlock (picture, sizeof (picture)));
    EXPECT_EQ (atomicModeOf (target), 0640);

    EXPECT_EQ (neighbour.loadFileAsString(), "mine");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 2);
    // Temporary files have hidden names, so this count must include hidden files: the target and
    // the neighbour make 2, and a leftover would make 3.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}

TEST (AtomicWrite, WritesThroughALinkAndRefusesWhatItCannotWrite)
{
    const auto folder = TestSupport::freshFolder ("atomic-link");
    const auto real = folder.getChildFile ("real.tesk");
    ASSERT_TRUE (real.replaceWithText ("old"));
    const auto link = folder.getChildFile ("link.tesk");
    ASSERT_TRUE (real.createSymbolicLink (link, true));

    // Renaming over the link's own path would turn the link into a plain file and leave the real
    // file old, so the link has to be followed first.
    ASSERT_TRUE (AtomicFile::writeText (link, "through"));
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (real.loadFileAsString(), "through");

    // A missing parent folder is not created. A folder as target and an empty path fail as well.
    EXPECT_FALSE (AtomicFile::writeText (folder.getChildFile ("missing/a.tesk"), "x"));
    EXPECT_FALSE (AtomicFile::writeText (folder, "x"));
    EXPECT_FALSE (AtomicFile::writeText (juce::File(), "x"));
}

TEST (AtomicWrite, AnOlderWriteNeverReplacesANewerOne)
{
    const auto target = TestSupport::freshFolder ("atomic-order").getChildFile ("Song.tesk");

    // A ticket marks when the content was captured, not when it is written. This one is taken
    // before the manual save, so it counts as older although its write comes later.
    const auto autosaveTicket = AtomicFile::reserveWriteTicket();   // autosave captured the song here
    ASSERT_TRUE (AtomicFile::writeText (target, "manual save"));
    // Being overtaken is no error: the call reports success and leaves the newer text in place.
    EXPECT_TRUE (AtomicFile::writeText (target, "older autosave", autosaveTicket));
    EXPECT_EQ (target.loadFileAsString(), "manual save");

    ASSERT_TRUE (AtomicFile::writeText (target, "later autosave", AtomicFile::reserveWriteTicket()));
    EXPECT_EQ (target.loadFileAsString(), "later autosave");
}

TEST (AtomicWrite, ConcurrentWritersLeaveOneCompleteText)
{
    const auto target = TestSupport::freshFolder ("atomic-threads").getChildFile ("Song.tesk");
    std::vector<juce::String> texts;
    // Text i is the digit i repeated 200000 + i times, so 3 gives 200003 threes. A mixture of two
    // writers, or a cut-off text, matches none of the six.
    for (int i = 0; i < 6; ++i)
        texts.push_back (juce::String::repeatedString (juce::String (i), 200000 + i));

    std::vector<std::thread> writers;
    std::atomic<int> failures { 0 };
    // Each thread copies its text but shares the target and the counter by reference, which both
    // live until the threads are joined.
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
    // Any of the six may come last, so only completeness is checked, not which one won.
    EXPECT_NE (std::find (texts.begin(), texts.end(), target.loadFileAsString()), texts.end());
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

// A writer killed between naming its temporary file and renaming it leaves a hidden sibling; the
// next save of that song, or its next opening, removes it, while a write still in progress (its
// file locked by its writer) and every other file stay.
TEST (AtomicWrite, TheNextSaveOrOpeningRemovesTemporaryFilesOfKilledWritersOnly)
{
    const auto folder = TestSupport::freshFolder ("atomic-leftovers");
    const auto target = folder.getChildFile ("Song.tesk");
    // This must be a real project and not just some text, because ProjectManager loads it at the
    // end.
    ASSERT_TRUE (AtomicFile::writeText (target, MusicProject().toJson()));

    // A leftover is known by its name: a dot, the target's full name, a hexadecimal part and
    // ".tmp". The ".notes." file below has the same shape, but "notes" is not hexadecimal, so it
    // stays.
    const auto abandoned = folder.getChildFile (".Song.tesk.1a2b3c4d5e6f7081.tmp");
    const auto inProgress = folder.getChildFile (".Song.tesk.ff00.tmp");
    const juce::File others[] = { folder.getChildFile (".Other.tesk.1a2b.tmp"),    // another song's
                                  folder.getChildFile ("Song.tesk.tmp"),           // the user's own
                                  folder.getChildFile (".Song.tesk.notes.tmp") };
    for (const auto& file : { abandoned, inProgress, others[0], others[1], others[2] })
        ASSERT_TRUE (file.replaceWithText ("partial"));

    // A flock belongs to the open file, so this descriptor's lock also holds against another open
    // of the file in the same process. O_CLOEXEC keeps a child process from inheriting it and
    // holding the lock on.
    const int writer = ::open (inProgress.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (writer, 0);
    ASSERT_EQ (::flock (writer, LOCK_EX), 0);

    ASSERT_TRUE (AtomicFile::writeText (target, MusicProject().toJson()));
    EXPECT_FALSE (abandoned.exists());
    EXPECT_TRUE (inProgress.exists());
    for (const auto& other : others)
        EXPECT_TRUE (other.exists()) << other.getFileName();

    // Its writer is gone now: opening the song removes it.
    ::close (writer);
    MusicProject song;
    ProjectManager manager;
    ASSERT_TRUE (manager.loadProjectFromFile (song, target)) << manager.lastError;
    EXPECT_FALSE (inProgress.exists());
    for (const auto& other : others)
        EXPECT_TRUE (other.exists()) << other.getFileName();
}

TEST (AtomicWrite, AFinishedFileReplacesTheTargetWithTheTargetsPermissions)
{
    const auto folder = TestSupport::freshFolder ("atomic-finished");
    const auto target = folder.getChildFile ("song.wav");
    // A rename works only within one file system, so the finished file is put beside its target.
    const auto finished = folder.getChildFile ("song.wav.part");
    ASSERT_TRUE (target.replaceWithText ("old"));
    ::chmod (target.getFullPathName().toRawUTF8(), 0640);
    ASSERT_TRUE (finished.replaceWithText ("new"));

    ASSERT_TRUE (AtomicFile::replaceWith (finished, target));
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_EQ (atomicModeOf (target), 0640);
    EXPECT_FALSE (finished.exists());

    // Neither a missing file nor a folder in the target's place changes anything.
    EXPECT_FALSE (AtomicFile::replaceWith (folder.getChildFile ("missing"), target));
    EXPECT_EQ (target.loadFileAsString(), "new");
    const auto occupied = folder.getChildFile ("occupied");
    // The first replacement moved the finished file away, so it is written again for the folder
    // case.
    ASSERT_TRUE (occupied.createDirectory() && finished.replaceWithText ("newer"));
    EXPECT_FALSE (AtomicFile::replaceWith (finished, occupied));
    EXPECT_TRUE (occupied.isDirectory());
    // After a refusal the finished file is still there with its content, so the caller loses
    // nothing.
    EXPECT_EQ (finished.loadFileAsString(), "newer");
}
