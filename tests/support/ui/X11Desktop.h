#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The display as the X server sees it, with a window manager where one runs: where windows stand
// (what a user sees on top), and input that comes through the server as a user's does, so that
// the window manager sees it too (its focus and stacking rules follow the user's last action).
namespace X11Desktop
{
    /** True when both components are shown in windows of their own and `upper`'s window stands
        above `lower`'s on the display. */
    bool isAbove (juce::Component& upper, juce::Component& lower);

    /** The names of the windows of this program that stand above `window`, for messages. */
    juce::String namesAbove (juce::Component& window);

    /** True when a click at `position` (in `target`'s coordinates) would land there: the X server
        shows `target`'s window at that point of the screen, above any other, where the framework
        believes it stands (a window manager may still be placing it). */
    bool isClickableAt (juce::Component& target, juce::Point<int> position);

    /** Moves the pointer to `position` (in `target`'s coordinates) and clicks the left button,
        through the X server; false when the display cannot take it. The events arrive later,
        through the message loop. */
    bool click (juce::Component& target, juce::Point<int> position);
}
