#pragma once

#include <juce_graphics/juce_graphics.h>

// The small pictures of instrument editors that the instrument browser shows.
namespace InstrumentThumbnail
{
    constexpr int kWidth = 320;
    constexpr int kMinimumSide = 32;

    /** The mean HSB brightness of a 16 × 16 grid of the image's pixels; 0 for an invalid image or
        one narrower or lower than 8 pixels. */
    float averageBrightness (const juce::Image& image);

    /** Every pixel within a few steps of the first in each channel: a flat background and no editor. */
    bool isNearlyUniform (const juce::Image& image);

    /** True for a picture not worth keeping: invalid, dark (brightness below 0.02) or nearly uniform. */
    bool looksEmpty (const juce::Image& image);

    /** The image scaled to 320 pixels wide and in proportion high (at least 1); an invalid image
        when the picture is narrower or lower than 32 pixels. */
    juce::Image scaledForThumbnail (const juce::Image& image);

    /** Writes the image as PNG over `file` in one step, creating its folder; false when it could not. */
    bool writePng (const juce::Image& image, const juce::File& file);
}
