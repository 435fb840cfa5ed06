/*
 * Checks the conversions between ticks, seconds and audio frames, including the limits put on
 * resolution and tempo. Each case goes from ticks to seconds and back, then on to exact and
 * rounded frames. For example, 480 ticks at 480 per beat and 120 bpm last 0.5 s, or 22050 frames
 * at 44.1 kHz.
 */
#include "model/TickTime.h"

#include <gtest/gtest.h>

TEST (TickTime, ConvertsTicksSecondsAndFramesWithinTheSongsRanges)
{
    struct Case { const char* name; int ppq; double bpm; double ticks; double seconds; double rate; double frames; std::int64_t frame; };
    const Case cases[] = {
        { "a beat at 120 bpm", 480, 120.0, 480.0, 0.5, 44100.0, 22050.0, 22050 },
        { "two beats at 60 bpm", 480, 60.0, 960.0, 2.0, 48000.0, 96000.0, 96000 },
        { "a tick at 44.1 kHz falls between frames", 480, 120.0, 1.0, 1.0 / 960.0, 44100.0, 45.9375, 46 },
        { "half a frame rounds away from zero", 480, 120.0, 8.0, 8.0 / 960.0, 44100.0, 367.5, 368 },
        { "a resolution below the range counts as 24", 1, 120.0, 24.0, 0.5, 8000.0, 4000.0, 4000 },
        { "a tempo above the range counts as 300", 480, 1000.0, 480.0, 0.2, 48000.0, 9600.0, 9600 },
        { "a tempo below the range counts as 20", 9600, 5.0, 9600.0, 3.0, 1000.0, 3000.0, 3000 },
    };
    for (const auto& c : cases)
    {
        const TickTime time (c.ppq, c.bpm);
        EXPECT_DOUBLE_EQ (time.secondsAt (c.ticks), c.seconds) << c.name;
        EXPECT_DOUBLE_EQ (time.ticksAt (c.seconds), c.ticks) << c.name;
        EXPECT_DOUBLE_EQ (time.framesAt (c.ticks, c.rate), c.frames) << c.name;
        EXPECT_EQ (time.frameAt (c.ticks, c.rate), c.frame) << c.name;
        // Ticks per sample times the exact frame position must lead back to the starting tick.
        EXPECT_DOUBLE_EQ (time.ticksPerSample (c.rate) * time.framesAt (c.ticks, c.rate), c.ticks) << c.name;
    }

    MusicProject song;
    song.ppq = 96;
    song.tempoBpm = 90.0f;
    // Three beats at 90 bpm take 3 * 60 / 90 = 2 seconds.
    EXPECT_DOUBLE_EQ (TickTime::of (song).secondsAt (96.0 * 3), 2.0);
}
