/*
 * Checks the fixture song in two stages: the JSON built for the placeholder folder must equal the
 * committed file, and a song written to a fresh folder must survive loading with its tracks,
 * markers and media paths intact.
 */
#include "support/FixtureSong.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

// BRINDLESTAVE_UPDATE_FIXTURES=1 rewrites the committed song from the builder before comparing.
TEST (FixtureSong, TheCommittedSongIsTheBuiltOneWithItsMediaBesideIt)
{
    const auto committed = FixtureSong::committedFolder().getChildFile (FixtureSong::kSongFileName);
    // With the placeholder as media folder, the text does not depend on where the test runs.
    const auto built = FixtureSong::build (juce::File (FixtureSong::kMediaPlaceholder)).toJson();
    if (juce::SystemStats::getEnvironmentVariable ("BRINDLESTAVE_UPDATE_FIXTURES", {}) == "1")
    {
        ASSERT_TRUE (committed.replaceWithText (built + "\n"));
    }

    // trimEnd() drops the newline that the update step appends and toJson()'s text is compared
    // without.
    EXPECT_EQ (committed.loadFileAsString().trimEnd(), built)
        << "run this test with BRINDLESTAVE_UPDATE_FIXTURES=1 after changing the builder";

    const auto folder = TestSupport::freshFolder ("fixture-song");
    const auto file = FixtureSong::writeTo (folder);
    MusicProject song;
    ASSERT_TRUE (song.fromJson (file.loadFileAsString()));

    // ASSERT stops the test here, since the checks below index tracks up to 3.
    ASSERT_EQ (song.tracks.size(), 4u);
    ASSERT_EQ (song.tabs.size(), 2u);
    EXPECT_EQ (song.markers.size(), 3u);
    EXPECT_TRUE (song.loopEnabled);
    EXPECT_TRUE (song.tracks[0].clips[1].clipMuted);
    EXPECT_EQ (song.tracks[1].clips[0].name, "Clip 2");
    EXPECT_GT (song.tracks[1].clips[0].endTick(), song.tracks[1].clips[0].startTick + song.tracks[1].clips[0].lengthTick)
        << "a note runs past its clip's end";
    EXPECT_TRUE (song.tracks[2].instrument.namesPlugin());
    EXPECT_EQ (song.tracks[3].name, juce::String::fromUTF8 ("ボーカル"));

    const auto& media = song.tracks[3];
    EXPECT_TRUE (juce::File (media.audioClips[0].filePath).existsAsFile());
    EXPECT_FALSE (juce::File (media.audioClips[1].filePath).exists());
    EXPECT_TRUE (juce::File (media.videoClips[0].filePath).existsAsFile());
    EXPECT_TRUE (media.audioClips[0].filePath.startsWith (folder.getFullPathName()));
}
