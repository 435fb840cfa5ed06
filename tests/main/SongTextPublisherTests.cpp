#include "main/SongTextPublisher.h"

#include "model/BackupManager.h"
#include "support/BenchSongs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    using Heard = std::vector<std::pair<juce::int64, bool>>;

    juce::int64 hashOf (const MusicProject& song)
    {
        return BackupManager::hashOfSongText (song.toJson());
    }
}

// A song taken as saved gets its hash from the worker, told apart from the songs around it however
// the worker's turns fall: it comes first and marked saved, even when a newer song took its turn
// at the worker, and the hash of a song handed over before it never comes after it.
TEST (SongTextPublisher, TheSongMarkedSavedGivesItsHashFirstEvenWhenANewerSongTookItsTurn)
{
    CrashSaveCopy crashCopy (TestSupport::freshFolder ("song-text-publisher").getChildFile ("recovery.tesk"));
    Heard heard;
    SongTextPublisher publisher (crashCopy, [&heard] (juce::int64 hash, bool saved) { heard.emplace_back (hash, saved); });

    // The first song is serialised at once: marked saved, its hash comes at once too.
    MusicProject first;
    publisher.publish (first);
    publisher.markLastAsSaved();
    ASSERT_EQ (heard, (Heard { { hashOf (first), false }, { hashOf (first), true } }));
    publisher.publish (first);
    EXPECT_FALSE (publisher.handedOverSinceSaved()) << "the same song again is no other song";

    // The worker is busy with a large song while the saved one is handed over, and the edit after
    // it takes the saved song's turn.
    publisher.publish (BenchSongs::largeSong (200000));
    auto saved = first;
    saved.tempoBpm = 101.0f;
    publisher.publish (saved);
    publisher.markLastAsSaved();
    EXPECT_FALSE (publisher.handedOverSinceSaved());
    auto edited = saved;
    edited.tempoBpm = 102.0f;
    publisher.publish (edited);
    EXPECT_TRUE (publisher.handedOverSinceSaved());
    publisher.waitUntilDelivered();
    EXPECT_TRUE (publisher.isIdle());

    // Whether the worker ran the saved song itself or the edit took its turn is the worker's
    // business: in the first case the saved song's hash also comes unmarked, after its mark.
    const Heard newerTookItsTurn { { hashOf (first), false }, { hashOf (first), true },
                                   { hashOf (saved), true }, { hashOf (edited), false } };
    const Heard savedRanItself { { hashOf (first), false }, { hashOf (first), true },
                                 { hashOf (saved), true }, { hashOf (saved), false }, { hashOf (edited), false } };
    EXPECT_TRUE (heard == newerTookItsTurn || heard == savedRanItself) << testing::PrintToString (heard);
    const auto heardByTheEnd = heard.size();
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    EXPECT_EQ (heard.size(), heardByTheEnd) << "nothing comes twice";
}
