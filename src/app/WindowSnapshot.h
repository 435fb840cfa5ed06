#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// PNG snapshots of the program's windows, for documentation and for checking the interface
// ("--ui-shot=").
namespace WindowSnapshot
{
    /** The window of `mainComponent` at `target`, with the open dialog windows, alert boxes,
        pop-up menus and tooltips drawn over it where they stand, and every other visible window
        (those dialogs and boxes too) at numbered siblings (shot-2.png, shot-3.png, ...). Without a
        main component, an open dialog window alone when there is one, else every visible window
        in turn. Returns the number of files written. Message thread. */
    int saveOpenWindows (const juce::File& target, juce::Component* mainComponent);

    /** The component's whole area at scale 1 as a PNG file, replacing any file there. */
    bool writePng (juce::Component& component, const juce::File& target);
}
