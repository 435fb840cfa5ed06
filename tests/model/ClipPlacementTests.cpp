#include "model/ClipPlacement.h"
#include "model/TickMath.h"

#include <gtest/gtest.h>

TEST (ClipPlacement, ANewClipTakesTheEarliestFreePlaceAtOrAfterItsStart)
{
    // The track holds clips at 0..1920 and 3840..5760.
    struct Case { const char* name; int start, length; const char* clipName; int expectedStart, expectedLength; const char* expectedName; };
    const Case cases[] = {
        { "a free place", 1920, 1920, "Verse", 1920, 1920, "Verse" },
        { "over the first clip: after it", 480, 960, "", 1920, 960, "Clip" },
        { "too long for the gap: after the second clip", 1920, 2400, "Clip", 5760, 2400, "Clip" },
        { "a negative start", -500, 480, "Clip", 1920, 480, "Clip" },
        { "a length past the song's limit", 7680, TickMath::kMaxTick, "Clip", 7680, TickMath::clampLength (TickMath::kMaxTick), "Clip" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MusicTrack track;
        track.clips.resize (2);
        track.clips[0].lengthTick = 1920;
        track.clips[1].startTick = 3840;
        track.clips[1].lengthTick = 1920;

        const auto index = ClipPlacement::addEmptyClip (track, c.start, c.length, c.clipName);
        ASSERT_EQ (index, 2);
        const auto& clip = track.clips[2];
        EXPECT_EQ (clip.startTick, c.expectedStart);
        EXPECT_EQ (clip.lengthTick, c.expectedLength);
        EXPECT_EQ (clip.name, c.expectedName);
        EXPECT_TRUE (clip.notes.empty());
        EXPECT_NE (clip.id, track.clips[0].id);
    }
}
