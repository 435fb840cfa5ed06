#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The system's keyboard focus as a party outside the program sees and moves it (the window
// manager, a click into a window): through a display connection of the tests' own. The program's
// own connection then receives the focus notices as it receives a user's; asking the system
// through the program's connection instead reads the notices that came before the answer into its
// queue, where the framework sees them only once more arrives.
namespace DesktopFocus
{
    /** Whether the system's keyboard focus is on the window of `peer` (or on a window inside it). */
    bool isOn (juce::ComponentPeer& peer);

    /** Whether a key pressed now reaches the window of `peer`: the system's keyboard focus is on
        it, or (with the focus on no window, as a box closing leaves it without a window manager)
        the pointer is over it. */
    bool keysReach (juce::ComponentPeer& peer);

    /** Whether the window manager has settled on the window of `peer`: it calls the window the
        active one (it may still be handing the keys on after a window closed, through a window of
        its own). True without a window manager. */
    bool isActive (juce::ComponentPeer& peer);

    /** Moves the system's keyboard focus to the window of `peer`, as the window manager does for a
        window it shows; false when the window is not on the screen (yet). */
    bool giveTo (juce::ComponentPeer& peer);

    /** Where the system's keyboard focus is, for a failure's message: the focused window and the
        title of the top-level window around it, and the window the window manager calls active. */
    juce::String describe();

    /** Sends the window of `peer` a notice of no meaning, so that the program reads whatever
        notices wait in its queue: when this returns, the notice is on its way to the program. The
        program reads it in one of its next turns of the message loop (not always the next: the
        server may still be writing it, or a request of the program's may have read it into Xlib's
        queue, which its turns do not look at), and every notice before it. Its number, for
        hasRead. */
    int nudge (juce::ComponentPeer& peer);

    /** Whether the program has read the nudge of this number (and so every notice sent before it). */
    bool hasRead (int nudgeNumber);

    /** A program slower than its window manager while it shows a window: it reads the notices of
        the focus late (its own requests to the display read them into a queue it looks at only
        when more arrives, and a busy machine holds it back), and the window manager gives a window
        just shown the focus between the program reading where the focus is and acting on what it
        read. While it exists, the program leaves every notice of the focus coming to one of its
        windows unread (as if not yet arrived) until release(). One at a time. */
    class LateFocusNotices
    {
    public:
        LateFocusNotices();
        ~LateFocusNotices();

        /** From now on the windows the program shows reach the window manager only once
            release() lets them: on a busy machine the window manager takes a window in at a
            moment of its own. */
        void holdNewWindows();

        /** Gives the program the notices it left unread, before any other. While it handles the
            first, right after it has read where the focus is, the windows held are shown and the
            program goes on once the window manager has given one of them the focus (at most
            twenty seconds). The program reads them in its next turns of the message loop
            (UiInput::readDisplayNotices waits for that). */
        void release();

    private:
        JUCE_DECLARE_NON_COPYABLE (LateFocusNotices)
    };
}
