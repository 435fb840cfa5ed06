/*
 * Keeps the playback position in one atomic word, a change count above the tick, and converts
 * between samples, ticks and seconds. Control calls write it through storePlayhead, which raises
 * the count; advanceSamples makes a single compare-and-exchange that keeps the count and gives way
 * if the word has changed. The sub-tick remainder belongs to the audio thread, so seek and stop
 * only raise a flag that the next playing block consumes.
 */
#include "audio/TransportState.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
    bool usableSampleRate (double sampleRate)
    {
        return std::isfinite (sampleRate) && sampleRate > 1000.0;
    }
}

std::uint64_t TransportState::pack (std::uint32_t generation, int tick)
{
    return (static_cast<std::uint64_t> (generation) << 32) | static_cast<std::uint32_t> (std::max (0, tick));
}

void TransportState::storePlayhead (int tick)
{
    auto current = playhead.load();
    // A failed exchange reloads current, so each retry counts on from the newest generation.
    while (! playhead.compare_exchange_weak (current, pack (static_cast<std::uint32_t> (current >> 32) + 1u, tick)))
    {
    }
}

int TransportState::getPlayheadTick() const
{
    return static_cast<int> (static_cast<std::uint32_t> (playhead.load()));
}

void TransportState::play()
{
    playheadHeld.exchange (false);
    playState.exchange (1);
}

void TransportState::stop()
{
    playheadHeld.exchange (false);
    // Must come before the playhead is zeroed: a block that already reads the new 0 then also sees
    // the stopped state. The other way round it could advance from 0 and leave the stopped
    // playhead a few ticks in.
    playState.exchange (0);
    storePlayhead (0);
    resetTickFraction.store (true);
}

void TransportState::pause()
{
    playState.exchange (0);
}

void TransportState::togglePlayPause()
{
    if (isPlaying())
        pause();
    else
        play();
}

void TransportState::seek (int tick)
{
    storePlayhead (std::max (0, tick));
    resetTickFraction.store (true);
}

void TransportState::setTempoBpm (float bpm)
{
    tempoBpm.exchange (std::isfinite (bpm) ? MusicProjectFields::kTempoBpmRange.clamp (bpm) : MusicProjectFields::kNewTempoBpm);
}

void TransportState::setPpq (int ticksPerQuarter)
{
    ppq.exchange (MusicProjectFields::kPpqRange.clamp (ticksPerQuarter));
}

void TransportState::setLoopPoints (int startTick, int endTick)
{
    loopStartTick.exchange (std::max (0, startTick));
    loopEndTick.exchange (std::max (0, endTick));
}

double TransportState::ticksPerSample (double sampleRate) const
{
    if (! usableSampleRate (sampleRate))
        return 0.0;

    return getTickTime().ticksPerSample (sampleRate);
}

double TransportState::getStartFraction() const
{
    return resetTickFraction.load() ? 0.0 : tickFraction;
}

int TransportState::wholeTicksInBlock (int numSamples, double sampleRate) const
{
    if (numSamples <= 0)
        return 0;

    const auto total = numSamples * ticksPerSample (sampleRate) + getStartFraction();
    return static_cast<int> (std::min (std::trunc (total), static_cast<double> (INT_MAX)));
}

void TransportState::advanceSamples (int numSamples, double sampleRate)
{
    // Read before the play state: a stop after this read makes the exchange below fail.
    const auto previous = playhead.load();

    // Leaving here keeps a pending reset pending, so a seek made while stopped still clears the
    // fraction in the first block that plays.
    if (numSamples <= 0 || ! isPlaying() || ! usableSampleRate (sampleRate))
        return;

    if (resetTickFraction.exchange (false))
        tickFraction = 0.0;
    const auto total = numSamples * ticksPerSample (sampleRate) + tickFraction;
    const auto whole = std::trunc (total);
    // At 0.02 ticks per sample, 512 samples make 10.24 ticks: 10 are moved and 0.24 carried, so
    // the fifth such block moves 11.
    tickFraction = total - whole;

    auto next = static_cast<std::int64_t> (static_cast<std::uint32_t> (previous)) + static_cast<std::int64_t> (whole);

    const std::int64_t loopStart = loopStartTick.load();
    const std::int64_t loopEnd = loopEndTick.load();
    const auto loopLength = loopEnd - loopStart;

    // The overshoot is kept: with a loop from 960 to 1920, 1925 becomes 965. The remainder also
    // brings back a playhead placed far beyond the end, 5000 giving 1160.
    if (loopEnabled.load() && loopLength > 0 && next >= loopEnd)
        next = loopStart + (next - loopEnd) % loopLength;

    next = std::clamp<std::int64_t> (next, 0, INT_MAX);

    // A seek or stop since the read above changed the word: keep its value, and start the next
    // block from a whole tick as that writer asked.
    auto expected = previous;
    if (! playhead.compare_exchange_strong (expected, pack (static_cast<std::uint32_t> (previous >> 32), static_cast<int> (next))))
        tickFraction = 0.0;
}

double TransportState::ticksToSeconds (int ticks) const
{
    return getTickTime().secondsAt (std::max (0, ticks));
}

int TransportState::secondsToTicks (double seconds) const
{
    if (! (seconds > 0.0 && std::isfinite (seconds)))
        return 0;

    const auto ticks = getTickTime().ticksAt (seconds);
    // Tested before the cast, since converting a double beyond the int range is undefined.
    if (ticks > static_cast<double> (INT_MAX))
        return INT_MAX;

    return static_cast<int> (ticks);
}
