// Compiled alone (cmake/BrindlestaveLayers.cmake): it reads the framework's table of X functions,
// whose header needs the X headers before the framework's own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/foundation/X11WindowStacking.h"

namespace
{
    juce::X11Symbols::XRestackWindows restackAsListed = nullptr;

    /** The framework lists {window to move, window to go behind}; X keeps the first and moves the rest under it. */
    void restackBehind (::Display* display, ::Window windows[], int count)
    {
        if (count == 2)
            std::swap (windows[0], windows[1]);
        restackAsListed (display, windows, count);
    }
}

namespace X11WindowStacking
{
    void install()
    {
        juce::Desktop::getInstance().getDisplays();   // opens the display and loads the X functions
        auto* symbols = juce::X11Symbols::getInstanceWithoutCreating();
        if (symbols == nullptr || symbols->xRestackWindows == &restackBehind)
            return;
        restackAsListed = symbols->xRestackWindows;
        symbols->xRestackWindows = &restackBehind;
    }
}
