// Compiled alone (cmake/BrindlestaveLayers.cmake): it reads the framework's table of X functions,
// whose header needs the X headers before the framework's own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/foundation/X11WindowStacking.h"

#include <vector>

namespace
{
    juce::X11Symbols::XRestackWindows restackAsListed = nullptr;

    /** The windows of the last run of restacks, top first: each request puts a window directly
        behind the bottom one. */
    std::vector<::Window> chain;

    bool isShown (::Display* display, ::Window window)
    {
        XWindowAttributes attributes {};
        return juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) != 0
            && attributes.map_state == IsViewable;
    }

    /** The framework lists {window to move, window to go behind}. */
    void restackBehind (::Display* display, ::Window windows[], int count)
    {
        if (count != 2)
        {
            restackAsListed (display, windows, count);
            return;
        }
        if (chain.empty() || chain.back() != windows[1])
            chain = { windows[1] };
        chain.push_back (windows[0]);
        // Bottom first: each raise puts its window on top of the ones raised before. Raising a
        // shown window never maps a hidden one.
        for (auto window = chain.rbegin(); window != chain.rend(); ++window)
            if (isShown (display, *window))
                juce::X11Symbols::getInstance()->xMapRaised (display, *window);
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
