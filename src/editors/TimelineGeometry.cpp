/*
 * Holds the shared zoom values and converts between ticks and pixels. The x functions add the
 * header width and the scroll offset to the plain conversions, and both directions use the same
 * near-whole rounding. The bar length feeds the snap unit, which in turn feeds snapDown.
 */
#include "editors/TimelineGeometry.h"

#include <cmath>
#include <limits>

float g_timelinePixelsPerTick = TimelineGeometry::kStartPixelsPerTick;
int g_timelineTrackHeight = TimelineGeometry::kStartTrackHeight;

namespace TimelineGeometry
{
    namespace
    {
        /** A result within single precision's rounding of a whole number is that number: the zoom is
            a float such as 0.03f, and 4800 ticks must stay 144 pixels, not 143.99999. */
        double wholeWhereSinglePrecisionWas (double value)
        {
            const auto nearest = std::round (value);
            return std::abs (value - nearest) <= std::abs (value) * 0x1p-24 ? nearest : value;
        }
    }

    void resetZoom()
    {
        g_timelinePixelsPerTick = kStartPixelsPerTick;
        g_timelineTrackHeight = kStartTrackHeight;
    }

    double ticksToPixels (double ticks)
    {
        return wholeWhereSinglePrecisionWas (ticks * (double) g_timelinePixelsPerTick);
    }

    double pixelsToTicks (double pixels)
    {
        return wholeWhereSinglePrecisionWas (pixels / (double) g_timelinePixelsPerTick);
    }

    double tickToX (double tick, int scrollX)
    {
        return kHeaderWidth + ticksToPixels (tick) - scrollX;
    }

    int tickToPixelX (int tick, int scrollX)
    {
        // The product is truncated before the scroll offset comes off, so a tick keeps its
        // whole-pixel place in the song even when its x is negative.
        return truncToInt (std::trunc (ticksToPixels (tick)) - scrollX + kHeaderWidth);
    }

    int xToTick (int x, int scrollX)
    {
        return juce::jmax (0, truncToInt (pixelsToTicks ((double) x + scrollX - kHeaderWidth)));
    }

    int truncToInt (double value)
    {
        constexpr auto lowest = (double) std::numeric_limits<int>::min(), highest = (double) std::numeric_limits<int>::max();
        // Limiting comes before the cast, because converting a double outside int's range is
        // undefined.
        return (int) std::trunc (juce::jlimit (lowest, highest, value));
    }

    int ticksPerBar (const MusicProject& song)
    {
        const auto denominator = song.timeSigDenominator < 2 ? 1 : song.timeSigDenominator;
        // Multiplying before dividing keeps 6/8 exact: 480 × 6 × 4 / 8 = 1440.
        return juce::jmax (1, song.ppq * song.timeSigNumerator * 4 / denominator);
    }

    int snapUnit (const MusicProject& song)
    {
        return song.snapGridTicks < 0 ? 0 : song.snapGridTicks == 0 ? ticksPerBar (song) : song.snapGridTicks;
    }

    int snapDown (const MusicProject& song, int tick)
    {
        const auto unit = snapUnit (song);
        // Tick 1000 with a unit of 480 gives 1000 - 40 = 960.
        return unit <= 0 ? tick : tick - tick % unit;
    }
}
