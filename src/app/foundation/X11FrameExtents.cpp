// Compiled alone (cmake/BrindlestaveLayers.cmake): it uses the framework's X helpers, whose header
// needs the X headers before the framework's own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/foundation/X11FrameExtents.h"

#include "app/foundation/ProgramWindows.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <poll.h>
#include <string>

namespace
{
    /** How long the window manager may take to answer. It answers at once on an idle machine and
        within a few scheduling rounds on a busy one; one that never answers costs this once for
        each window, which then stands as if it had no frame. */
    constexpr juce::uint32 kAnswerWithinMs = 1000;

    /** What the program learnt of its display's window manager. Atoms are asked for once (an atom,
        once made, stays for the server's life). The frames are those the window manager said it
        would give a new window, by the window's style (its title bar, its border, whether it is a
        pop-up): it frames windows of one style alike, so it is not asked again for a later window
        of a style it answered for; each question waits for it, which on a busy machine was a large
        part of the opening of a window. */
    struct Learnt
    {
        ::Display* display = nullptr;
        std::map<std::string, Atom> atoms;
        std::map<int, juce::BorderSize<int>> framesForNewWindows;
    };

    Learnt& learntOf (::Display* display)
    {
        static Learnt learnt;
        if (learnt.display != display)
            learnt = { display, {}, {} };
        return learnt;
    }

    Atom atomOf (::Display* display, const char* name)
    {
        auto& atoms = learntOf (display).atoms;
        if (const auto atom = atoms.find (name); atom != atoms.end())
            return atom->second;
        const auto atom = juce::XWindowSystemUtilities::Atoms::getIfExists (display, name);
        if (atom != None)
            atoms[name] = atom;
        return atom;
    }

    /** The style the framework made the window with; none for a window not the program's own. */
    std::optional<int> styleOf (juce::pointer_sized_uint window)
    {
        if (auto* component = ProgramWindows::componentOf (window))
            if (auto* peer = component->getPeer())
                return peer->getStyleFlags();
        return {};
    }

    std::optional<juce::BorderSize<int>> framePropertyOf (::Display* display, ::Window window, Atom extents)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::XWindowSystemUtilities::GetXProperty property (display, window, extents, 0, 4, false, XA_CARDINAL);
        if (! property.success || property.actualFormat != 32 || property.numItems != 4)
            return {};
        unsigned long sides[4] {};   // left, right, top, bottom
        std::memcpy (sides, property.data, sizeof (sides));
        return juce::BorderSize<int> ((int) sides[2], (int) sides[0], (int) sides[3], (int) sides[1]);
    }

    /** Whether a window manager runs that reckons the frame of a window it has not framed yet. */
    bool windowManagerAnswers (::Display* display, Atom request)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        const auto supported = atomOf (display, "_NET_SUPPORTED");
        if (supported == None)
            return false;
        juce::XWindowSystemUtilities::GetXProperty property (display, DefaultRootWindow (display), supported, 0, 4096, false, XA_ATOM);
        if (! property.success || property.actualFormat != 32)
            return false;
        const auto* atoms = reinterpret_cast<const Atom*> (property.data);
        return std::find (atoms, atoms + property.numItems, request) != atoms + property.numItems;
    }

    /** A window the window manager leaves alone (a menu, a tooltip) has no frame. */
    bool framedByTheWindowManager (::Display* display, ::Window window)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XWindowAttributes attributes {};
        return juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) != 0
            && attributes.override_redirect == False;
    }

    void askForTheFrame (::Display* display, ::Window window, Atom request)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XEvent question {};
        question.xclient.type = ClientMessage;
        question.xclient.window = window;
        question.xclient.message_type = request;
        question.xclient.format = 32;
        auto* x = juce::X11Symbols::getInstance();
        x->xSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &question);
        x->xFlush (display);
    }
}

namespace X11FrameExtents
{
    std::optional<juce::BorderSize<int>> of (juce::pointer_sized_uint handle)
    {
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = system != nullptr ? system->getDisplay() : nullptr;
        const auto window = (::Window) handle;
        if (display == nullptr || window == 0)
            return {};
        const auto extents = atomOf (display, "_NET_FRAME_EXTENTS");
        if (extents == None)
            return {};
        if (auto frame = framePropertyOf (display, window, extents))
            return frame;

        auto& framesForNewWindows = learntOf (display).framesForNewWindows;
        const auto style = styleOf (handle);
        if (style.has_value())
            if (const auto known = framesForNewWindows.find (*style); known != framesForNewWindows.end())
                return known->second;

        const auto request = atomOf (display, "_NET_REQUEST_FRAME_EXTENTS");
        if (request == None || ! windowManagerAnswers (display, request) || ! framedByTheWindowManager (display, window))
            return {};
        askForTheFrame (display, window, request);
        // The answer is a property written on the window; the program hears of it (the framework
        // asks to hear of every change of its windows' properties), which wakes the wait.
        const auto deadline = juce::Time::getMillisecondCounter() + kAnswerWithinMs;
        for (;;)
        {
            if (auto frame = framePropertyOf (display, window, extents))
            {
                if (style.has_value())
                    framesForNewWindows[*style] = *frame;
                return frame;
            }
            const auto now = juce::Time::getMillisecondCounter();
            if (now >= deadline)
                return {};
            pollfd connection { ConnectionNumber (display), POLLIN, 0 };
            ::poll (&connection, 1, (int) (deadline - now));
        }
    }
}
