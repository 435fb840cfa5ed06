// Compiled alone (cmake/BrindlestaveLayers.cmake): it reads the framework's table of X functions,
// whose header needs the X headers before the framework's own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/foundation/X11WindowStacking.h"

#include "app/foundation/ProgramWindows.h"

#include <vector>

namespace
{
    juce::X11Symbols::XRestackWindows restackAsListed = nullptr;

    /** The windows of the last run of restacks, top first: each request puts a window directly
        behind the bottom one. */
    std::vector<::Window> chain;

    /** Shown, or about to be: a window of the program whose component is visible may still wait
        for the window manager to put it on the screen, which would then put it over the windows
        raised before it. */
    bool isShownOrShowing (::Display* display, ::Window window)
    {
        XWindowAttributes attributes {};
        if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) != 0
            && attributes.map_state == IsViewable)
            return true;
        auto* component = ProgramWindows::componentOf (window);
        return component != nullptr && component->isVisible();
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
        // Bottom first: each raise puts its window on top of the ones raised before; a hidden
        // window is left hidden.
        for (auto window = chain.rbegin(); window != chain.rend(); ++window)
            if (isShownOrShowing (display, *window))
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
