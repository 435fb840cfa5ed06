#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Reading back what the X server shows on screen. A plug-in editor may draw into a native child
// window of its own, which a component snapshot cannot see; the screen can.
namespace X11ScreenGrab
{
    /** The picture on screen inside `area` (desktop coordinates), cut to the screen; an invalid
        image without an X display or when nothing of the area is on screen. Message thread. */
    juce::Image grab (juce::Rectangle<int> area);
}
