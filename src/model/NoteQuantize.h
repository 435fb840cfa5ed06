#pragma once

#include "model/ClipRecords.h"

#include <cstdint>

// Quantising notes: moving a note's start (and, when asked, its length) towards a grid with a
// strength. Each caller picks the rounding its command promises.
namespace NoteQuantize
{
    enum class Policy
    {
        /** Grid lines counted from the clip's start; the move towards the line is truncated toward
            zero; a length rounds to the nearest grid multiple itself, at least one grid step.
            Used by the piano roll's quantise, the assistant's QUANTIZE_NOTES suggestion (full
            strength, starts only) and the MIDI recorder (full strength, starts only). */
        clipGrid,

        /** Grid lines counted from the song's start; the moved position is rounded to the nearest
            tick, halves away from zero; a length follows its snapped end, which lies at least one
            grid step after the snapped start. Used by the main component's quantise commands (the
            quantise dialog, its key and the assistant's quantize_notes tool). */
        songGrid
    };

    struct Settings
    {
        int gridTicks = 120;           // below 1 acts as 1
        int strengthPercent = 100;     // held to 0..100
        bool lengths = false;          // also quantise the note's length
        Policy policy = Policy::clipGrid;
    };

    /** The multiple of `grid` nearest to `tick`, a tie going to the later one; a grid below 1
        counts as 1. */
    std::int64_t nearestGridLine (std::int64_t tick, std::int64_t grid) noexcept;

    /** Quantises `note` of a clip that starts at `clipStartTick`. The note never moves before its
        clip's start or past the song's last tick, and keeps a length of at least 1. True when its
        start or length changed (a start below 0 or a length below 1 counts as 0 and 1). */
    bool quantizeNote (MusicNote& note, int clipStartTick, const Settings& settings);
}
