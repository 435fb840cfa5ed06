#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Closing a window that its owner deletes: never inside the window's own event handler.
namespace WindowClosing
{
    /** Hides the window, then posts a copy of `onClose` (when set) to a later turn of the message
        loop: the copy may delete the window together with the callback stored in it. */
    void hideAndPostClose (juce::Component& window, const std::function<void()>& onClose);

    /** Ends the modal state of the dialog window that holds `content` with `result` (its launcher
        then deletes it on a later turn of the message loop); nothing when there is none. */
    void exitEnclosingDialog (juce::Component& content, int result);
}
