#pragma once

/** How the framework sets up a new window before a window manager places it, and what it reads
    back, made windows open in the screen's corner at their minimum size or half off the screen on
    a busy machine: each window starts there, one pixel wide, and is shown at once when a change of
    its title bar or resizability makes it anew, before it has its content and its place; every
    later size and position is a request the window manager carries out in its own time, and the
    framework, reading the window's place back after each one (and while the window manager takes
    it into its frame, where it stands for a moment in the corner), lays the window out on that
    place and sends it again (a window fitted to its content, a box re-centred while its message
    changes, the place it resends when it first paints).

    Makes each window reach the window manager once, ready: a hidden window's requests are held
    and only the last is sent, just before the window is shown; a window is shown only when its
    component is; its place and size limits, which the framework writes as two hints each
    replacing the other, are kept together (without its place, a window manager places a window
    where it likes); until the window manager has put a shown window on the screen, the window's
    place reads as the one it was shown at, and until it has given the window the size it was
    shown at, its size reads as that one (for a while: a window manager may keep another). A window's own area stands at its component's place:
    the framework leaves the window manager's frame out until it has framed the window (the frame
    then hung from that place), so the frame's corner is asked for where the frame leaves room for
    the window, a frame not given yet as the window manager says it will give it
    (X11FrameExtents). A window shown is raised in front of the others (as a window manager does;
    without one a window mapped keeps the place in the stack it was made at), and a box (an alert
    window of the framework's) is centred over the window it opens over
    (WindowPlacement::centreBox) just before it is shown. A window just shown keeps the keys the
    window manager gave it: the framework's request without a time for an older window, made on a
    notice it read late, is dropped until the program has taken in that the keys went to the new
    window. Without a window manager, a window that goes while holding the keys gives them to the
    program's window it stood over (the one it belongs to, else the frontmost one shown), as a
    window manager does. Call once the display is open (it opens it), on the message thread; later
    calls do nothing. */
namespace X11WindowMapping
{
    void install();
}
