#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** The quantise question: meter, grid, strength and what snaps, asked in a modal box over the
    main window. Message thread only. */
namespace QuantizeDialog
{
    struct Request
    {
        int quarterTicks = 480;      // the song's ticks per quarter note, at least 1
        int initialGridTicks = 120;  // preselects the nearest of the four grids
        int songNumerator = 4;       // the song's meter, offered as the first choice
        int songDenominator = 4;
    };

    struct Choice
    {
        int gridTicks = 120;
        int amountPercent = 100;     // 0..100
        bool quantizeLengths = false;
        int meterNumerator = 0;      // 0: the song's meter stays
        int meterDenominator = 0;
    };

    /** Shows the box and waits for it; none when it was cancelled or closed. */
    std::optional<Choice> ask (const Request& request, juce::Component* associatedComponent);
}
