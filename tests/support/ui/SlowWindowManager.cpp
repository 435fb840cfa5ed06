// Compiled alone (tests/CMakeLists.txt): the X headers' macros clash with the framework's names.
#include "support/ui/SlowWindowManager.h"

#include <X11/Xlib.h>

#include <map>
#include <set>

namespace
{
    // Outside the class because an Xlib error handler is a plain function that gets no pointer to
    // an object.
    bool refused = false;

    // Stands in for Xlib's default handler, which would end the program on the refusal. Once set,
    // the flag stays set through later errors of other kinds.
    int noteRefusal (Display*, XErrorEvent* error)
    {
        refused = refused || error->error_code == BadAccess;
        return 0;
    }

    ::Window windowOf (juce::Component& component)
    {
        // No window has the id 0, so a component off the desktop is simply not found in the maps.
        auto* peer = component.getPeer();
        return peer != nullptr ? (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
    }
}

struct SlowWindowManager::Connection : juce::Timer
{
    Connection()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        root = DefaultRootWindow (display);
        // Only one client can ask for the root's requests: a window manager already running has.
        refused = false;
        auto* previous = XSetErrorHandler (&noteRefusal);
        // Xlib only queues this request, and a refusal comes back later as an error. The sync
        // below waits for the answer while noteRefusal is still installed.
        XSelectInput (display, root, SubstructureRedirectMask | SubstructureNotifyMask);
        XSync (display, False);
        XSetErrorHandler (previous);
        running = ! refused;
        if (running)
            startTimer (2);
    }

    ~Connection() override
    {
        stopTimer();
        // The display puts the program's windows back on the root (they are in the save-set).
        if (display != nullptr)
            XCloseDisplay (display);
    }

    void timerCallback() override
    {
        // XNextEvent blocks on an empty queue, which would stall the message thread, so it is
        // called only while events are pending.
        while (XPending (display) > 0)
        {
            XEvent event {};
            XNextEvent (display, &event);
            handle (event);
        }
        XFlush (display);
    }

    void handle (const XEvent& event)
    {
        switch (event.type)
        {
            case MapRequest:       mapRequested (event.xmaprequest.window); break;
            case ConfigureRequest: configureRequested (event.xconfigurerequest); break;
            case UnmapNotify:
                // Only an unmap reported through the frame means the window was hidden inside it;
                // one reported on the root is passed over.
                if (const auto frame = frames.find (event.xunmap.window); frame != frames.end() && event.xunmap.event == frame->second)
                    release (event.xunmap.window, true);
                break;
            case DestroyNotify:
                // The destruction of the frames themselves is reported here too, but they are not
                // keys of the map and are ignored.
                if (frames.count (event.xdestroywindow.window) != 0)
                    release (event.xdestroywindow.window, false);
                break;
            default: break;
        }
    }

    /** The program's window a frame holds, or 0. */
    ::Window clientIn (::Window frame) const
    {
        for (const auto& [client, itsFrame] : frames)
            if (itsFrame == frame)
                return client;
        return 0;
    }

    // Runs when the program maps a window or a frame. The mapping calls made here go straight to
    // the display, since a client's own requests are not redirected back to it.
    void mapRequested (::Window window)
    {
        if (const auto client = clientIn (window); client != 0)
        {
            // The program asks to show (and raise) the frame itself: a held one waits.
            if (held.count (window) == 0)
                XMapWindow (display, window);
            return;
        }
        if (frames.count (window) != 0)
            return;
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, window, &attributes) == 0)
            return;
        // The frame copies the window's place and size, and the window then sits at 0, 0 inside
        // it. The display refuses a width or height of zero, hence the minimum of 1.
        const auto frame = XCreateSimpleWindow (display, root, attributes.x, attributes.y, (unsigned int) juce::jmax (1, attributes.width),
                                                (unsigned int) juce::jmax (1, attributes.height), 0, 0, 0);
        // Requests are redirected through a window's parent. Once the window is inside the frame
        // the root no longer reports them, so the frame must be listened to before the move.
        XSelectInput (display, frame, SubstructureRedirectMask | SubstructureNotifyMask);
        XAddToSaveSet (display, window);
        XReparentWindow (display, window, frame, 0, 0);
        XMapWindow (display, window);
        frames[window] = frame;
        if (holding)
            held.insert (frame);
        else
            XMapWindow (display, frame);
    }

    // The request may name the window or its frame; both are resolved to the same pair first, so
    // raises are counted under the window either way.
    void configureRequested (const XConfigureRequestEvent& request)
    {
        auto frame = request.window;
        auto client = clientIn (frame);
        if (client == 0 && frames.count (request.window) != 0)
        {
            client = request.window;
            frame = frames[client];
        }
        XWindowChanges changes {};
        changes.x = request.x;
        changes.y = request.y;
        changes.width = request.width;
        changes.height = request.height;
        changes.border_width = request.border_width;
        changes.stack_mode = request.detail;
        changes.sibling = request.above;
        auto mask = (unsigned int) request.value_mask;
        // Stacking works among children of one parent, so a framed sibling is replaced by its
        // frame, which lies on the root.
        if ((mask & CWSibling) != 0 && frames.count (changes.sibling) != 0)
            changes.sibling = frames[changes.sibling];
        // A window without a frame, such as one sized before it is first shown, gets what it asked
        // for unchanged.
        if (client == 0)
        {
            XConfigureWindow (display, request.window, mask, &changes);
            return;
        }
        // The mask must be tested too: a request without a stacking mode also carries Above in its
        // detail.
        if ((mask & CWStackMode) != 0 && request.detail == Above)
            ++raises[client];
        // The frame takes the place and the stacking, the window inside it the size.
        XConfigureWindow (display, frame, mask & (CWX | CWY | CWWidth | CWHeight | CWSibling | CWStackMode), &changes);
        if ((mask & (CWWidth | CWHeight)) != 0)
            XConfigureWindow (display, client, mask & (CWWidth | CWHeight), &changes);
        // The window stays at 0, 0 in its frame, so the display's own events cannot tell the
        // program where it is on the screen. If the frame moves to 300, 200, this notice gives the
        // program 300, 200.
        XWindowAttributes place {};
        XGetWindowAttributes (display, frame, &place);
        XEvent moved {};
        moved.xconfigure.type = ConfigureNotify;
        moved.xconfigure.display = display;
        moved.xconfigure.event = client;
        moved.xconfigure.window = client;
        moved.xconfigure.x = place.x;
        moved.xconfigure.y = place.y;
        moved.xconfigure.width = place.width;
        moved.xconfigure.height = place.height;
        XSendEvent (display, client, False, StructureNotifyMask, &moved);
    }

    /** The program hid its window (it returns to the root) or destroyed it: its frame goes. */
    void release (::Window client, bool stillThere)
    {
        // Read before the entry is erased, as looking it up afterwards would insert a new one
        // holding 0.
        const auto frame = frames[client];
        frames.erase (client);
        held.erase (frame);
        // Destroying the frame destroys whatever is inside it, so a window that still exists is
        // first put back on the root at the frame's place.
        if (stillThere)
        {
            XWindowAttributes place {};
            XGetWindowAttributes (display, frame, &place);
            XReparentWindow (display, client, root, place.x, place.y);
            XRemoveFromSaveSet (display, client);
        }
        XDestroyWindow (display, frame);
    }

    Display* display = nullptr;
    ::Window root = 0;
    bool running = false, holding = false;
    /** Each program window framed, with its frame. */
    std::map<::Window, ::Window> frames;
    // Holds frames, not the program's windows, as it is the frame that stays unmapped.
    std::set<::Window> held;
    // Keyed by the program's window and kept when its frame goes, so the count continues if the
    // same window is shown again.
    std::map<::Window, int> raises;
};

SlowWindowManager::SlowWindowManager() : connection (std::make_unique<Connection>()) {}

SlowWindowManager::~SlowWindowManager() = default;

bool SlowWindowManager::isRunning() const
{
    return connection->running;
}

void SlowWindowManager::holdNewWindows (bool hold)
{
    // Turning this off does not show the windows already waiting; showHeldWindows() does that.
    connection->holding = hold;
}

void SlowWindowManager::showHeldWindows()
{
    for (const auto frame : connection->held)
        XMapWindow (connection->display, frame);
    connection->held.clear();
    // Waits until the display has carried out the mapping, so the frames are mapped when this
    // returns.
    XSync (connection->display, False);
}

bool SlowWindowManager::isHeld (juce::Component& window)
{
    // Handles the requests that have already arrived instead of waiting for the next timer tick,
    // so the answer is up to date.
    connection->timerCallback();
    const auto frame = connection->frames.find (windowOf (window));
    return frame != connection->frames.end() && connection->held.count (frame->second) != 0;
}

int SlowWindowManager::raisesOf (juce::Component& window)
{
    connection->timerCallback();
    const auto found = connection->raises.find (windowOf (window));
    return found != connection->raises.end() ? found->second : 0;
}
