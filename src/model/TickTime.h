#pragma once

#include "model/MusicProject.h"

#include <cmath>
#include <cstdint>

/** Time at one static tempo: ticks to seconds and sample frames and back. The resolution and the
    tempo are held to the song's ranges; ticks are taken as given. Every part of the program that
    places ticks in time (transport, recorders, audio clips, the song layout, the export) converts
    here, so that they all agree to the sample. */
class TickTime
{
public:
    TickTime (int ppq, double tempoBpm) noexcept
        : ticksPerQuarter ((double) MusicProjectFields::kPpqRange.clamp (ppq)),
          bpm ((double) MusicProjectFields::kTempoBpmRange.clamp ((float) tempoBpm))
    {
    }

    /** The song's own resolution and tempo. */
    static TickTime of (const MusicProjectFields& song) noexcept { return { song.ppq, song.tempoBpm }; }

    double secondsAt (double ticks) const noexcept       { return ticks / ticksPerQuarter * 60.0 / bpm; }
    double ticksAt (double seconds) const noexcept       { return seconds * bpm / 60.0 * ticksPerQuarter; }
    double framesAt (double ticks, double sampleRate) const noexcept { return secondsAt (ticks) * sampleRate; }

    /** The sample frame a tick falls on, rounded to the nearest: where a note starts or ends. */
    std::int64_t frameAt (double ticks, double sampleRate) const noexcept
    {
        return (std::int64_t) std::llround (framesAt (ticks, sampleRate));
    }

    double ticksPerSample (double sampleRate) const noexcept { return ticksPerQuarter * (bpm / 60.0) / sampleRate; }

private:
    double ticksPerQuarter, bpm;
};
