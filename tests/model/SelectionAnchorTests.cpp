/*
 * Checks that an anchor taken at a track and clip index finds the same track and clip again by id
 * once the song has changed. Each case builds the song before and after from a short layout, takes
 * the anchor in the first, and lets follow() rewrite a pair of indices against the second.
 */
#include "model/SelectionAnchor.h"
#include "support/SongBuilders.h"

#include <gtest/gtest.h>

namespace
{
    using Layout = std::vector<std::pair<char, std::string>>;

    /** Tracks with one-letter ids, each with its clips named by digits: { 'b', "01" } is track "b"
        with clips "b0" and "b1". */
    MusicProject anchorSongOf (const Layout& tracks)
    {
        auto song = SongBuilders::emptySong();
        for (const auto& [letter, clips] : tracks)
        {
            MusicTrack track;
            track.id = juce::String::charToString (letter);
            // The digits' order gives the clip indices while the id keeps the digit: in { 'b', "1"
            // } clip "b1" sits at index 0.
            for (const auto digit : clips)
            {
                MusicClip clip;
                clip.id = track.id + juce::String::charToString (digit);
                track.clips.push_back (clip);
            }
            song.tracks.push_back (track);
        }
        return song;
    }
}

TEST (SelectionAnchor, FollowsTheChosenTrackAndClipByIdUnlessAnotherWasChosen)
{
    struct Case
    {
        const char* name;
        int track, clip;                                  // chosen in the song before
        Layout after;                                     // the song after the change
        int chosenTrack, chosenClip;                      // the selection written since (the chosen one if untouched)
        int expectTrack, expectClip;
    };
    const Layout before { { 'a', "0" }, { 'b', "01" }, { 'c', "0" } };
    // In the first case track 1, clip 1 is "b1"; without track "a" in front, "b" is found at index
    // 0 and the clip index stays 1.
    const Case cases[] = {
        { "a track removed in front", 1, 1, { { 'b', "01" }, { 'c', "0" } }, 1, 1, 0, 1 },
        { "a track brought back in front", 1, 0, { { 'x', "0" }, { 'a', "0" }, { 'b', "01" }, { 'c', "0" } }, 1, 0, 2, 0 },
        { "a clip removed in front of the chosen one", 1, 1, { { 'a', "0" }, { 'b', "1" }, { 'c', "0" } }, 1, 1, 1, 0 },
        { "the chosen clip is gone: none", 1, 1, { { 'a', "0" }, { 'b', "0" }, { 'c', "0" } }, 1, 1, 1, -1 },
        { "the chosen track is gone: the indices stay", 1, 0, { { 'a', "0" }, { 'c', "0" } }, 1, 0, 1, 0 },
        { "no clip chosen stays none", 2, -1, { { 'b', "01" }, { 'c', "0" } }, 2, -1, 1, -1 },
        { "a selection written since is left alone", 1, 1, { { 'b', "01" }, { 'c', "0" } }, 0, 0, 0, 0 },
        { "nothing chosen", -1, -1, { { 'b', "01" } }, -1, -1, -1, -1 },
    };
    for (const auto& c : cases)
    {
        auto anchor = SelectionAnchor::at (anchorSongOf (before), c.track, c.clip);
        // follow() changes these two in place. They start as the current selection, and where that
        // differs from the anchored indices, as 0, 0 against 1, 1, they must come back unchanged.
        int track = c.chosenTrack, clip = c.chosenClip;
        anchor.follow (anchorSongOf (c.after), track, clip);
        EXPECT_EQ (track, c.expectTrack) << c.name;
        EXPECT_EQ (clip, c.expectClip) << c.name;
    }
}
