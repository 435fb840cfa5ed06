#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Where windows stand on the display, as the X server (and a window manager, where one runs)
// stacks them: what a user sees on top.
namespace X11Desktop
{
    /** True when both components are shown in windows of their own and `upper`'s window stands
        above `lower`'s on the display. */
    bool isAbove (juce::Component& upper, juce::Component& lower);

    /** The names of the windows of this program that stand above `window`, for messages. */
    juce::String namesAbove (juce::Component& window);

}
