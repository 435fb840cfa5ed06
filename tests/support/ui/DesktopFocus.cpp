// Compiled alone: it reads the framework's table of X functions, whose header needs the X headers
// before the framework's own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/ui/DesktopFocus.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>
#include <utility>
#include <vector>

namespace DesktopFocus
{
    namespace
    {
        /** The tests' own connection to the display, opened once (null without a display). */
        Display* connection()
        {
            static Display* const display = XOpenDisplay (nullptr);
            return display;
        }

        ::Window windowOf (juce::ComponentPeer& peer)
        {
            return (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle());
        }

        /** Whether `inner` is `outer` or lies inside it. */
        bool isWithin (Display* display, ::Window inner, ::Window outer)
        {
            while (inner != 0)
            {
                if (inner == outer)
                    return true;
                ::Window root = 0, parent = 0, *children = nullptr;
                unsigned int count = 0;
                if (XQueryTree (display, inner, &root, &parent, &children, &count) == 0)
                    return false;
                if (children != nullptr)
                    XFree (children);
                if (parent == root)
                    return false;
                inner = parent;
            }
            return false;
        }
    }

    bool isOn (juce::ComponentPeer& peer)
    {
        auto* display = connection();
        if (display == nullptr)
            return false;
        ::Window focused = 0;
        int revertTo = 0;
        XGetInputFocus (display, &focused, &revertTo);
        return focused != PointerRoot && isWithin (display, focused, windowOf (peer));
    }

    bool keysReach (juce::ComponentPeer& peer)
    {
        auto* display = connection();
        if (display == nullptr)
            return false;
        ::Window focused = 0;
        int revertTo = 0;
        XGetInputFocus (display, &focused, &revertTo);
        if (focused != PointerRoot && focused != DefaultRootWindow (display))
            return isWithin (display, focused, windowOf (peer));
        // The keys go to the window under the pointer (the top-level window it is over holds it).
        ::Window root = 0, under = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        XQueryPointer (display, DefaultRootWindow (display), &root, &under, &rootX, &rootY, &x, &y, &mask);
        return under != 0 && isWithin (display, windowOf (peer), under);
    }

    namespace
    {
        /** The window the window manager calls active; nothing where no window manager says. */
        std::optional<::Window> activeWindow (Display* display)
        {
            static const auto activeAtom = XInternAtom (display, "_NET_ACTIVE_WINDOW", False);
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            std::optional<::Window> active;
            if (XGetWindowProperty (display, DefaultRootWindow (display), activeAtom, 0, 1, False, XA_WINDOW, &type, &format,
                                    &items, &after, &data) == Success && data != nullptr)
            {
                if (items == 1)
                    active = *reinterpret_cast<::Window*> (data);
                XFree (data);
            }
            return active;
        }
    }

    bool isActive (juce::ComponentPeer& peer)
    {
        auto* display = connection();
        if (display == nullptr)
            return false;
        const auto active = activeWindow (display);
        return ! active.has_value() || isWithin (display, *active, windowOf (peer));
    }

    bool giveTo (juce::ComponentPeer& peer)
    {
        auto* display = connection();
        if (display == nullptr)
            return false;
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, windowOf (peer), &attributes) == 0 || attributes.map_state != IsViewable)
            return false;
        XSetInputFocus (display, windowOf (peer), RevertToParent, CurrentTime);
        XFlush (display);
        return true;
    }

    juce::String describe()
    {
        auto* display = connection();
        if (display == nullptr)
            return "no display";

        // The window and the title of the first window around it that has one.
        const auto named = [display] (::Window window)
        {
            auto text = juce::String::toHexString ((juce::pointer_sized_int) window);
            for (auto inner = window; inner != 0 && inner != DefaultRootWindow (display);)
            {
                Atom type = 0;
                int format = 0;
                unsigned long items = 0, after = 0;
                unsigned char* name = nullptr;
                const auto found = XGetWindowProperty (display, inner, XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format, &items,
                                                       &after, &name) == Success && name != nullptr && items > 0;
                if (found)
                    text << " \"" << juce::String::fromUTF8 (reinterpret_cast<const char*> (name), (int) items) << "\"";
                if (name != nullptr)
                    XFree (name);
                if (found)
                    break;
                ::Window root = 0, parent = 0, *children = nullptr;
                unsigned int count = 0;
                if (XQueryTree (display, inner, &root, &parent, &children, &count) == 0)
                    break;
                if (children != nullptr)
                    XFree (children);
                inner = parent;
            }
            return text;
        };

        ::Window focused = 0;
        int revertTo = 0;
        XGetInputFocus (display, &focused, &revertTo);
        juce::String text = "focus on ";
        text << (focused == PointerRoot ? juce::String ("the pointer's window") : focused == 0 ? juce::String ("no window") : named (focused));

        if (const auto active = activeWindow (display))
            text << "; active: " << named (*active);
        return text;
    }

    namespace
    {
        Atom nudgeAtom = None;
        int nudgesSent = 0, nudgesRead = 0;
        juce::X11Symbols::XNextEvent nextEventBefore = nullptr;
        juce::X11Symbols::XCheckWindowEvent windowEventBefore = nullptr;
        juce::X11Symbols::XGetInputFocus readFocusBefore = nullptr;
        juce::X11Symbols::XMapRaised mapRaisedBefore = nullptr;

        /** What LateFocusNotices holds back. */
        struct Late
        {
            bool active = false, holdingWindows = false;
            std::vector<XEvent> unread;
            std::vector<::Window> heldWindows;
            /** The program's connection, as its reading last showed it. */
            ::Display* display = nullptr;
            /** Set while the program handles a notice of the focus coming to one of its windows. */
            bool handlingFocusNotice = false;
        } late;

        void count (const XEvent& event)
        {
            if (event.type == PropertyNotify && event.xproperty.atom == nudgeAtom && nudgeAtom != None)
                ++nudgesRead;
        }

        /** The program's reading of its display's events, counting the nudges it has read; a
            notice of the focus held back by LateFocusNotices reaches it addressed to no window,
            which it ignores. */
        int readNextEvent (::Display* display, XEvent* event)
        {
            const auto result = nextEventBefore (display, event);
            count (*event);
            late.display = display;
            late.handlingFocusNotice = event->type == FocusIn;
            if (late.active && event->type == FocusIn)
            {
                late.unread.push_back (*event);
                event->xany.window = None;
                late.handlingFocusNotice = false;
            }
            return result;
        }

        /** The same for the events of a window the program ends, which it drops unread. */
        Bool readWindowEvent (::Display* display, ::Window window, long mask, XEvent* event)
        {
            const auto found = windowEventBefore (display, window, mask, event);
            if (found == True)
                count (*event);
            return found;
        }

        /** The windows held that the program still has. */
        std::vector<::Window> heldWindowsLeft()
        {
            std::vector<::Window> left;
            for (const auto window : std::exchange (late.heldWindows, {}))
                for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
                    if ((::Window) (juce::pointer_sized_uint) juce::ComponentPeer::getPeer (i)->getNativeHandle() == window)
                        left.push_back (window);
            return left;
        }

        /** The program asking where the focus is: while it handles a notice of the focus given
            late, the windows held are shown right after it has its answer, and it goes on once
            the window manager has given one of them the focus. */
        void readFocus (::Display* display, ::Window* focused, int* revertTo)
        {
            readFocusBefore (display, focused, revertTo);
            if (! late.handlingFocusNotice || late.active || late.heldWindows.empty())
                return;
            const auto shown = heldWindowsLeft();
            for (const auto window : shown)
                mapRaisedBefore (display, window);
            XFlush (display);
            const auto deadline = juce::Time::getMillisecondCounter() + 20000;
            const auto focusOnAShownWindow = [&shown]
            {
                ::Window now = 0;
                int revert = 0;
                XGetInputFocus (connection(), &now, &revert);
                for (const auto window : shown)
                    if (now != PointerRoot && isWithin (connection(), now, window))
                        return true;
                return false;
            };
            while (! focusOnAShownWindow() && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (2);
        }

        void mapRaised (::Display* display, ::Window window)
        {
            if (late.holdingWindows)
                late.heldWindows.push_back (window);
            else
                mapRaisedBefore (display, window);
        }

        /** Puts the hooks above into the framework's table of X functions, once. */
        void hookProgramReads()
        {
            auto* symbols = juce::X11Symbols::getInstanceWithoutCreating();
            if (symbols == nullptr || symbols->xNextEvent == &readNextEvent)
                return;
            nextEventBefore = std::exchange (symbols->xNextEvent, &readNextEvent);
            windowEventBefore = std::exchange (symbols->xCheckWindowEvent, &readWindowEvent);
            readFocusBefore = std::exchange (symbols->xGetInputFocus, &readFocus);
            mapRaisedBefore = std::exchange (symbols->xMapRaised, &mapRaised);
        }
    }

    LateFocusNotices::LateFocusNotices()
    {
        juce::Desktop::getInstance().getDisplays();   // opens the display and loads the X functions
        hookProgramReads();
        late = Late();
        late.active = true;
    }

    LateFocusNotices::~LateFocusNotices()
    {
        release();
        late = Late();
    }

    void LateFocusNotices::holdNewWindows()
    {
        late.holdingWindows = true;
    }

    void LateFocusNotices::release()
    {
        late.active = false;
        late.holdingWindows = false;
        if (late.display != nullptr)
            for (auto event = late.unread.rbegin(); event != late.unread.rend(); ++event)
                XPutBackEvent (late.display, &*event);
        late.unread.clear();
    }

    int nudge (juce::ComponentPeer& peer)
    {
        auto* display = connection();
        if (display == nullptr)
            return 0;
        if (nudgeAtom == None)
            nudgeAtom = XInternAtom (display, "BRINDLESTAVE_TEST_NUDGE", False);
        hookProgramReads();
        const unsigned char value = 0;
        XChangeProperty (display, windowOf (peer), nudgeAtom, XA_INTEGER, 8, PropModeReplace, &value, 1);
        // Once the server answered this connection, it has sent the notice to the program.
        XSync (display, False);
        return ++nudgesSent;
    }

    bool hasRead (int nudgeNumber)
    {
        return nextEventBefore == nullptr || nudgesRead >= nudgeNumber;
    }
}
