/*
 * Drives a writer that keeps the newest version of a text on disk as a base file plus a journal of
 * later changes, and checks what a restart would read from them. A text is a list of shared parts;
 * the tests replace some of them, hand the list to keep or keepUnchanged, and compare the folded
 * result with the parts joined in memory. Unless a test folds the target itself, folding is done
 * on a copy, because it consumes the journal while the writer still appends to the original.
 * Limits on the journal's size show that a small edit stays a small write.
 */
#include "app/foundation/CrashCopyJournal.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    using Part = std::shared_ptr<const std::string>;

    Part part (char fill, size_t bytes)
    {
        return std::make_shared<const std::string> (bytes, fill);
    }

    std::string joined (const CrashCopyJournal::Parts& parts)
    {
        std::string text;
        for (const auto& p : parts)
            text += *p;
        return text;
    }

    std::string contentOf (const juce::File& file)
    {
        // A file that can't be read leaves the block empty, so a missing target compares as an
        // empty text. The texts used here are plain ASCII, which the trip through juce::String
        // keeps byte for byte.
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes.toString().toStdString();
    }

    /** What the next start finds: the target and its journal copied away (the writer keeps
        going), folded there. */
    std::string foldedCopyOf (const juce::File& target, const juce::File& folder)
    {
        const auto copy = folder.getChildFile (target.getFileName());
        // The folder is reused from call to call. A journal left there by a failed fold would be
        // applied to the new copy if the target has none now, so both old files go first.
        copy.deleteFile();
        CrashCopyJournal::journalFor (copy).deleteFile();
        target.copyFileTo (copy);
        if (CrashCopyJournal::journalFor (target).existsAsFile())
            CrashCopyJournal::journalFor (target).copyFileTo (CrashCopyJournal::journalFor (copy));
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
        // can't stand in a function that returns a string.
        EXPECT_TRUE (CrashCopyJournal::fold (copy));
        EXPECT_FALSE (CrashCopyJournal::journalFor (copy).exists()) << "a folded journal goes";
        return contentOf (copy);
    }
}

// Five parts of a megabyte: a large text, whose later versions go to the journal.
TEST (CrashCopyJournal, EachTextKeptFoldsBackWholeAndAnAppendCostsTheChangedParts)
{
    const auto folder = TestSupport::freshFolder ("crash-copy-journal");
    const auto target = folder.getChildFile ("copy.tesk");
    const auto elsewhere = folder.getChildFile ("next-start");
    elsewhere.createDirectory();
    const auto journal = CrashCopyJournal::journalFor (target);
    CrashCopyJournal disk (target);

    const auto separator = part (',', 2);
    CrashCopyJournal::Parts text { part ('a', 1 << 20), separator, part ('b', 1 << 20), separator, part ('c', 1 << 20),
                                   separator, part ('d', 1 << 20), separator, part ('e', 1 << 20) };
    ASSERT_TRUE (disk.keep (text));
    EXPECT_EQ (contentOf (target), joined (text)) << "the first text is written whole";
    EXPECT_FALSE (journal.exists());
    auto base = joined (text);

    struct Step
    {
        const char* what;
        size_t index;   // the part replaced
        char fill;
        bool whole;     // written whole again, the journal gone
    };
    // The base is 5 MiB and 8 bytes, so half of it is just over 2.5 MiB. Two steps leave about 2
    // MiB in the journal; a third would bring it to about 3 MiB, so the text is written whole
    // instead and becomes the new base. The fourth step starts a journal again. Each row builds on
    // the state the one before it left, so their order matters.
    const Step steps[] = {
        { "one part changed", 2, 'B', false },
        { "another part changed", 6, 'D', false },
        { "the journal past half the base", 0, 'A', true },
        { "after the new base", 4, 'C', false },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        // getSize gives 0 for a file that doesn't exist, so the growth also comes out right for
        // the first append after a whole write.
        const auto journalBefore = journal.getSize();
        text[step.index] = part (step.fill, 1 << 20);
        ASSERT_TRUE (disk.keep (text));
        EXPECT_EQ (foldedCopyOf (target, elsewhere), joined (text));
        if (step.whole)
        {
            // This follows the target and not the text: it moves only when the target is
            // rewritten, so the other branch can tell that an append left the file alone.
            base = joined (text);
            EXPECT_EQ (contentOf (target), base);
            EXPECT_FALSE (journal.exists());
        }
        else
        {
            EXPECT_EQ (contentOf (target), base) << "the base stays as it was";
            EXPECT_LT (journal.getSize() - journalBefore, (1 << 20) + 4096) << "an append holds the changed part only";
        }
    }

    disk.remove();
    EXPECT_FALSE (target.exists());
    EXPECT_FALSE (journal.exists());
}

TEST (CrashCopyJournal, ATornAppendOrAJournalOfAnotherBaseFoldsToWhatIsWhole)
{
    const auto folder = TestSupport::freshFolder ("crash-copy-journal-torn");
    const auto target = folder.getChildFile ("copy.tesk");
    const auto elsewhere = folder.getChildFile ("next-start");
    elsewhere.createDirectory();
    const auto journal = CrashCopyJournal::journalFor (target);
    CrashCopyJournal disk (target);

    // The base is 9 MiB, and the two edits below add about 2 MiB against a half of 4.5 MiB, so
    // both stay in the journal.
    CrashCopyJournal::Parts text { part ('a', 8 << 20), part ('b', 1 << 20) };
    ASSERT_TRUE (disk.keep (text));
    text[1] = part ('B', 1 << 20);
    ASSERT_TRUE (disk.keep (text));
    const auto firstEdit = joined (text);
    const auto whole = journal.getSize();
    text[1] = part ('x', 1 << 20);
    ASSERT_TRUE (disk.keep (text));

    // A kill in the middle of the second append: what it wrote is ignored, whatever its length.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (journal.loadFileAsData (bytes));
    // The cuts take off one byte, five bytes, half a megabyte, and all but the first byte of the
    // second append: with bytes.getSize() - whole - 1 removed, whole + 1 bytes remain. No cut
    // reaches into the first append, so the first edit must come back from each.
    for (const auto cut : { (juce::int64) 1, (juce::int64) 5, (juce::int64) (1 << 19), (juce::int64) bytes.getSize() - whole - 1 })
    {
        SCOPED_TRACE (cut);
        ASSERT_TRUE (journal.replaceWithData (bytes.getData(), bytes.getSize() - (size_t) cut));
        EXPECT_EQ (foldedCopyOf (target, elsewhere), firstEdit);
    }
    ASSERT_TRUE (journal.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_EQ (foldedCopyOf (target, elsewhere), joined (text));

    // A target written since (a crash's whole copy, here of the same size) is not the base the
    // journal names.
    const std::string crashCopy (9 << 20, 'z');
    // Both texts are 9 MiB, so comparing sizes alone couldn't tell this target from the journal's
    // base. The fold must still succeed, leave the target as it is and drop the journal.
    ASSERT_TRUE (target.replaceWithData (crashCopy.data(), crashCopy.size()));
    EXPECT_TRUE (CrashCopyJournal::fold (target));
    EXPECT_EQ (contentOf (target), crashCopy);
    EXPECT_FALSE (journal.exists());
}

TEST (CrashCopyJournal, ASavedSongLeavesNothingToRecoverAndALargeOneItsBaseForTheNextChange)
{
    const auto folder = TestSupport::freshFolder ("crash-copy-journal-saved");
    const auto target = folder.getChildFile ("copy.tesk");
    const auto elsewhere = folder.getChildFile ("next-start");
    elsewhere.createDirectory();
    const auto offered = elsewhere.getChildFile (target.getFileName());
    CrashCopyJournal disk (target);

    CrashCopyJournal::Parts small { part ('s', 1000) };
    ASSERT_TRUE (disk.keep (small));
    ASSERT_TRUE (disk.keepUnchanged (small));
    EXPECT_FALSE (target.exists()) << "a small song's copy simply goes";

    CrashCopyJournal::Parts text { part ('a', 8 << 20), part ('b', 1 << 20) };
    ASSERT_TRUE (disk.keepUnchanged (text));
    EXPECT_EQ (contentOf (target), joined (text)) << "kept as the base";
    // Called for its effect on the copy: a copy that still exists after the fold would be offered
    // for recovery. The returned text isn't needed.
    foldedCopyOf (target, elsewhere);
    EXPECT_FALSE (offered.exists()) << "nothing to recover";

    text[1] = part ('B', 1 << 20);
    ASSERT_TRUE (disk.keep (text));
    // This bounds the whole journal and not just its growth, so whatever it holds besides the
    // changed part must fit in the 4096 bytes.
    EXPECT_LT (CrashCopyJournal::journalFor (target).getSize(), (1 << 20) + 4096) << "the first change is appended";
    EXPECT_EQ (foldedCopyOf (target, elsewhere), joined (text));

    ASSERT_TRUE (disk.keepUnchanged (text));
    foldedCopyOf (target, elsewhere);
    EXPECT_FALSE (offered.exists()) << "saved again: nothing to recover";
}

// A kill during a whole rewrite or during the start's fold leaves its temporary beside the
// target; the next fold removes it, with or without a journal to fold, and folds as before.
TEST (CrashCopyJournal, AFoldRemovesTheTemporariesAKillLeftAndFoldsAsBefore)
{
    const auto folder = TestSupport::freshFolder ("crash-copy-journal-leftovers");
    const auto target = folder.getChildFile ("copy.tesk");
    const juce::File leftovers[] = { target.getSiblingFile ("copy.tesk.writing"), target.getSiblingFile ("copy.tesk.folding") };

    for (const bool journalled : { false, true })
    {
        SCOPED_TRACE (journalled ? "with a journal" : "without a journal");
        CrashCopyJournal disk (target);
        CrashCopyJournal::Parts text { part ('a', 8 << 20), part ('b', 1 << 20) };
        ASSERT_TRUE (disk.keep (text));
        if (journalled)
        {
            text[1] = part ('B', 1 << 20);
            ASSERT_TRUE (disk.keep (text));
            ASSERT_TRUE (CrashCopyJournal::journalFor (target).existsAsFile());
        }
        for (const auto& leftover : leftovers)
            ASSERT_TRUE (leftover.replaceWithText (juce::String::repeatedString ("x", 3000)));

        // The target itself is folded here, since foldedCopyOf copies just the target and its
        // journal and would leave the temporaries behind.
        EXPECT_TRUE (CrashCopyJournal::fold (target));
        for (const auto& leftover : leftovers)
            EXPECT_FALSE (leftover.exists()) << leftover.getFileName();
        EXPECT_EQ (contentOf (target), joined (text));
        EXPECT_FALSE (CrashCopyJournal::journalFor (target).exists());
    }
}

// A track's text runs to tens of megabytes in a large song, and an edit changes a few of its bytes:
// the journal gets the bytes that changed, and each text still folds back byte for byte.
TEST (CrashCopyJournal, AnEditedPartCostsTheBytesItChangedAndFoldsBackWhole)
{
    const auto folder = TestSupport::freshFolder ("crash-copy-journal-bytes");
    const auto target = folder.getChildFile ("copy.tesk");
    const auto elsewhere = folder.getChildFile ("next-start");
    elsewhere.createDirectory();
    const auto journal = CrashCopyJournal::journalFor (target);

    // Text as a track's is: no long runs of one byte, so that what two versions share is found, not guessed.
    const auto trackText = [] (int seed, size_t bytes)
    {
        // A fixed seed gives the same notes on each run. The text ends on a whole note, so it may
        // be some bytes longer than asked.
        juce::Random random (seed);
        std::string text;
        text.reserve (bytes);
        while (text.size() < bytes)
            text += "{\"pitch\": " + std::to_string (36 + random.nextInt (60)) + ", \"start\": " + std::to_string (random.nextInt (100000)) + "},\r\n";
        return std::make_shared<const std::string> (text);
    };
    const auto edited = [] (const Part& before, size_t at, size_t removed, const std::string& inserted)
    {
        auto text = *before;
        text.replace (at, removed, inserted);
        return std::make_shared<const std::string> (text);
    };

    CrashCopyJournal disk (target);
    const auto separator = part (',', 2);
    CrashCopyJournal::Parts text { part ('{', 100), trackText (1, 3 << 19), separator, trackText (2, 3 << 19), separator,
                                   trackText (3, 3 << 19), part ('}', 100) };
    ASSERT_TRUE (disk.keep (text));

    struct Step
    {
        const char* what;
        std::function<void (CrashCopyJournal::Parts&)> change;
        juce::int64 mostAppended;   // bytes the journal may grow by
    };
    // The limits add up to about 1.71 million bytes, less than half of the roughly 4.72 million in
    // the base, so the steps fit in one journal without a whole rewrite. The new part and then the
    // separator are inserted at index 6, which puts the part at 7, where the last row edits it. In
    // the row changed all over, two one-byte edits lie almost the full part apart, so its limit
    // allows for the whole part.
    const Step steps[] = {
        { "a note's pitch changed", [&] (auto& t) { t[3] = edited (t[3], 1 << 20, 2, "99"); }, 4096 },
        { "the same part changed again elsewhere", [&] (auto& t) { t[3] = edited (t[3], 1200000, 1, "7"); }, 4096 },
        { "a note added at the start of another", [&] (auto& t) { t[1] = edited (t[1], 0, 0, "{\"pitch\": 60},\r\n"); }, 4096 },
        { "the last note of a part removed", [&] (auto& t) { t[5] = edited (t[5], t[5]->size() - 40, 40, ""); }, 4096 },
        { "two parts changed at once", [&] (auto& t) { t[1] = edited (t[1], 500, 3, "abc"); t[5] = edited (t[5], 900000, 0, "xyz"); }, 4096 },
        { "a part's notes changed all over", [&] (auto& t) { t[3] = edited (edited (t[3], 10, 1, "1"), t[3]->size() - 10, 1, "2"); },
          (3 << 19) + 4096 },
        { "the text around the parts changed", [&] (auto& t) { t[0] = part ('[', 100); }, 4096 },
        { "a part added", [&] (auto& t) { t.insert (t.begin() + 6, trackText (4, 100000)); t.insert (t.begin() + 6, separator); }, 100000 + 4096 },
        { "the new part edited", [&] (auto& t) { t[7] = edited (t[7], 50000, 5, ""); }, 4096 },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const auto before = journal.getSize();
        step.change (text);
        ASSERT_TRUE (disk.keep (text));
        EXPECT_EQ (foldedCopyOf (target, elsewhere), joined (text));
        EXPECT_LE (journal.getSize() - before, step.mostAppended);
    }

    // A kill in the middle of the last append leaves the text before it.
    const auto complete = journal.getSize();
    const auto previous = joined (text);
    text[3] = edited (text[3], 123456, 4, "5555");
    ASSERT_TRUE (disk.keep (text));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (journal.loadFileAsData (bytes));
    // The loop ends before the whole append is cut off, so at least one byte of it stays. Steps of
    // 29 bytes try places all along it without copying and folding the base once for each byte.
    for (auto cut = (juce::int64) 1; cut < (juce::int64) bytes.getSize() - complete; cut += 29)
    {
        SCOPED_TRACE (cut);
        ASSERT_TRUE (journal.replaceWithData (bytes.getData(), bytes.getSize() - (size_t) cut));
        ASSERT_EQ (foldedCopyOf (target, elsewhere), previous);
    }
}
