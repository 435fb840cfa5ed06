#pragma once

#include "model/MusicProject.h"

// The arrangement's zoom, shared by the timeline view, its ruler and its lanes for the program's
// run (not saved in the song), and the tick and pixel maps they all draw and hit-test with.
// Message thread only.

/** Horizontal zoom: pixels per tick, 0.005 to 1.0. */
extern float g_timelinePixelsPerTick;
/** Height of one track row in pixels, 56 to 160. */
extern int g_timelineTrackHeight;

namespace TimelineGeometry
{
    /** The track headers' column at the left of the ruler and the lanes; tick 0 lies at its edge. */
    inline constexpr int kHeaderWidth = 172;
    /** Free space under the last row, where the add-track button sits (8 + 34 + 8). */
    inline constexpr int kSpaceBelowRows = 50;

    inline constexpr float kMinPixelsPerTick = 0.005f, kMaxPixelsPerTick = 1.0f, kStartPixelsPerTick = 0.03f;
    inline constexpr int kMinTrackHeight = 56, kMaxTrackHeight = 160, kStartTrackHeight = 68;

    /** Puts both zoom values back where the program starts them. */
    void resetZoom();

    /** tick × zoom in pixels, in double precision. A product that single precision would round to a
        whole number is that number, so ordinary positions keep the pixels they always had while
        positions hours into a song stay exact. */
    double ticksToPixels (double ticks);
    /** pixels / zoom in ticks, in double precision, with the same rounding of near-whole results. */
    double pixelsToTicks (double pixels);

    /** The x of a tick in ruler and lane coordinates: 172 + tick × zoom − scrollX. */
    double tickToX (double tick, int scrollX);
    /** The same truncated to whole pixels (trunc(tick × zoom) − scrollX + 172), held to int. */
    int tickToPixelX (int tick, int scrollX);
    /** The tick at an x of the ruler or the lanes, at least 0 and held to int. */
    int xToTick (int x, int scrollX);

    /** A value truncated towards zero and held to the range of int. */
    int truncToInt (double value);

    /** Ticks of one bar: ppq × numerator × 4 / denominator (a denominator below 2 counts as 1), at least 1. */
    int ticksPerBar (const MusicProject& song);
    /** The song's edit snap in ticks: 0 when off (snapGridTicks below 0), one bar for 0, else snapGridTicks. */
    int snapUnit (const MusicProject& song);
    /** The tick rounded down to the song's edit snap (unchanged when snapping is off). */
    int snapDown (const MusicProject& song, int tick);
}
