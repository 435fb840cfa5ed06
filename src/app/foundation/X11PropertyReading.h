#pragma once

/** The framework reads properties of its own windows from the X server many times while a window
    shows or hides: whether the window manager iconified it (WM_STATE, read for every component that
    asks whether it is showing), how large its frame is (_NET_FRAME_EXTENTS) and the time of the user's
    last input in it (_NET_WM_USER_TIME, read at each bringing to the front and each taking of the
    keyboard focus). Each read waits for the server's answer on the message thread; on a busy
    machine the server waits for a core, and each answer took tens to hundreds of milliseconds (a
    progress box's showing and hiding stood the window still for most of a second).

    Answers a read of those properties of the program's own windows from the last answer the
    server gave to the same question, as long as that answer is known to be current: the server
    tells the program of every change of a property of its windows (the framework asks for these
    notices), so an answer holds until a notice of a change of that property made after the server
    answered, or of the window's destruction, is read or waits unread, or the program writes the
    property itself. Otherwise the server is asked as before. Other windows, other properties and
    reads that delete the property always go to the server.

    Call once the display is open (it opens it), on the message thread, before the program makes
    its windows; later calls do nothing. */
namespace X11PropertyReading
{
    void install();
}
