#include "main/ImportedTracksJob.h"

#include "app/foundation/Theme.h"
#include "model/TrackEquality.h"
#include "support/SongBuilders.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
    /** A song of three tracks: one in an automatic colour, one in a colour of its own, one whose
        volume lies past the song file's range. */
    std::shared_ptr<MusicProject> importedSong()
    {
        auto song = std::make_shared<MusicProject> (SongBuilders::emptySong());
        for (int pitch : { 60, 62, 64 })
            song->tracks.push_back (SongBuilders::track ({ { pitch, 0, 480 } }));
        song->tracks[0].colour = 0xff4a90d9u;
        song->tracks[1].colour = 0xff123456u;
        song->tracks[2].volume = 7.0f;
        return song;
    }
}

// The worker leaves the tracks as the song will hold them (changed as asked, in the colours of
// their places, held to the file's ranges) and hands over a copy and a prepared strip of each.
TEST (ImportedTracksJob, TracksComeBackReadyToJoinWithACopyAndAStripOfEach)
{
    const auto song = importedSong();
    std::optional<ImportedTracksJob::Result> result;
    ImportedTracksJob job (song, { 5, 48000.0, 256 }, [] (MusicTrack& track) { track.name = "Prepared " + track.name; },
                           [&result] (ImportedTracksJob::Result done) { result = std::move (done); });
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&result] { return result.has_value(); }, 60000));

    ASSERT_EQ (result->song, song);
    ASSERT_EQ (song->tracks.size(), 3u);
    EXPECT_TRUE (song->tracks[0].name.startsWith ("Prepared "));
    EXPECT_EQ (song->tracks[0].colour, Theme::trackColour (5).getARGB()) << "an automatic colour takes its place's";
    EXPECT_EQ (song->tracks[1].colour, 0xff123456u) << "a colour of its own stays";
    EXPECT_FLOAT_EQ (song->tracks[2].volume, MusicTrack::kVolumeRange.max);

    ASSERT_EQ (result->records.size(), 3u);
    ASSERT_EQ (result->strips.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NE (result->records[i].get(), &song->tracks[i]);
        EXPECT_TRUE (TrackEquality::same (*result->records[i], song->tracks[i])) << i;
        EXPECT_EQ (result->strips[i]->getTrackId(), song->tracks[i].id);
    }
    EXPECT_EQ (result->destination.blockSize, 256);
}

// A job that goes before its worker is done never calls back, whatever the worker got to.
TEST (ImportedTracksJob, AJobGoneBeforeItsEndNeverCallsBack)
{
    int calls = 0;
    auto job = std::make_unique<ImportedTracksJob> (importedSong(), ImportedTracksJob::Destination {}, [] (MusicTrack&) {},
                                                    [&calls] (ImportedTracksJob::Result) { ++calls; });
    job.reset();
    // Whatever the worker posted before it ended comes before this.
    bool drained = false;
    juce::MessageManager::callAsync ([&drained] { drained = true; });
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&drained] { return drained; }, 60000));
    EXPECT_EQ (calls, 0);
}
