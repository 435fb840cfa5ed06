#include "main/TickRescaling.h"

#include "model/MusicProject.h"
#include "model/TickMath.h"

#include <algorithm>

namespace
{
    /** tick * to / from, rounded half away from zero. The tick is first held to +-2^40 (far past any
        song) and resolutions stay below 2^14, so the product never leaves 64 bits. */
    std::int64_t scaled (std::int64_t tick, std::int64_t fromPpq, std::int64_t toPpq)
    {
        constexpr std::int64_t kLimit = (std::int64_t) 1 << 40;
        const auto product = std::clamp (tick, -kLimit, kLimit) * toPpq;
        return (product + (product >= 0 ? fromPpq / 2 : -fromPpq / 2)) / fromPpq;
    }

    /** Rescales a start and length as two positions on the timeline; the length stays at least 1. */
    void rescaleSpan (int& startTick, int& lengthTick, int fromPpq, int toPpq)
    {
        const auto start = (std::int64_t) startTick;
        const auto newStart = TickRescaling::rescaleTick (start, fromPpq, toPpq);
        const auto newEnd = scaled (start + lengthTick, fromPpq, toPpq);
        startTick = newStart;
        lengthTick = TickMath::clampLength (newEnd - newStart);
    }
}

namespace TickRescaling
{
    int rescaleTick (std::int64_t tick, int fromPpq, int toPpq)
    {
        const auto from = MusicProjectFields::kPpqRange.clamp (fromPpq);
        const auto to = MusicProjectFields::kPpqRange.clamp (toPpq);
        return TickMath::clampTick (scaled (tick, from, to));
    }

    void rescaleTrack (MusicTrack& track, int fromPpq, int toPpq)
    {
        fromPpq = MusicProjectFields::kPpqRange.clamp (fromPpq);
        toPpq = MusicProjectFields::kPpqRange.clamp (toPpq);
        if (fromPpq == toPpq)
            return;

        for (auto& clip : track.clips)
        {
            const std::int64_t oldClipStart = clip.startTick;
            rescaleSpan (clip.startTick, clip.lengthTick, fromPpq, toPpq);
            for (auto& note : clip.notes)
            {
                // Absolute positions, then back relative to the clip's new start.
                const auto start = oldClipStart + note.startTick;
                const auto newStart = scaled (start, fromPpq, toPpq);
                const auto newEnd = scaled (start + note.durationTick, fromPpq, toPpq);
                note.startTick = TickMath::clampTick (newStart - clip.startTick);
                note.durationTick = TickMath::clampLength (newEnd - newStart);
            }
        }
        for (auto& clip : track.audioClips)
            rescaleSpan (clip.startTick, clip.lengthTick, fromPpq, toPpq);
        for (auto& clip : track.videoClips)
            rescaleSpan (clip.startTick, clip.lengthTick, fromPpq, toPpq);
        for (auto& lane : track.automationLanes)
            for (auto& point : lane.points)
                point.tick = rescaleTick (point.tick, fromPpq, toPpq);
    }
}
