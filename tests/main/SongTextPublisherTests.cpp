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

// A song handed over again after its list of tracks cleared its notes of writes shares the tracks
// not written since with the song handed over last, uncompared; a track written since, and every
// track once the notes were cleared after the last hand-over, is taken as it stands. The text the
// worker makes is the song's own at every step.
TEST (SongTextPublisher, ASongHandedOverAgainTakesEveryTrackItsListNotedAsWrittenAndSharesTheRest)
{
    CrashSaveCopy crashCopy (TestSupport::freshFolder ("song-text-publisher-notes").getChildFile ("recovery.tesk"));
    Heard heard;
    SongTextPublisher publisher (crashCopy, [&heard] (juce::int64 hash, bool saved) { heard.emplace_back (hash, saved); });
    auto song = BenchSongs::largeSong (3000);
    ASSERT_GE (song.tracks.size(), 3u);
    publisher.publish (MusicProject());
    const auto textIsTheSongs = [&]
    {
        publisher.waitUntilDelivered();
        return ! heard.empty() && heard.back().first == hashOf (song);
    };

    song.tracks.forgetWrites();
    publisher.publish (song);
    const auto first = publisher.lastHandedOver().song;
    EXPECT_TRUE (textIsTheSongs());
    publisher.publish (song);
    EXPECT_EQ (publisher.lastHandedOver().song, first) << "nothing written: the same song";

    // Only the written track is taken anew; the others stay the records handed over before.
    song.tracks[1].name = "Renamed";
    publisher.publish (song);
    const auto second = publisher.lastHandedOver().song;
    EXPECT_EQ (second->tracks[1]->name, "Renamed");
    EXPECT_EQ (second->tracks[0], first->tracks[0]);
    EXPECT_EQ (second->tracks[2], first->tracks[2]);
    EXPECT_TRUE (textIsTheSongs());

    // Written, then the notes cleared before the next hand-over: the track must still be taken.
    song.tracks[2].name = "Written before the clear";
    song.tracks.forgetWrites();
    publisher.publish (song);
    EXPECT_EQ (publisher.lastHandedOver().song->tracks[2]->name, "Written before the clear");
    EXPECT_TRUE (textIsTheSongs());

    // A copy of the song notes every track as written: its tracks are compared, not assumed.
    auto copy = song;
    copy.tracks.forgetWrites();
    song.tracks[0].name = "Changed in the original";
    publisher.publish (copy);
    EXPECT_NE (publisher.lastHandedOver().song->tracks[0]->name, "Changed in the original");
    EXPECT_TRUE (publisher.lastHandedOver().song->tracks[0]->name.isNotEmpty());
}

// What the notes promise is taken on trust: a track not noted as written is the earlier state's
// record at its place even when that record says otherwise, so no note-by-note comparison runs.
TEST (SongTextPublisher, ATrackNotNotedAsWrittenIsTheEarlierRecordUncompared)
{
    auto song = BenchSongs::largeSong (3000);
    song.tracks.forgetWrites();
    auto before = SharedSongState::of (song, {}, true);
    auto differing = std::make_shared<MusicTrack> (*before.tracks[0]);
    differing->name = "Not the song's";
    before.tracks[0] = differing;
    song.tracks[1].name = "Written";

    const auto state = SharedSongState::ofWrittenSince (song, before, before.tracks, true);
    EXPECT_EQ (state.tracks[0], before.tracks[0]);
    EXPECT_EQ (state.tracks[1]->name, "Written");
    EXPECT_NE (state.tracks[1], before.tracks[1]);
    EXPECT_EQ (state.tracks.size(), song.tracks.size());
}
