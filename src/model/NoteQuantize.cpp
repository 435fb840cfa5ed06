/*
 * Moves a note's start, and its length if asked, part or all of the way to a grid. quantizeNote
 * first brings its inputs into range, then lets onClipGrid or onSongGrid compute a start relative
 * to the clip and a duration, and finally clamps both and writes them to the note. The two helpers
 * share nearestGridLine but differ in where the grid begins and how a partial move is rounded.
 */
#include "model/NoteQuantize.h"

#include "model/TickMath.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** `from` moved by `strength` of the way to `to`; the move truncated toward zero. */
    std::int64_t towardsTruncated (std::int64_t from, std::int64_t to, double strength)
    {
        // Halfway from 115 to 120 gives 117, and from 125 gives 123; towardsRounded gives 118 for
        // the first.
        return from + (std::int64_t) ((double) (to - from) * strength);
    }

    /** `from` moved by `strength` of the way to `to`; the result rounded half away from zero. */
    std::int64_t towardsRounded (std::int64_t from, std::int64_t to, double strength)
    {
        return (std::int64_t) std::llround ((double) from + (double) (to - from) * strength);
    }

    struct Quantized
    {
        std::int64_t start;
        std::int64_t duration;
    };

    Quantized onClipGrid (std::int64_t start, std::int64_t duration, std::int64_t grid, double strength, bool lengths)
    {
        const auto newStart = towardsTruncated (start, NoteQuantize::nearestGridLine (start, grid), strength);
        auto newDuration = duration;
        // Without the minimum, a length of 40 on a grid of 120 would be drawn towards 0.
        if (lengths)
            newDuration = towardsTruncated (duration, std::max (grid, NoteQuantize::nearestGridLine (duration, grid)), strength);
        return { newStart, newDuration };
    }

    Quantized onSongGrid (std::int64_t clipStart, std::int64_t start, std::int64_t duration, std::int64_t grid,
                          double strength, bool lengths)
    {
        const auto absolute = (std::int64_t) TickMath::clampTick (clipStart + start);
        const auto target = NoteQuantize::nearestGridLine (absolute, grid);
        const auto newAbsolute = (std::int64_t) TickMath::clampTick (towardsRounded (absolute, target, strength));

        auto newDuration = duration;
        if (lengths)
        {
            const auto end = std::min<std::int64_t> (absolute + duration, TickMath::kMaxTick);
            auto targetEnd = NoteQuantize::nearestGridLine (end, grid);
            // A note at 130 lasting 20 on a grid of 120 has both ends snapped to 120, so its end
            // moves to 240.
            if (targetEnd <= target)
                targetEnd = target + grid;
            // The snapped end stays within the song, like every position.
            const auto snappedLength = std::max<std::int64_t> (1, std::min<std::int64_t> (targetEnd, TickMath::kMaxTick) - target);
            newDuration = towardsRounded (duration, snappedLength, strength);
        }
        // Can be negative: a note at the start of a clip at 50 snaps to 0 and gives -50, which
        // quantizeNote raises to 0.
        return { newAbsolute - clipStart, newDuration };
    }
}

std::int64_t NoteQuantize::nearestGridLine (std::int64_t tick, std::int64_t grid) noexcept
{
    grid = std::max<std::int64_t> (1, grid);
    const auto shifted = tick + grid / 2;
    auto lines = shifted / grid;
    if (shifted % grid < 0)
        --lines;   // floor division: the line at or before a negative tick
    return lines * grid;
}

bool NoteQuantize::quantizeNote (MusicNote& note, int clipStartTick, const Settings& settings)
{
    const std::int64_t grid = std::max (1, settings.gridTicks);
    const auto strength = (double) std::clamp (settings.strengthPercent, 0, 100) / 100.0;
    const std::int64_t clipStart = std::max (0, clipStartTick);
    const std::int64_t start = std::max (0, note.startTick);
    const std::int64_t duration = std::max (1, note.durationTick);

    const auto moved = settings.policy == Policy::songGrid
                         ? onSongGrid (clipStart, start, duration, grid, strength, settings.lengths)
                         : onClipGrid (start, duration, grid, strength, settings.lengths);

    // A note stays at or after its clip's start and within the song.
    const auto newStart = std::max (0, TickMath::clampTick (clipStart + moved.start) - (int) clipStart);
    const auto newDuration = TickMath::clampLength (moved.duration);
    const bool changed = newStart != start || newDuration != duration;
    // Written even when the result is false, as a start below 0 is mended without counting as a
    // change.
    note.startTick = newStart;
    note.durationTick = newDuration;
    return changed;
}
