// Compiled with the others that read the framework's table of X functions (cmake/BrindlestaveLayers.cmake):
// its header needs the X headers before the framework's own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/foundation/X11PointerReading.h"

namespace
{
    juce::X11Symbols::XNextEvent eventReaderBefore = nullptr;
    juce::X11Symbols::XQueryPointer queryPointerOfServer = nullptr;
    juce::X11Symbols::XDestroyWindow destroyWindowAsMade = nullptr;
    juce::X11Symbols::XWarpPointer warpPointerAsMade = nullptr;

    /** Where the pointer stood at the last notice read, the window that notice was for, and whether
        the program still hears of its moves (message thread). */
    struct PointerAsRead
    {
        bool known = false;
        ::Window root = 0, window = 0;
        int x = 0, y = 0;
        unsigned int mask = 0;
    };
    PointerAsRead lastPointer;

    unsigned int buttonMask (unsigned int button)
    {
        return button >= Button1 && button <= Button5 ? (unsigned int) Button1Mask << (button - Button1) : 0u;
    }

    void notePointer (::Window window, ::Window root, int x, int y, unsigned int mask)
    {
        lastPointer.window = window;
        lastPointer.root = root;
        lastPointer.x = x;
        lastPointer.y = y;
        lastPointer.mask = mask;
        lastPointer.known = true;
    }

    void notePointerOf (const XEvent& event)
    {
        switch (event.type)
        {
            case MotionNotify:
                if (event.xmotion.same_screen == False)
                    break;
                notePointer (event.xmotion.window, event.xmotion.root, event.xmotion.x_root, event.xmotion.y_root, event.xmotion.state);
                break;
            case ButtonPress:
            case ButtonRelease:
            {
                const auto& button = event.xbutton;
                if (button.same_screen == False)
                    break;
                // The state is the one before the press or release.
                const auto changed = buttonMask (button.button);
                notePointer (button.window, button.root, button.x_root, button.y_root,
                      event.type == ButtonPress ? (button.state | changed) : (button.state & ~changed));
                break;
            }
            case EnterNotify:
                if (event.xcrossing.same_screen == False)
                    break;
                notePointer (event.xcrossing.window, event.xcrossing.root, event.xcrossing.x_root, event.xcrossing.y_root, event.xcrossing.state);
                break;
            case LeaveNotify:
                // Into another program's window, or a window inside this one made by another
                // connection (a plug-in's editor): its moves there reach the program no more.
                lastPointer.known = false;
                break;
            default:
                break;
        }
    }

    int readEventNotingPointer (::Display* display, XEvent* event)
    {
        const auto result = eventReaderBefore (display, event);
        notePointerOf (*event);
        return result;
    }

    Bool queryPointer (::Display* display, ::Window window, ::Window* root, ::Window* child,
                       int* rootX, int* rootY, int* windowX, int* windowY, unsigned int* mask)
    {
        // Only a question about the whole screen: one about a window asks which window inside it
        // holds the pointer, which the notices do not say.
        if (! lastPointer.known || window != lastPointer.root)
            return queryPointerOfServer (display, window, root, child, rootX, rootY, windowX, windowY, mask);
        *root = lastPointer.root;
        *child = None;
        *rootX = *windowX = lastPointer.x;
        *rootY = *windowY = lastPointer.y;
        *mask = lastPointer.mask;
        return True;
    }

    void destroyWindow (::Display* display, ::Window window)
    {
        // The notice of the pointer leaving the window it is in goes with the window's other
        // notices; another window of the program (a tooltip, a menu, a box) may go without changing
        // what the program hears of the pointer.
        if (window == lastPointer.window)
            lastPointer.known = false;
        destroyWindowAsMade (display, window);
    }

    void warpPointer (::Display* display, ::Window from, ::Window to, int fromX, int fromY,
                      unsigned int fromWidth, unsigned int fromHeight, int toX, int toY)
    {
        lastPointer.known = false;
        warpPointerAsMade (display, from, to, fromX, fromY, fromWidth, fromHeight, toX, toY);
    }
}

namespace X11PointerReading
{
    void install()
    {
        juce::Desktop::getInstance().getDisplays();   // opens the display and loads the X functions
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        if (eventReaderBefore != nullptr || system == nullptr || system->getDisplay() == nullptr)
            return;
        auto* symbols = juce::X11Symbols::getInstance();
        eventReaderBefore = symbols->xNextEvent;
        symbols->xNextEvent = &readEventNotingPointer;
        queryPointerOfServer = symbols->xQueryPointer;
        symbols->xQueryPointer = &queryPointer;
        destroyWindowAsMade = symbols->xDestroyWindow;
        symbols->xDestroyWindow = &destroyWindow;
        warpPointerAsMade = symbols->xWarpPointer;
        symbols->xWarpPointer = &warpPointer;
    }
}
