#include "model/BackupManager.h"
#include "model/SharedSongState.h"
#include "model/SongTextParts.h"

#include "support/BenchSongs.h"
#include "support/FixtureSong.h"
#include "support/SongBuilders.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    SongTextParts::Text partsOf (const MusicProject& song)
    {
        const auto state = SharedSongState::of (song, {}, true);
        std::vector<SongTextParts::Part> tracks;
        for (const auto& track : state.tracks)
            tracks.push_back (SongTextParts::ofTrack (*track));
        return SongTextParts::assemble (state.fields, tracks);
    }

    std::string joined (const SongTextParts::Text& text)
    {
        std::string bytes;
        for (const auto& part : text.parts)
            bytes += *part;
        return bytes;
    }
}

// The crash copy, the backups and the autosave take the text put together from parts: it must be
// the song's file text byte for byte, and hash as that text does (or an autosave would never count
// as saved).
TEST (SongTextParts, TheTextPutTogetherIsTheSongsFileTextAndHashesAsIt)
{
    struct Case
    {
        const char* what;
        MusicProject song;
    };
    auto outOfRange = SongBuilders::twoTabSong();
    outOfRange.tempoBpm = 900.0f;
    outOfRange.tracks[0].volume = 7.0f;
    outOfRange.tabs[1].trackIndices.push_back (40);
    outOfRange.activeTabIndex = 1;
    outOfRange.markers.push_back ({ 960, "Verse \"one\", \\ \"tracks\": [], \"activeTabIndex\": 3" });
    auto withoutTracks = SongBuilders::emptySong();
    withoutTracks.ensureTabsExist();   // as every open song has them
    const Case cases[] = {
        { "the fixture song", FixtureSong::build (TestSupport::freshFolder ("song-text-parts-media")) },
        { "a song without tracks", withoutTracks },
        { "values out of range, a tab past the tracks, a marker spelling members", outOfRange },
        { "a large song", BenchSongs::largeSong (20000) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = c.song.toJson();
        const auto text = partsOf (c.song);
        EXPECT_EQ (joined (text), file.toStdString());
        EXPECT_EQ (text.hash, BackupManager::hashOfSongText (file));
        EXPECT_EQ (text.parts.size(), c.song.tracks.empty() ? 2u : 2 * c.song.tracks.size() + 1);

        // Another tab shown changes the text but not its hash.
        auto shown = c.song;
        shown.activeTabIndex = 1 - shown.activeTabIndex;
        EXPECT_EQ (partsOf (shown).hash, text.hash);
        EXPECT_EQ (joined (partsOf (shown)), shown.toJson().toStdString());
    }
}
