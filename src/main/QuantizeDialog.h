#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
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
        int initialAmountPercent = 100;
        bool initialLengths = false; // preselects "Starts and lengths"
    };

    struct Choice
    {
        int gridTicks = 120;
        int gridItem = 3;            // 1: quarter, 2: eighth, 3: sixteenth, 4: thirty-second
        int amountPercent = 100;     // 0..100
        bool quantizeLengths = false;
        int meterNumerator = 0;      // 0: the song's meter stays
        int meterDenominator = 0;
    };

    /** The grid of item `id` (1: quarter, 2: eighth, 4: thirty-second, any other: sixteenth), at
        least one tick. */
    int gridTicksForItem (int id, int quarterTicks);

    /** The box, not yet shown: fields "meter", "grid", "amount" and "target", buttons "Quantize"
        (result 1, Return) and "Cancel" (result 0, Escape). */
    std::unique_ptr<juce::AlertWindow> makeWindow (const Request& request, const juce::String& message,
                                                   juce::Component* associatedComponent);
    /** What the box's fields say: an amount that is empty after trimming is 100, others are held to 0..100. */
    Choice readChoice (juce::AlertWindow& window, int quarterTicks);

    /** Shows the clip-wide box and waits for it; none when it was cancelled or closed. */
    std::optional<Choice> ask (const Request& request, juce::Component* associatedComponent);
}
