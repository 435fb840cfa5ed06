// Compiled alone (cmake/BrindlestaveLayers.cmake): it uses the framework's table of X functions,
// whose header needs the X headers before the framework's own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/foundation/X11EventReading.h"

namespace
{
    juce::X11Symbols::XNextEvent nextEventAsRead = nullptr;

    int nextEvent (::Display* display, XEvent* event)
    {
        const auto result = nextEventAsRead (display, event);
        if (event->type == KeymapNotify)
            event->xkeymap.key_vector[0] = 0;   // not sent by the server: key codes 0 to 7 do not exist
        return result;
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
