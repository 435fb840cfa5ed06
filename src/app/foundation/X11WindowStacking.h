#pragma once

/** The framework's request to put one window behind another reaches the X server the wrong way
    round: XRestackWindows keeps the first window of its list where it is and puts the second
    under it, and the framework lists the window to move first. With two modal windows open (the
    settings dialog and the plug-in manager, the manager and its scan), every call that brings
    the modal windows forward (a click on a blocked window, a modal window closing) then put each
    one behind the window it was meant to cover: the user saw nothing open.

    Hands the framework a restack that keeps its intent: the first window goes directly under the
    second. Call once the display is open (it opens it), on the message thread; later calls do
    nothing. */
namespace X11WindowStacking
{
    void install();
}
