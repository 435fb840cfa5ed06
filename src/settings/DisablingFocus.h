#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A control that disables itself while it works (a scan, a save, an update) and holds the keys
// at that moment would leave them on no component: its window then no longer counts as the
// active one, its title-bar buttons turn disabled, and the disabled close button swallows Escape.
namespace DisablingFocus
{
    /** Disables `control`, first handing the keys it holds to its window, so that Escape and the
        other keys of the window keep working. Message thread. */
    void disable (juce::Component& control);
}
