#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// Where windows stand on the display, as the X server (and a window manager, where one runs)
// stacks them: what a user sees on top.
namespace X11Desktop
{
    /** True when both components are shown in windows of their own and `upper`'s window stands
        above `lower`'s on the display. */
    bool isAbove (juce::Component& upper, juce::Component& lower);

    /** The names of the windows of this program that stand above `window`, for messages. */
    juce::String namesAbove (juce::Component& window);

    /** True when the X server has the component's window mapped: its picture is on the screen,
        whatever the framework already hid. False when it has no window or there is no display. */
    bool isMapped (juce::Component& window);

    /** Clicks the left button at `position` (in `target`'s coordinates) through the X server, as a
        user's mouse does: the pointer moves there, the button goes down and up; the window manager,
        where one runs, sees the click first. It waits (up to 30 s, the messages delivered) until the
        point shows the target's window. False when there is no display or the point never does.
        `held` (Ctrl, Shift) is held down through the click. */
    bool click (juce::Component& target, juce::Point<int> position, juce::ModifierKeys held = {});
    /** The same with the right button. */
    bool rightClick (juce::Component& target, juce::Point<int> position);

    /** The icon the component's window gives the window manager (_NET_WM_ICON, its first
        picture); invalid when it gives none or there is no display. */
    juce::Image iconOf (juce::Component& window);

    /** Where the server shows the component's window on the screen (its own area, without a
        window manager's frame), once the window is mapped and the window manager has placed it;
        empty while it is not shown. */
    juce::Rectangle<int> placeOnScreen (juce::Component& window);
    /** The same with the window manager's frame around it (the window itself where it has none). */
    juce::Rectangle<int> frameOnScreen (juce::Component& window);

    /** True when a window manager runs on the display. */
    bool windowManagerRuns();
    /** True once a window manager has put the component's window into a frame of its own and
        said how large the frame is. */
    bool isFramed (juce::Component& window);

    /** Presses and releases `key` with its modifier keys (Ctrl, Shift, Alt) held, through the X
        server, as a user's keyboard does: it reaches the window that holds the keyboard focus on the
        display, and there whatever the program's focus is on. Letters, digits, space and the named
        keys (Return, Escape, Tab, Backspace, Delete, the arrows, Home, End, F1 to F12). False when
        there is no display or the key has no key on the keyboard. */
    bool pressKey (const juce::KeyPress& key);

    /** Types `text` through the X server as a keyboard does, each character's key with Shift where
        the keyboard needs it ("\n" is Return): it reaches the window that holds the keyboard focus
        on the display. Printable ASCII only. False when there is no display or a character has no
        key. */
    bool typeText (const juce::String& text);

    /** Moves the pointer to `screenPoint` through the X server, as a user's mouse does. False when
        there is no display. */
    bool movePointer (juce::Point<int> screenPoint);
    /** Presses (or releases) the left button where the pointer is, through the X server. */
    bool setLeftButton (bool down);

    /** Writes the property `name` (32-bit items of type `type`) on the component's window from a
        connection of its own, as a window manager does. False when it has no window or there is no
        display. */
    bool writeProperty (juce::Component& window, const char* name, const char* type, const std::vector<long>& items);
    /** Asks the window manager to iconify the component's window (as its minimise button does), or
        maps it again, which shows it as the task bar does. False when it has no window or there is
        no display. */
    bool iconify (juce::Component& window, bool iconified);

    /** Holds the X server for a connection of its own, as a busy machine does whose server gets no
        core: every question the program asks it waits until release() or the end of this (which
        may come from another thread). isHeld() is false when there is no display. */
    class HeldServer
    {
    public:
        HeldServer();
        ~HeldServer();
        void release();
        bool isHeld() const { return connection != nullptr; }

    private:
        void* connection = nullptr;
        JUCE_DECLARE_NON_COPYABLE (HeldServer)
    };

    /** Runs `ask` on this thread while the X server is held for another connection; the server is
        let go once the answer came, or after `letGoAfterMs`. True when the answer came while the
        server was still held. */
    bool answeredWhileServerIsHeld (const std::function<void()>& ask, int letGoAfterMs = 10000);
}
