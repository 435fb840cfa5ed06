// Compiled with the others that read the framework's table of X functions (cmake/BrindlestaveLayers.cmake):
// its header needs the X headers before the framework's own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/extensions/XInput2.h>

#include "app/foundation/X11PointerReading.h"

namespace
{
    juce::X11Symbols::XNextEvent eventReaderBefore = nullptr;
    juce::X11Symbols::XQueryPointer queryPointerOfServer = nullptr;
    juce::X11Symbols::XDestroyWindow destroyWindowAsMade = nullptr;
    juce::X11Symbols::XWarpPointer warpPointerAsMade = nullptr;

    /** Where the pointer stood at the last notice read or answer of the server, and whether it
        stands there still as far as the program heard (message thread). */
    struct PointerAsRead
    {
        bool known = false;
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned int mask = 0;
        /** A device's notice of this request's number or later tells of a later move or press; one
            read after a pointer notice always does (0). */
        unsigned long movesFrom = 0;
    };
    PointerAsRead lastPointer;

    /** The number of the X input extension, when the server tells the program of every move and
        press of the pointer's devices wherever the pointer is; -1 otherwise. */
    int deviceNotices = -1;

    bool isLaterDeviceNotice (const XEvent& event)
    {
        const auto& cookie = event.xcookie;
        return deviceNotices >= 0 && cookie.type == GenericEvent && cookie.extension == deviceNotices
            && (cookie.evtype == XI_RawMotion || cookie.evtype == XI_RawButtonPress || cookie.evtype == XI_RawButtonRelease
                || cookie.evtype == XI_RawTouchBegin || cookie.evtype == XI_RawTouchUpdate || cookie.evtype == XI_RawTouchEnd)
            && cookie.serial >= lastPointer.movesFrom;
    }

    unsigned int buttonMask (unsigned int button)
    {
        return button >= Button1 && button <= Button5 ? (unsigned int) Button1Mask << (button - Button1) : 0u;
    }

    void notePointer (::Window root, int x, int y, unsigned int mask)
    {
        lastPointer.root = root;
        lastPointer.x = x;
        lastPointer.y = y;
        lastPointer.mask = mask;
        lastPointer.movesFrom = 0;
        lastPointer.known = true;
    }

    void notePointerOf (const XEvent& event)
    {
        switch (event.type)
        {
            case MotionNotify:
                if (event.xmotion.same_screen == False)
                    break;
                notePointer (event.xmotion.root, event.xmotion.x_root, event.xmotion.y_root, event.xmotion.state);
                break;
            case ButtonPress:
            case ButtonRelease:
            {
                const auto& button = event.xbutton;
                if (button.same_screen == False)
                    break;
                // The state is the one before the press or release.
                const auto changed = buttonMask (button.button);
                notePointer (button.root, button.x_root, button.y_root,
                      event.type == ButtonPress ? (button.state | changed) : (button.state & ~changed));
                break;
            }
            case EnterNotify:
                if (event.xcrossing.same_screen == False)
                    break;
                notePointer (event.xcrossing.root, event.xcrossing.x_root, event.xcrossing.y_root, event.xcrossing.state);
                break;
            case LeaveNotify:
                // Into another program's window, or a window inside this one made by another
                // connection (a plug-in's editor): its moves there reach the program no more.
                lastPointer.known = false;
                break;
            case GenericEvent:
                // A device moved the pointer or pressed a button since: wherever it stands now,
                // only a pointer notice still to come (over the program's windows) or the server
                // says where.
                if (isLaterDeviceNotice (event))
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

    Bool noteLaterDeviceNotice (::Display*, XEvent* event, XPointer found)
    {
        if (isLaterDeviceNotice (*event))
            *reinterpret_cast<bool*> (found) = true;
        return False;   // leaves every notice where it waits
    }

    /** True when a device's notice of a later move or press came and waits to be read: takes in
        what the connection holds without waiting for the server. */
    bool laterMoveWaiting (::Display* display)
    {
        bool found = false;
        XEvent unused;
        XCheckIfEvent (display, &unused, &noteLaterDeviceNotice, reinterpret_cast<XPointer> (&found));
        return found;
    }

    Bool queryPointer (::Display* display, ::Window window, ::Window* root, ::Window* child,
                       int* rootX, int* rootY, int* windowX, int* windowY, unsigned int* mask)
    {
        // Only a question about the whole screen: one about a window asks which window inside it
        // holds the pointer, which the notices do not say.
        if (! lastPointer.known || window != lastPointer.root || laterMoveWaiting (display))
        {
            const auto request = NextRequest (display);
            const auto answer = queryPointerOfServer (display, window, root, child, rootX, rootY, windowX, windowY, mask);
            // While the server tells of every move, the answer holds until the next one: the
            // pointer outside the program's windows is asked for once after each move, not at
            // every question.
            if (answer == True && deviceNotices >= 0 && window == *root)
            {
                notePointer (*root, *rootX, *rootY, *mask);
                lastPointer.movesFrom = request;
            }
            return answer;
        }
        *root = lastPointer.root;
        *child = None;
        *rootX = *windowX = lastPointer.x;
        *rootY = *windowY = lastPointer.y;
        *mask = lastPointer.mask;
        return True;
    }

    void destroyWindow (::Display* display, ::Window window)
    {
        // The notice of the pointer leaving it may be dropped with the window's other notices.
        lastPointer.known = false;
        destroyWindowAsMade (display, window);
    }

    void warpPointer (::Display* display, ::Window from, ::Window to, int fromX, int fromY,
                      unsigned int fromWidth, unsigned int fromHeight, int toX, int toY)
    {
        lastPointer.known = false;
        warpPointerAsMade (display, from, to, fromX, fromY, fromWidth, fromHeight, toX, toY);
    }

    /** Asks the server to tell of every move and press of the pointer's devices, wherever the
        pointer is (from version 2.1 of the input extension on, during another program's grab too;
        from 2.2 on also the touches, which move the pointer without a notice of their own). */
    void listenToDeviceNotices (::Display* display)
    {
        int extension = 0, firstEvent = 0, firstError = 0;
        if (XQueryExtension (display, "XInputExtension", &extension, &firstEvent, &firstError) == False)
            return;
        int major = 2, minor = 2;
        if (XIQueryVersion (display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1))
            return;
        unsigned char bits[XIMaskLen (XI_LASTEVENT)] = {};
        XISetMask (bits, XI_RawMotion);
        XISetMask (bits, XI_RawButtonPress);
        XISetMask (bits, XI_RawButtonRelease);
        if (major > 2 || minor >= 2)
        {
            XISetMask (bits, XI_RawTouchBegin);
            XISetMask (bits, XI_RawTouchUpdate);
            XISetMask (bits, XI_RawTouchEnd);
        }
        XIEventMask mask { XIAllMasterDevices, (int) sizeof (bits), bits };
        if (XISelectEvents (display, DefaultRootWindow (display), &mask, 1) == Success)
            deviceNotices = extension;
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
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        listenToDeviceNotices (system->getDisplay());
    }
}
