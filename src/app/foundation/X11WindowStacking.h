#pragma once

/** The framework's request to put one window behind another reaches the X server the wrong way
    round: XRestackWindows keeps the first window of its list where it is and puts the second
    under it, and the framework lists the window to move first. With two modal windows open (the
    settings dialog and the plug-in manager, the manager and its scan), every call that brings
    the modal windows forward (a click on a blocked window, a modal window closing) then put each
    one behind the window it was meant to cover: the user saw nothing open. A window manager that
    takes a request to go below a window as one to go below every window (as openbox does) put
    the settings behind the main window in the same way.

    Hands the framework a restack that keeps its intent with raises alone, which every window
    manager carries out: the framework brings the modal windows forward top first, each next one
    behind the one before, so each request raises the chain built so far from its bottom up. Call
    once the display is open (it opens it), on the message thread; later calls do nothing. */
namespace X11WindowStacking
{
    void install();
}
