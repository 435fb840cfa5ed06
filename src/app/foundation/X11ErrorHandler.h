#pragma once

/** Xlib ends a process at its first X error unless told otherwise: a request naming a window that
    went meanwhile, or a property whose name the display does not know yet (a display without a
    window manager knows no "WM_PROTOCOLS", which the framework writes on each window it makes).
    The framework tells it otherwise only in a whole application: the program's other processes (a
    plug-in scan's child, whose plug-in may open windows of its own) and any process showing the
    program's windows outside one install this. */
namespace X11ErrorHandler
{
    /** From now on an X error on any of this process's connections to a display is written to the
        log (where one is set) and the process goes on, as in the program itself. Does nothing
        where there is no Xlib. */
    void install();
}
