#pragma once

/** Mends three faults in how the framework reads the display's events.

    It reads them only when its connection has data waiting: events that Xlib took in while it
    waited for the answer to a question the program asked (where the pointer is, which window holds
    the keys, a window's place) stayed in Xlib's own queue until something else arrived. A key
    pressed while the user held the mouse still did nothing, or its release never came and a box's
    button stayed pressed. Every few milliseconds this looks on the message thread whether such
    events wait, and then sends the program a message of its own through the display, so that the
    framework reads them at once.

    It takes the keyboard's state from the notice a window gets with the keyboard focus, whose first
    byte Xlib leaves as it found it: stray bits there marked keys that do not exist as held, and a
    box's button whose shortcut letter has no key (the first letter of a Japanese button's text)
    then read as held, so that Escape or Return never clicked it. That byte (key codes 0 to 7, which
    no key has) is cleared.

    It closes the menu open over a window (a list box's list, a menu button's or a right click's
    menu) at each notice that the window or its frame was configured, taking every one for a drag
    of the window's title bar; but a window manager sends one each time it brings a window forward,
    which the framework asks for at every press of a mouse button. The first click into a window
    beside the active one opened its list, which that click's own answer then closed. A notice
    after which every window the menu blocks stands where the framework holds it, at its size, is
    dropped while a menu is open.

    Call once the display is open (it opens it), on the message thread; later calls do nothing. */
namespace X11EventReading
{
    void install();
}
