#pragma once

namespace juce { class Component; }

/** When a modal window closes over another modal window (a dialog opened from the settings), the
    framework brings the modal windows left forward while the closing one is still on screen. A
    window manager then gives the focus to a window of its choice once the closed one has gone,
    often the main window, which the remaining modal window blocks; the next click or raise puts
    the main window over it. */
namespace ModalWindowFocus
{
    /** Once `modalWindow` has left its modal state and gone, brings the modal windows left forward
        again, the top one with the focus. Call after the window entered its modal state; message
        thread. */
    void returnAfterClosing (juce::Component& modalWindow);
}
