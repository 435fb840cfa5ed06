// Compiled alone (cmake/BrindlestaveLayers.cmake): it reads the framework's table of X functions,
// whose header needs the X headers before the framework's own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/foundation/X11WindowMapping.h"

#include "app/foundation/DelayedCalls.h"
#include "app/foundation/ProgramWindows.h"
#include "app/foundation/WindowPlacement.h"
#include "app/foundation/X11FrameExtents.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>

namespace
{
    struct Place
    {
        int x, y;
        unsigned int width, height;
    };

    juce::X11Symbols::XMoveResizeWindow moveResizeNow = nullptr;
    juce::X11Symbols::XMapWindow mapNow = nullptr;
    juce::X11Symbols::XUnmapWindow unmapNow = nullptr;
    juce::X11Symbols::XDestroyWindow destroyNow = nullptr;
    juce::X11Symbols::XSetWMNormalHints setHintsNow = nullptr;
    juce::X11Symbols::XTranslateCoordinates translateNow = nullptr;
    juce::X11Symbols::XGetGeometry geometryNow = nullptr;
    juce::X11Symbols::XSetInputFocus setFocusNow = nullptr;

    /** The program's windows the server shows, each with the number of its showing (later ones
        higher), and the place of its own area last asked for each hidden one. */
    std::map<::Window, std::uint64_t> shown;
    std::uint64_t showings = 0;
    std::map<::Window, Place> held;
    /** The windows shown that the program's own focus has not been in since. */
    std::set<::Window> notFocusedYet;
    /** The windows shown whose window manager has not yet put them on the screen, with the place
        of their own area they were shown at. */
    std::map<::Window, Place> placing;
    /** A shown window's size while the window manager has not given it yet, with the call that
        makes the window read its real size if the window manager keeps another (dropped with the
        entry, so no timer outlives the window). */
    struct AskedSize
    {
        unsigned int width, height;
        std::unique_ptr<DelayedCalls> reread;
    };
    std::map<::Window, AskedSize> sizing;
    /** How long a window's size reads as the one it was shown at when the window manager gives
        it another: a window manager may well keep another size (the screen's, a tiling one's). */
    constexpr int kSizeGivenWithinMs = 2000;
    /** The hints last given for each window: the framework writes its place and its size limits
        as two separate sets, each replacing the other. */
    std::map<::Window, XSizeHints> hints;

    /** Puts the window's own area at `place`: its frame's corner goes where the frame's top and
        left leave room for it (a window manager takes the place asked for as that of its frame's
        corner), also for a window not framed yet, whose frame the window manager says when
        asked. */
    void moveOwnAreaTo (::Display* display, ::Window window, const Place& place)
    {
        const auto frame = X11FrameExtents::of (window).value_or (juce::BorderSize<int>());
        moveResizeNow (display, window, place.x - frame.getLeft(), place.y - frame.getTop(), place.width, place.height);
    }

    void moveResize (::Display* display, ::Window window, int x, int y, unsigned int width, unsigned int height)
    {
        auto* component = ProgramWindows::componentOf (window);
        auto* peer = component != nullptr ? component->getPeer() : nullptr;
        if (peer == nullptr)
        {
            moveResizeNow (display, window, x, y, width, height);
            return;
        }
        // The framework means the window's own area to stand at its component's place: it asks for
        // that place less the frame it knows of, and for the place itself while it knows none
        // (before the window manager framed the window; always for a window with a title bar of
        // its own), where the frame would then hang from that place.
        juce::BorderSize<int> known;
        if (const auto frame = peer->getFrameSizeIfPresent())
            known = frame->multipliedBy (peer->getPlatformScaleFactor());
        const Place ownArea { x + known.getLeft(), y + known.getTop(), width, height };
        if (shown.count (window) != 0)
        {
            // A size asked anew is the one the window manager gives last.
            if (const auto asked = sizing.find (window); asked != sizing.end() && (asked->second.width != width || asked->second.height != height))
                sizing.erase (asked);
            moveOwnAreaTo (display, window, ownArea);
        }
        else
            held[window] = ownArea;
    }

    /** Until the window manager has given a window just shown the size it was shown at, its
        size reads as that one. One that takes the window in before it carries out the size (on a
        busy machine, the window manager being slow to run) first frames it at the size it was made
        at, raised to its minimum, and gives the asked size a moment later; the framework, reading
        the first size back, would take it for its own and send it again when it first paints,
        after the asked one (a panel popped out lost its height). If the window manager keeps
        another size, the window reads it after a while: it is told to read its size again. */
    void noteSizeAsked (::Display* display, ::Window window, const Place& place)
    {
        auto& asked = sizing[window];
        asked = { place.width, place.height, std::make_unique<DelayedCalls>() };
        asked.reread->callAfterDelay (kSizeGivenWithinMs, [display, window]
        {
            sizing.erase (window);
            XEvent reread {};
            reread.xconfigure.type = ConfigureNotify;
            reread.xconfigure.display = display;
            reread.xconfigure.event = window;
            reread.xconfigure.window = window;
            auto* x = juce::X11Symbols::getInstance();
            x->xSendEvent (display, window, False, StructureNotifyMask, &reread);
            x->xFlush (display);
        });
    }

    Status geometry (::Display* display, ::Drawable drawable, ::Window* root, int* x, int* y, unsigned int* width, unsigned int* height,
                     unsigned int* border, unsigned int* depth)
    {
        const auto answer = geometryNow (display, drawable, root, x, y, width, height, border, depth);
        const auto asked = sizing.find ((::Window) drawable);
        if (answer == 0 || asked == sizing.end())
            return answer;
        if (*width == asked->second.width && *height == asked->second.height)
            sizing.erase (asked);
        else
        {
            *width = asked->second.width;
            *height = asked->second.height;
        }
        return answer;
    }

    void map (::Display* display, ::Window window)
    {
        auto* component = ProgramWindows::componentOf (window);
        if (component == nullptr)
        {
            mapNow (display, window);
            return;
        }
        // A window brought forward while its component is still hidden (the framework does so
        // when a change of its title bar or resizability makes the window anew) is shown when the
        // component is.
        if (! component->isVisible())
            return;
        // A box stands over the window it opens over, however it was made: the framework's own
        // boxes (a scan's progress) know no window to belong to and would stand in the screen's
        // middle. Placed here its request is held, and goes out below with the window.
        if (dynamic_cast<juce::AlertWindow*> (component) != nullptr)
            WindowPlacement::centreBox (*component);
        shown[window] = ++showings;
        if (const auto place = held.find (window); place != held.end())
        {
            moveOwnAreaTo (display, window, place->second);
            placing[window] = place->second;
            noteSizeAsked (display, window, place->second);
            held.erase (place);
        }
        notFocusedYet.insert (window);
        // A window shown stands in front of the program's others, as a window manager would put
        // it: without one, a window mapped where it was made stands behind every window raised
        // since (the plug-in manager's progress box opened behind the manager and the settings).
        juce::X11Symbols::getInstance()->xMapRaised (display, window);
    }

    /** Keeps both halves: a window whose limits were written last would lose the place the
        program gave it, and a window manager would then place it where it likes. */
    void setHints (::Display* display, ::Window window, XSizeHints* given)
    {
        constexpr long placeFlags = USPosition | USSize, limitFlags = PMinSize | PMaxSize;
        auto& kept = hints.emplace (window, XSizeHints {}).first->second;
        if ((given->flags & placeFlags) != 0)
        {
            kept.flags = (kept.flags & ~placeFlags) | (given->flags & placeFlags);
            kept.x = given->x;
            kept.y = given->y;
            kept.width = given->width;
            kept.height = given->height;
        }
        if ((given->flags & limitFlags) != 0 || (given->flags & placeFlags) == 0)
        {
            kept.flags = (kept.flags & ~limitFlags) | (given->flags & limitFlags);
            kept.min_width = given->min_width;
            kept.min_height = given->min_height;
            kept.max_width = given->max_width;
            kept.max_height = given->max_height;
        }
        auto written = kept;
        setHintsNow (display, window, &written);
    }

    /** While the window manager takes a shown window into a frame of its own, the window stands
        for a moment wherever that frame was made (often the screen's corner); the framework,
        reading its place then, would take that place for its own and send it back later (as it
        does when it first paints). Until the window manager has put the window on the screen, its
        place is the one it was shown at. */
    Bool translate (::Display* display, ::Window from, ::Window to, int x, int y, int* toX, int* toY, ::Window* child)
    {
        const auto answer = translateNow (display, from, to, x, y, toX, toY, child);
        const auto place = placing.find (from);
        if (place == placing.end() || to != DefaultRootWindow (display))
            return answer;
        XWindowAttributes attributes {};
        if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, from, &attributes) != 0 && attributes.map_state == IsViewable)
        {
            placing.erase (place);
            return answer;
        }
        *toX = place->second.x + x;
        *toY = place->second.y + y;
        return True;
    }

    /** Notes that the program's focus is in `focused`'s window. */
    void noteFocus (juce::Component* focused)
    {
        if (auto* peer = focused != nullptr ? focused->getPeer() : nullptr)
            notFocusedYet.erase ((::Window) (juce::pointer_sized_uint) peer->getNativeHandle());
    }

    struct FocusNotes : juce::FocusChangeListener
    {
        void globalFocusChanged (juce::Component* focused) override { noteFocus (focused); }
    } focusNotes;

    /** The shown window of the program that `window` is or lies in, or none. */
    std::map<::Window, std::uint64_t>::const_iterator shownWindowAround (::Display* display, ::Window window)
    {
        auto* x = juce::X11Symbols::getInstance();
        while (window != 0 && window != PointerRoot)
        {
            if (const auto found = shown.find (window); found != shown.end())
                return found;
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (x->xQueryTree (display, window, &root, &parent, &children, &count) == 0)
                break;
            if (children != nullptr)
                x->xFree (children);
            window = parent == root ? 0 : parent;
        }
        return shown.end();
    }

    /** The framework asks for the keys with no time (its windows keep none of the user's last
        input), which the server carries out over any focus given before, and on what it last read:
        handling late a notice that a window got the keys, it asks for that window again after the
        window manager has given them to a window shown since, and would take them from it for good.
        A request without a time for a window is dropped while the keys are in a window of the
        program shown after it that the program's focus has not been in yet: the program has not
        read yet that the keys went there. A window manager's moves carry a time, and a click or a
        key reaches the program after the notice of the keys. */
    void setFocus (::Display* display, ::Window window, int revertTo, ::Time time)
    {
        if (const auto asked = shown.find (window); time == CurrentTime && asked != shown.end())
        {
            ::Window focused = 0;
            int focusRevertsTo = 0;
            juce::X11Symbols::getInstance()->xGetInputFocus (display, &focused, &focusRevertsTo);
            noteFocus (juce::Component::getCurrentlyFocusedComponent());
            const auto holder = shownWindowAround (display, focused);
            if (holder != shown.end() && holder->second > asked->second && notFocusedYet.count (holder->first) != 0)
                return;
        }
        setFocusNow (display, window, revertTo, time);
    }

    bool windowManagerRuns (::Display* display)
    {
        const auto check = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_SUPPORTING_WM_CHECK");
        if (check == None)
            return false;
        juce::XWindowSystemUtilities::GetXProperty property (display, DefaultRootWindow (display), check, 0, 1, false, XA_WINDOW);
        return property.success && property.numItems == 1;
    }

    /** The shown window of the program a window going away stood over: the one it belongs to,
        else the frontmost one shown. */
    ::Window windowBelow (::Display* display, ::Window going)
    {
        {
            juce::XWindowSystemUtilities::GetXProperty owner (display, going, XA_WM_TRANSIENT_FOR, 0, 1, false, XA_WINDOW);
            if (owner.success && owner.actualFormat == 32 && owner.numItems == 1)
                if (const auto window = *reinterpret_cast<const ::Window*> (owner.data); window != going && shown.count (window) != 0)
                    return window;
        }
        auto* x = juce::X11Symbols::getInstance();
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (x->xQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
            return None;
        ::Window below = None;
        for (auto i = count; below == None && i > 0; --i)   // the stack's top comes last
            if (children[i - 1] != going && shown.count (children[i - 1]) != 0)
                below = children[i - 1];
        if (children != nullptr)
            x->xFree (children);
        return below;
    }

    /** Takes a shown window of the program off the screen through `takeOff`. Without a window
        manager, the keys of a window that goes while holding them fall to the screen's root, where
        they reach whatever window the pointer is over, and nobody gives them on: they go to the
        window of the program it stood over, as a window manager gives them. */
    template <typename TakeOff>
    void takeOffTheScreen (::Display* display, ::Window window, TakeOff takeOff)
    {
        ::Window below = None;
        if (const auto going = shown.find (window); going != shown.end())
        {
            ::Window focused = 0;
            int revertTo = 0;
            juce::X11Symbols::getInstance()->xGetInputFocus (display, &focused, &revertTo);
            if (shownWindowAround (display, focused) == going && ! windowManagerRuns (display))
                below = windowBelow (display, window);
            shown.erase (going);
        }
        notFocusedYet.erase (window);
        takeOff (display, window);
        if (below != None)
            setFocusNow (display, below, RevertToParent, CurrentTime);
    }

    void unmap (::Display* display, ::Window window)
    {
        placing.erase (window);
        sizing.erase (window);
        takeOffTheScreen (display, window, unmapNow);
    }

    void destroy (::Display* display, ::Window window)
    {
        held.erase (window);
        hints.erase (window);
        placing.erase (window);
        sizing.erase (window);
        takeOffTheScreen (display, window, destroyNow);
    }
}

namespace X11WindowMapping
{
    void install()
    {
        juce::Desktop::getInstance().getDisplays();   // opens the display and loads the X functions
        auto* symbols = juce::X11Symbols::getInstanceWithoutCreating();
        if (symbols == nullptr || symbols->xMoveResizeWindow == &moveResize)
            return;
        moveResizeNow = std::exchange (symbols->xMoveResizeWindow, &moveResize);
        mapNow = std::exchange (symbols->xMapWindow, &map);
        unmapNow = std::exchange (symbols->xUnmapWindow, &unmap);
        destroyNow = std::exchange (symbols->xDestroyWindow, &destroy);
        setHintsNow = std::exchange (symbols->xSetWMNormalHints, &setHints);
        translateNow = std::exchange (symbols->xTranslateCoordinates, &translate);
        geometryNow = std::exchange (symbols->xGetGeometry, &geometry);
        setFocusNow = std::exchange (symbols->xSetInputFocus, &setFocus);
        juce::Desktop::getInstance().addFocusChangeListener (&focusNotes);
    }
}
