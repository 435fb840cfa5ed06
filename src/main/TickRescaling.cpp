#include "main/TickRescaling.h"

#include "model/MusicProject.h"
#include "model/TickMath.h"

#include <algorithm>

namespace
{
    /** tick * to / from, rounded half away from zero. The tick is first held to +-2^32 (far past any
        song) and the factors stay below 2^29 (a resolution times a tempo in hundredths), so the
        product never leaves 64 bits. */
    std::int64_t scaled (std::int64_t tick, std::int64_t fromPpq, std::int64_t toPpq)
    {
        constexpr std::int64_t kLimit = (std::int64_t) 1 << 32;
        const auto product = std::clamp (tick, -kLimit, kLimit) * toPpq;
        return (product + (product >= 0 ? fromPpq / 2 : -fromPpq / 2)) / fromPpq;
    }

    /** Rescales a start and length as two positions on the timeline; the length stays at least 1. */
    void rescaleSpan (int& startTick, int& lengthTick, std::int64_t fromPpq, std::int64_t toPpq)
    {
        const auto start = (std::int64_t) startTick;
        const auto newStart = TickMath::clampTick (scaled (start, fromPpq, toPpq));
        const auto newEnd = scaled (start + lengthTick, fromPpq, toPpq);
        startTick = newStart;
        lengthTick = TickMath::clampLength (newEnd - newStart);
    }

    /** Every tick of the track times to / from (see TickRescaling::rescaleTrack). */
    void scaleTrack (MusicTrack& track, std::int64_t fromPpq, std::int64_t toPpq)
    {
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
                point.tick = TickMath::clampTick (scaled (point.tick, fromPpq, toPpq));
    }

    std::int64_t hundredths (float bpm)
    {
        return std::llround (MusicProjectFields::kTempoBpmRange.clamp (bpm) * 100.0);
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
        scaleTrack (track, MusicProjectFields::kPpqRange.clamp (fromPpq), MusicProjectFields::kPpqRange.clamp (toPpq));
    }

    void retimeTrack (MusicTrack& track, int fromPpq, float fromBpm, int toPpq, float toBpm)
    {
        // A tick lasts 60 / (ppq * bpm) seconds: the same time at the other pair is ticks * (toPpq * toBpm) / (fromPpq * fromBpm).
        scaleTrack (track, MusicProjectFields::kPpqRange.clamp (fromPpq) * hundredths (fromBpm),
                    MusicProjectFields::kPpqRange.clamp (toPpq) * hundredths (toBpm));
    }
}
