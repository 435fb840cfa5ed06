// Compiled alone (cmake/BrindlestaveLayers.cmake): it uses the framework's table of X functions,
// whose header needs the X headers before the framework's own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/foundation/X11EventReading.h"

namespace
{
    juce::X11Symbols::XNextEvent nextEventAsRead = nullptr;

    /** The framework's menu (or other temporary window) that is modal now, or null. */
    const juce::Component* openTemporaryModal()
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        auto* peer = modal != nullptr ? modal->getPeer() : nullptr;
        return peer != nullptr && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0 ? modal : nullptr;
    }

    /** Whether the server shows the window of `peer` where the framework holds it, at its size. */
    bool standsWhereHeld (::Display* display, juce::ComponentPeer& peer)
    {
        auto* x = juce::X11Symbols::getInstance();
        const auto window = (::Window) peer.getNativeHandle();
        XWindowAttributes attributes {};
        int left = 0, top = 0;
        ::Window child = 0;
        if (x->xGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable
            || x->xTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &left, &top, &child) == 0)
            return false;
        const auto shown = juce::Desktop::getInstance().getDisplays().physicalToLogical (juce::Rectangle<int> (left, top, attributes.width, attributes.height));
        return shown == peer.getBounds();
    }

    /** The framework closes the menu open over a window at each notice that the window (or the
        window manager's frame around it) was configured, taking it for a drag of its title bar.
        The window manager also sends one each time it brings the window forward, which the
        framework asks it to at every press of a mouse button in one of its windows: a list or
        menu a first click opened (a list box, a menu button, a right click's menu) was closed by
        the answer to that same click. A notice after which every window the menu blocks still
        stands where the framework holds it, at its size, is no drag. */
    bool isNoDragUnderMenu (::Display* display, const XEvent& event)
    {
        if (event.type != ConfigureNotify || openTemporaryModal() == nullptr)
            return false;
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
            if (auto& window = juce::ComponentPeer::getPeer (i)->getComponent();
                window.isVisible() && window.isCurrentlyBlockedByAnotherModalComponent() && ! standsWhereHeld (display, *window.getPeer()))
                return false;
        return true;
    }

    /** Wakes the framework's reader of the display whenever events wait in Xlib's queue. */
    class QueueWaker : private juce::Timer,
                       private juce::DeletedAtShutdown
    {
    public:
        explicit QueueWaker (::Display* displayToWatch) : display (displayToWatch)
        {
            auto* x = juce::X11Symbols::getInstance();
            juce::XWindowSystemUtilities::ScopedXLock lock;
            // A window of its own, never shown: a message sent to it reaches only this program,
            // and the framework, finding no window of its own there, drops it once read.
            XSetWindowAttributes attributes {};
            // The visual is the parent's (CopyFromParent, a null pointer here).
            wakeWindow = x->xCreateWindow (display, DefaultRootWindow (display), -10, -10, 1, 1, 0, 0, InputOnly,
                                           nullptr, 0, &attributes);
            wakeAtom = x->xInternAtom (display, "BRINDLESTAVE_READ_QUEUED_EVENTS", False);
            startTimer (kLookEveryMs);
        }

        ~QueueWaker() override
        {
            stopTimer();
            if (auto* system = juce::XWindowSystem::getInstanceWithoutCreating(); system != nullptr && system->getDisplay() == display)
            {
                juce::XWindowSystemUtilities::ScopedXLock lock;
                juce::X11Symbols::getInstance()->xDestroyWindow (display, wakeWindow);
            }
        }

        /** Turns `event` into a message to the waker's own window, which the framework drops. */
        void makeUnread (XEvent& event) const
        {
            event = {};
            event.xclient.type = ClientMessage;
            event.xclient.display = display;
            event.xclient.window = wakeWindow;
            event.xclient.message_type = wakeAtom;
            event.xclient.format = 32;
        }

    private:
        void timerCallback() override
        {
            // The display goes before this at shutdown.
            auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
            if (system == nullptr || system->getDisplay() != display || wakeWindow == 0)
                return;
            auto* x = juce::X11Symbols::getInstance();
            juce::XWindowSystemUtilities::ScopedXLock lock;
            // QueuedAlready only counts what Xlib holds: it neither reads nor asks the server.
            if (x->xEventsQueued (display, QueuedAlready) == 0)
                return;
            XEvent wake {};
            wake.xclient.type = ClientMessage;
            wake.xclient.window = wakeWindow;
            wake.xclient.message_type = wakeAtom;
            wake.xclient.format = 32;
            x->xSendEvent (display, wakeWindow, False, NoEventMask, &wake);
            x->xFlush (display);
        }

        /** How long a waiting event may wait at most. */
        static constexpr int kLookEveryMs = 10;

        ::Display* const display;
        ::Window wakeWindow = 0;
        Atom wakeAtom = None;
    };

    QueueWaker* installed = nullptr;

    int nextEvent (::Display* display, XEvent* event)
    {
        const auto result = nextEventAsRead (display, event);
        if (event->type == KeymapNotify)
            event->xkeymap.key_vector[0] = 0;   // not sent by the server: key codes 0 to 7 do not exist
        if (installed != nullptr && isNoDragUnderMenu (display, *event))
            installed->makeUnread (*event);
        return result;
    }
}

namespace X11EventReading
{
    void install()
    {
        juce::Desktop::getInstance().getDisplays();   // opens the display and loads the X functions
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        if (installed != nullptr || system == nullptr || system->getDisplay() == nullptr)
            return;
        installed = new QueueWaker (system->getDisplay());
        auto* symbols = juce::X11Symbols::getInstance();
        nextEventAsRead = symbols->xNextEvent;
        symbols->xNextEvent = &nextEvent;
    }
}
