#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Driving real components as a user would: mouse events enter through the window's peer, as the
// system delivers them, and go to the desktop's main mouse source, which finds the component under
// the pointer (overlays and intercepting layers included); key presses go to the focused
// component, once the program has read whatever the display sent before it, as a user's key comes
// after those notices. Probing pixels of what a component draws.
namespace UiInput
{
    /** The modifier keys tests hold, by name. */
    inline const juce::ModifierKeys cmd { juce::ModifierKeys::commandModifier },
        shift { juce::ModifierKeys::shiftModifier }, alt { juce::ModifierKeys::altModifier };

    /** Moves the pointer to `position` (in `target`'s coordinates) without a button. `target` must
        be on the desktop (a window). */
    void moveTo (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers = {});
    void mouseDown (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers = {});
    void mouseUp (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers = {});
    /** Moves the pointer to `position` with the left button held (after mouseDown). */
    void dragTo (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers = {});
    /** Down at `from`, through `steps` moves, up at `to`. */
    void drag (juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps = 4,
               juce::ModifierKeys modifiers = {});
    /** The same with the middle button. */
    void middleDrag (juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps = 4,
                     juce::ModifierKeys modifiers = {});
    /** Down and up at `position` with the left button. */
    void click (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers = {});
    /** Two clicks at `position` as quick as a user's double click, whatever time the first takes. */
    void doubleClick (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers = {});
    /** Down and up at `position` with the right button, once the window holds the keyboard, as a
        user's click under a window manager gives it: the menu a right click opens closes at once in
        a program whose windows have lost the keys. */
    void rightClick (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers = {});
    /** Turns the wheel with the pointer at `position` and the modifier keys held. */
    void wheel (juce::Component& target, juce::Point<int> position, float deltaX, float deltaY,
                juce::ModifierKeys modifiers = {});

    /** A letter key as a keyboard delivers it here: its code in lower case (upper case with Shift),
        and as its text the letter, or with Ctrl the control character it types. */
    juce::KeyPress keyboardLetter (char letter, juce::ModifierKeys modifiers = {});

    /** Waits until the window `component` lies in holds the keyboard, as a user's window does once
        the window manager has shown it and given it the keys (or a click gave them), and the
        program has read the notice of it. Where no window manager gives the keys, they are given
        the same way. False when that took more than ten seconds or the component is on no window. */
    bool waitForKeys (juce::Component& component);

    /** Lets the program read every notice the display has sent so far (the focus coming or going
        among them), as the next event of a user's desktop (a pointer move, a key) would make it do:
        the program reads the display only when something new arrives, and its own questions to the
        display can leave notices unread until then. False when it had not read them within twenty
        seconds. */
    bool readDisplayNotices (juce::Component& inWindow);

    /** Presses the key on the display's keyboard (X11Desktop::pressKey) without moving any focus,
        and lets the program read it: it reaches whatever the system's and the program's focus are
        on, as a user's key does. `anyWindow` is a component in any window of the program. True
        once the program has handled the key; false without a display. */
    bool pressOnKeyboard (juce::Component& anyWindow, const juce::KeyPress& key);

    /** Gives `target` the keyboard focus and delivers the key through its window's peer, once the
        window holds the keyboard (or, for a component not on the desktop, to it and its parents in
        turn); true when a component used it. */
    bool pressKey (juce::Component& target, const juce::KeyPress& key);

    /** The open alert box with this title, or null (one already answered counts as closed; a box
        drawn inside a window is open while it shows). */
    juce::AlertWindow* findAlert (const juce::String& title);
    /** True when no alert box with this title is left on the desktop: an answered box goes only
        after its answer was handled, so a test waits for this before it checks the answer's effect. */
    bool alertClosed (const juce::String& title);
    /** Runs the message loop until an alert box with this title is open, at most timeoutMs: the
        box, or null when none opened. */
    juce::AlertWindow* waitForAlert (const juce::String& title, int timeoutMs = 10000);
    /** The message an alert box shows (below its title). */
    juce::String messageOf (const juce::AlertWindow& alert);
    /** Dismisses every open alert box (as its last button would) and lets its follow-up run. */
    void closeAlerts();
    /** The pop-up menu shown inside `parent` (a menu shown with it as parent component), or null. */
    juce::Component* findMenu (juce::Component& parent);
    /** Chooses the item with this text in an open pop-up menu window (a menu shown without a
        parent component), as a click on it would, and lets the menu's callback run; false when no
        open menu shows such an item. */
    bool chooseMenuItem (const juce::String& text);

    /** The component's snapshot at scale 1 (children included). */
    juce::Image snapshot (juce::Component& component);
    /** The component painted whole into an image of its size (children included). */
    juce::Image paintEntire (juce::Component& component);
    /** The highest brightness (0..1) of the pixels in the area. */
    float brightestIn (const juce::Image& image, juce::Rectangle<int> area);
}
