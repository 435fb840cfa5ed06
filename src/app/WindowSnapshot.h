#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// PNG snapshots of the program's windows, for documentation and for checking the interface
// ("--ui-shot=").
namespace WindowSnapshot
{
    /** An open dialog window alone when there is one (or the alert box opened over it); otherwise
        the window of `mainComponent` at `target`, with the pop-up menus and tooltips over it drawn
        in, and every other visible window at numbered siblings (shot-2.png, shot-3.png, ...).
        Returns the number of files written. Message thread. */
    int saveOpenWindows (const juce::File& target, juce::Component* mainComponent);

    /** The component's whole area at scale 1 as a PNG file, replacing any file there. */
    bool writePng (juce::Component& component, const juce::File& target);
}
