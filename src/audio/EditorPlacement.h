#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Where a plug-in editor window goes: beside the main window without covering it where the
// screen allows, always inside the screen's user area.
namespace EditorPlacement
{
    /** The user area of the display holding most of `anchor` (in screen coordinates); the primary
        display's without an anchor (width or height not positive) or when no display holds it;
        0, 0, 1920 × 1080 without any display. Message thread. */
    juce::Rectangle<int> screenAreaFor (juce::Rectangle<int> anchor);

    /** The bounds of a window of `width` × `height` in `area`: shrunk to fit the area, then to the
        right of, left of, below or above the anchor (the first that does not cover it), or, when
        each covers it, the one of the centre and those four that covers it least. Without an
        anchor: the centre of the area. */
    juce::Rectangle<int> place (juce::Rectangle<int> area, juce::Rectangle<int> anchor, int width, int height);
}
