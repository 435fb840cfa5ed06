// Compiled with the others that read the framework's table of X functions (cmake/BrindlestaveLayers.cmake):
// its header needs the X headers before the framework's own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/foundation/X11PropertyReading.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
    using Predicate = Bool (*) (::Display*, XEvent*, XPointer);
    using CheckIfEvent = Bool (*) (::Display*, XEvent*, Predicate, XPointer);

    juce::X11Symbols::XGetWindowProperty propertyOfServer = nullptr;
    juce::X11Symbols::XNextEvent nextEventBefore = nullptr;
    juce::X11Symbols::XCheckWindowEvent checkWindowEventBefore = nullptr;
    juce::X11Symbols::XCheckTypedWindowEvent checkTypedWindowEventBefore = nullptr;
    juce::X11Symbols::XCreateWindow createWindowAsMade = nullptr;
    juce::X11Symbols::XDestroyWindow destroyWindowBefore = nullptr;
    juce::X11Symbols::XSelectInput selectInputAsMade = nullptr;
    juce::X11Symbols::XChangeProperty changePropertyAsMade = nullptr;
    juce::X11Symbols::XDeleteProperty deletePropertyAsMade = nullptr;
    juce::X11Symbols::XGetAtomName atomNameOfServer = nullptr;
    /** Xlib's own: looks through the notices received and not read yet, without waiting. */
    CheckIfEvent checkIfEvent = nullptr;

    /** The properties read often, written only by other programs (the window manager) or by this
        one through the table: whether the window is iconified (asked by every component asking
        whether it shows), its frame, and the time of the user's last input in it (read each time
        the window is brought to the front or takes the keyboard focus). */
    constexpr const char* kKeptProperties[] = { "WM_STATE", "_NET_FRAME_EXTENTS", "_NET_WM_USER_TIME" };

    struct Question
    {
        ::Window window;
        Atom property;
        long offset, length;
        Atom type;

        bool operator< (const Question& other) const
        {
            return std::tie (window, property, offset, length, type)
                 < std::tie (other.window, other.property, other.offset, other.length, other.type);
        }
    };

    struct Answer
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, bytesLeft = 0;
        bool hasData = false;
        std::vector<unsigned char> data;
        /** The number of the request that brought it: a notice the server sent after it had answered
            that request has this number or a later one (the last request it had then answered). */
        unsigned long askedAt = 0;
    };

    /** What the program knows of its windows' properties (message thread; a notice taken or a
        window changed on another thread puts every answer in doubt). */
    struct PropertiesKnown
    {
        ::Display* display = nullptr;
        std::set<::Window> noticed;          // made by the program, asking for notices of property changes
        std::map<Atom, bool> kept;            // by atom: whether it names a kept property
        std::map<Question, Answer> answers;   // the last answer of the server, while current
    };
    PropertiesKnown propertiesKnown;
    std::atomic<bool> everyAnswerInDoubt { false };

    bool onMessageThread()
    {
        return juce::MessageManager::existsAndIsCurrentThread();
    }

    PropertiesKnown& propertiesKnownOf (::Display* display)
    {
        if (propertiesKnown.display != display)
            propertiesKnown = { display, {}, {}, {} };
        return propertiesKnown;
    }

    /** Forgets the answers about the property; with `noticeSerial`, only those the change that
        notice tells of came after. */
    void forgetProperty (::Display* display, ::Window window, Atom property, std::optional<unsigned long> noticeSerial = {})
    {
        if (! onMessageThread())
        {
            everyAnswerInDoubt = true;
            return;
        }
        auto& answers = propertiesKnownOf (display).answers;
        for (auto answer = answers.lower_bound ({ window, property, std::numeric_limits<long>::min(), 0, 0 });
             answer != answers.end() && answer->first.window == window && answer->first.property == property;)
            answer = ! noticeSerial.has_value() || answer->second.askedAt <= *noticeSerial ? answers.erase (answer) : std::next (answer);
    }

    void forgetWindow (::Display* display, ::Window window)
    {
        if (! onMessageThread())
        {
            everyAnswerInDoubt = true;
            return;
        }
        auto& state = propertiesKnownOf (display);
        state.noticed.erase (window);
        for (auto answer = state.answers.lower_bound ({ window, 0, 0, 0, 0 });
             answer != state.answers.end() && answer->first.window == window;)
            answer = state.answers.erase (answer);
    }

    void noteNotice (::Display* display, const XEvent& event)
    {
        if (event.type == PropertyNotify)
            forgetProperty (display, event.xproperty.window, event.xproperty.atom, event.xproperty.serial);
        else if (event.type == DestroyNotify)
            forgetWindow (display, event.xdestroywindow.window);
    }

    bool isKept (::Display* display, Atom property)
    {
        auto& kept = propertiesKnownOf (display).kept;
        if (const auto found = kept.find (property); found != kept.end())
            return found->second;
        // Asked once for each atom: its name stays for the server's life.
        bool isOne = false;
        if (auto* name = atomNameOfServer (display, property))
        {
            for (const auto* keptName : kKeptProperties)
                isOne = isOne || std::strcmp (name, keptName) == 0;
            juce::X11Symbols::getInstance()->xFree (name);
        }
        kept[property] = isOne;
        return isOne;
    }

    struct LookingFor
    {
        ::Window window;
        Atom property;
        unsigned long since;
        bool found = false;
    };

    Bool noteIfAbout (::Display*, XEvent* event, XPointer looking)
    {
        auto& wanted = *reinterpret_cast<LookingFor*> (looking);
        wanted.found = wanted.found
                    || (event->type == PropertyNotify && event->xproperty.window == wanted.window && event->xproperty.atom == wanted.property
                        && event->xproperty.serial >= wanted.since)
                    || (event->type == DestroyNotify && event->xdestroywindow.window == wanted.window);
        return False;   // takes none out
    }

    /** Whether a notice of a change of the property after the answer to request `since`, or of the
        window's end, was received and waits unread (what the server sent since is taken in first;
        nothing is waited for). */
    bool noticeWaits (::Display* display, ::Window window, Atom property, unsigned long since)
    {
        LookingFor looking { window, property, since };
        XEvent unused {};
        checkIfEvent (display, &unused, &noteIfAbout, reinterpret_cast<XPointer> (&looking));
        return looking.found;
    }

    int readProperty (::Display* display, ::Window window, Atom property, long offset, long length, Bool deleteIt,
                      Atom type, Atom* actualType, int* format, unsigned long* items, unsigned long* bytesLeft,
                      unsigned char** data)
    {
        if (! onMessageThread())
            return propertyOfServer (display, window, property, offset, length, deleteIt, type, actualType, format, items, bytesLeft, data);
        if (property == None)
            return BadRequest;   // what Xlib answers for the server's refusal of a property never named
        auto& state = propertiesKnownOf (display);
        if (everyAnswerInDoubt.exchange (false))
            state.answers.clear();
        const Question question { window, property, offset, length, type };
        const bool keeps = deleteIt == False && state.noticed.count (window) != 0 && isKept (display, property);
        if (keeps)
        {
            if (const auto found = state.answers.find (question); found != state.answers.end())
            {
                if (! noticeWaits (display, window, property, found->second.askedAt))
                {
                    const auto& answer = found->second;
                    *actualType = answer.type;
                    *format = answer.format;
                    *items = answer.items;
                    *bytesLeft = answer.bytesLeft;
                    *data = nullptr;
                    if (answer.hasData)
                    {
                        // Freed by the caller with XFree, as Xlib's own answer; one byte more ends it as Xlib's does.
                        *data = static_cast<unsigned char*> (std::calloc (answer.data.size() + 1, 1));
                        if (*data == nullptr)
                            return BadAlloc;
                        std::memcpy (*data, answer.data.data(), answer.data.size());
                    }
                    return Success;
                }
            }
        }
        forgetProperty (display, window, property);
        const auto askedAt = NextRequest (display);
        const auto result = propertyOfServer (display, window, property, offset, length, deleteIt, type, actualType, format, items, bytesLeft, data);
        if (! keeps || result != Success || state.noticed.count (window) == 0)
            return result;
        // Notices still unread of changes before this answer leave it kept when they are read.
        Answer answer { *actualType, *format, *items, *bytesLeft, *data != nullptr, {}, askedAt };
        if (*data != nullptr)
        {
            const auto itemSize = *format == 32 ? sizeof (long) : (size_t) (*format / 8);
            answer.data.assign (*data, *data + *items * itemSize);
        }
        state.answers[question] = std::move (answer);
        return result;
    }

    int readEventNotingProperties (::Display* display, XEvent* event)
    {
        const auto result = nextEventBefore (display, event);
        noteNotice (display, *event);
        return result;
    }

    Bool checkWindowEvent (::Display* display, ::Window window, long mask, XEvent* event)
    {
        const auto found = checkWindowEventBefore (display, window, mask, event);
        if (found == True)
            noteNotice (display, *event);
        return found;
    }

    Bool checkTypedWindowEvent (::Display* display, ::Window window, int type, XEvent* event)
    {
        const auto found = checkTypedWindowEventBefore (display, window, type, event);
        if (found == True)
            noteNotice (display, *event);
        return found;
    }

    ::Window createWindow (::Display* display, ::Window parent, int x, int y, unsigned int width, unsigned int height,
                           unsigned int border, int depth, unsigned int kind, Visual* visual, unsigned long mask,
                           XSetWindowAttributes* attributes)
    {
        const auto window = createWindowAsMade (display, parent, x, y, width, height, border, depth, kind, visual, mask, attributes);
        if (window != 0 && onMessageThread() && (mask & CWEventMask) != 0 && (attributes->event_mask & PropertyChangeMask) != 0)
            propertiesKnownOf (display).noticed.insert (window);
        return window;
    }

    void destroyWindowForgettingIt (::Display* display, ::Window window)
    {
        forgetWindow (display, window);
        destroyWindowBefore (display, window);
    }

    void selectInput (::Display* display, ::Window window, long mask)
    {
        if ((mask & PropertyChangeMask) == 0)
            forgetWindow (display, window);
        selectInputAsMade (display, window, mask);
    }

    void changeProperty (::Display* display, ::Window window, Atom property, Atom type, int format, int mode,
                         const unsigned char* data, int items)
    {
        forgetProperty (display, window, property);
        changePropertyAsMade (display, window, property, type, format, mode, data, items);
    }

    void deleteProperty (::Display* display, ::Window window, Atom property)
    {
        forgetProperty (display, window, property);
        deletePropertyAsMade (display, window, property);
    }
}

namespace X11PropertyReading
{
    void install()
    {
        juce::Desktop::getInstance().getDisplays();   // opens the display and loads the X functions
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        if (propertyOfServer != nullptr || system == nullptr || system->getDisplay() == nullptr)
            return;
        // The framework loaded Xlib already: this is the same one.
        auto* xlib = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        checkIfEvent = xlib != nullptr ? reinterpret_cast<CheckIfEvent> (::dlsym (xlib, "XCheckIfEvent")) : nullptr;
        if (checkIfEvent == nullptr)
            return;
        auto* symbols = juce::X11Symbols::getInstance();
        propertyOfServer = std::exchange (symbols->xGetWindowProperty, &readProperty);
        nextEventBefore = std::exchange (symbols->xNextEvent, &readEventNotingProperties);
        checkWindowEventBefore = std::exchange (symbols->xCheckWindowEvent, &checkWindowEvent);
        checkTypedWindowEventBefore = std::exchange (symbols->xCheckTypedWindowEvent, &checkTypedWindowEvent);
        createWindowAsMade = std::exchange (symbols->xCreateWindow, &createWindow);
        destroyWindowBefore = std::exchange (symbols->xDestroyWindow, &destroyWindowForgettingIt);
        selectInputAsMade = std::exchange (symbols->xSelectInput, &selectInput);
        changePropertyAsMade = std::exchange (symbols->xChangeProperty, &changeProperty);
        deletePropertyAsMade = std::exchange (symbols->xDeleteProperty, &deleteProperty);
        atomNameOfServer = symbols->xGetAtomName;
    }
}
