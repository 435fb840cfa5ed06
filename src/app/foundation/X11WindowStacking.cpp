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

    /** The window at the top of the display that holds `window`: a window manager's frame, or
        the window itself. */
    ::Window topLevelOf (::Display* display, ::Window window)
    {
        auto* symbols = juce::X11Symbols::getInstance();
        for (;;)
        {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (symbols->xQueryTree (display, window, &root, &parent, &children, &count) == 0)
                return 0;
            if (children != nullptr)
                symbols->xFree (children);
            if (parent == root || parent == 0)
                return window;
            window = parent;
        }
    }

    /** The program's component shown in `window`: its own window's, or, for a window manager's
        frame, that of the program's window inside it. */
    juce::Component* componentIn (::Display* display, ::Window window)
    {
        if (auto* component = ProgramWindows::componentOf (window))
            return component;
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
            if (auto* peer = juce::ComponentPeer::getPeer (i);
                topLevelOf (display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle()) == window)
                return &peer->getComponent();
        return nullptr;
    }

    /** Shown, or about to be: a window of the program whose component is visible may still wait
        for the window manager to show it, or to show the frame it made for it. Left out of a
        raise, it would show behind the windows raised meanwhile (a busy machine's window manager
        showed the plug-in manager behind the settings it was opened from). */
    bool isShownOrShowing (::Display* display, ::Window window)
    {
        XWindowAttributes attributes {};
        if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) != 0
            && attributes.map_state == IsViewable)
            return true;
        auto* component = componentIn (display, window);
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
