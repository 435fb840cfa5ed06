/*
 * Checks that moving a track to another tick resolution keeps its musical timing. A table of cases
 * builds a track with a clip of notes, an audio clip, a video clip and an automation point, passes
 * a copy through rescaleTrack and compares the result, written out as one line of text, with the
 * expected line. Three direct calls of rescaleTick then pin how a single value is clamped and
 * rounded.
 */
#include "main/TickRescaling.h"

#include "model/TickMath.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    /** A track with one of each kind of timed thing, its ticks given by the caller. */
    MusicTrack timedTrack (int clipStart, int clipLength, std::vector<std::pair<int, int>> notes, int audioStart,
                           int audioLength, int videoStart, int videoLength, int automationTick)
    {
        MusicTrack track;
        MusicClip clip;
        clip.startTick = clipStart;
        clip.lengthTick = clipLength;
        for (const auto& [start, duration] : notes)
        {
            MusicNote note;
            note.startTick = start;
            note.durationTick = duration;
            clip.notes.push_back (note);
        }
        track.clips.push_back (clip);

        AudioClip audio;
        audio.startTick = audioStart;
        audio.lengthTick = audioLength;
        track.audioClips.push_back (audio);

        VideoClip video;
        video.startTick = videoStart;
        video.lengthTick = videoLength;
        track.videoClips.push_back (video);

        AutomationLane lane;
        // The 0.5 is a filler: describeTicks writes out the point's tick and not its value, so
        // these cases say nothing about automation values.
        lane.points.push_back ({ automationTick, 0.5f });
        track.automationLanes.push_back (lane);
        return track;
    }

    // Puts the ticks into one string, as start+length, so that a failed comparison shows the whole
    // track at once and not just the first number that differs.
    juce::String describeTicks (const MusicTrack& track)
    {
        juce::String text;
        for (const auto& clip : track.clips)
        {
            text << "clip " << clip.startTick << "+" << clip.lengthTick << ":";
            for (const auto& note : clip.notes)
                text << " " << note.startTick << "+" << note.durationTick;
        }
        for (const auto& clip : track.audioClips)
            text << " | audio " << clip.startTick << "+" << clip.lengthTick;
        for (const auto& clip : track.videoClips)
            text << " | video " << clip.startTick << "+" << clip.lengthTick;
        for (const auto& lane : track.automationLanes)
            for (const auto& point : lane.points)
                text << " | auto " << point.tick;
        return text;
    }
}

TEST (TickRescaling, TracksKeepTheirMusicalPositionsAtAnotherResolution)
{
    constexpr int kMax = TickMath::kMaxTick;
    struct Case
    {
        const char* what;
        int fromPpq;
        int toPpq;
        MusicTrack track;
        const char* expected;
    };
    // In the halving case the first note ends at 481, which is 240.5 and becomes 241, the same
    // tick where the second note now starts. That second note is one tick long and keeps a length
    // of 1, as a length of 0 would lose it.
    const Case cases[] = {
        { "a 480 import in a 960 song doubles every tick", 480, 960,
          timedTrack (480, 1920, { { 0, 240 }, { 240, 1 } }, 960, 1920, 0, 7680, 100),
          "clip 960+3840: 0+480 480+2 | audio 1920+3840 | video 0+15360 | auto 200" },
        { "halving rounds positions, and notes that touched still touch", 960, 480,
          timedTrack (1920, 3840, { { 0, 481 }, { 481, 1 }, { 959, 1 } }, 3, 1, 1, 2, 961),
          "clip 960+1920: 0+241 241+1 480+1 | audio 2+1 | video 1+1 | auto 481" },
        { "the same resolution changes nothing", 480, 480,
          timedTrack (7, 9, { { 3, 5 } }, 11, 13, 17, 19, 23), "clip 7+9: 3+5 | audio 11+13 | video 17+19 | auto 23" },
        { "ticks near the limit are held to it instead of overflowing", 24, 9600,
          timedTrack (kMax - 1, kMax, { { kMax, kMax } }, kMax, kMax, kMax, kMax, kMax),
          "clip 536870911+536870911: 536870911+536870911 | audio 536870911+536870911 | video 536870911+536870911"
          " | auto 536870911" },
    };
    for (const auto& c : cases)
    {
        // rescaleTrack changes the track in place and the table is const, so it works on a copy.
        auto track = c.track;
        TickRescaling::rescaleTrack (track, c.fromPpq, c.toPpq);
        EXPECT_EQ (describeTicks (track), c.expected) << c.what;
    }

    EXPECT_EQ (TickRescaling::rescaleTick (-5, 480, 960), 0);
    // Multiplying this input by 9600 would overflow 64 bits, so the limit has to hold for the
    // calculation as well as for its result.
    EXPECT_EQ (TickRescaling::rescaleTick (std::numeric_limits<std::int64_t>::max(), 24, 9600), kMax);
    // 3 * 480 / 960 is 1.5, and the half goes up.
    EXPECT_EQ (TickRescaling::rescaleTick (3, 960, 480), 2);
}
