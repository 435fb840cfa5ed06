// Compiled alone (tests/CMakeLists.txt): the X headers' macros clash with the framework's names.
#include "support/ui/X11Desktop.h"

#include "support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Before the X headers, whose KeyPress is a macro.
namespace X11Desktop
{
    /** A key as the X server names it ("Return", "s", "F5"), with the modifier keys held. */
    struct KeyOnKeyboard
    {
        // Has to be spelled as XStringToKeysym knows it; a name it does not know makes pressKey
        // return false with nothing pressed.
        std::string name;
        bool ctrl = false, shift = false, alt = false;
    };

    // Declared ahead because the overload below hands its translated key to it, while its body
    // needs the X headers. Its parameter is a plain struct since juce::KeyPress can no longer be
    // written once those headers define their macro.
    bool pressKey (const KeyOnKeyboard& key);

    // Translates the framework's key code into a key name and passes it on with the modifiers. A
    // key without a name here, such as a punctuation mark, returns false before the display is
    // opened.
    bool pressKey (const juce::KeyPress& key)
    {
        const std::pair<int, const char*> named[] = {
            { juce::KeyPress::spaceKey, "space" },         { juce::KeyPress::returnKey, "Return" },
            { juce::KeyPress::escapeKey, "Escape" },       { juce::KeyPress::tabKey, "Tab" },
            { juce::KeyPress::backspaceKey, "BackSpace" }, { juce::KeyPress::deleteKey, "Delete" },
            { juce::KeyPress::leftKey, "Left" },           { juce::KeyPress::rightKey, "Right" },
            { juce::KeyPress::upKey, "Up" },               { juce::KeyPress::downKey, "Down" },
            { juce::KeyPress::homeKey, "Home" },           { juce::KeyPress::endKey, "End" },
        };
        const auto code = key.getKeyCode();
        KeyOnKeyboard onKeyboard;
        for (const auto& [keyCode, name] : named)
            if (code == keyCode)
                onKeyboard.name = name;
        // Relies on the framework's codes for F1 to F12 following one another: F1Key + 4 is met at
        // n = 4 and gives "F5".
        for (int n = 0; n < 12; ++n)
            if (code == juce::KeyPress::F1Key + n)
                onKeyboard.name = "F" + std::to_string (n + 1);
        if ((code >= 'a' && code <= 'z') || (code >= '0' && code <= '9'))
            onKeyboard.name = std::string (1, (char) code);
        // The keyboard has one key for both cases, so 'S' (83) becomes 's' (83 - 65 + 97 = 115).
        // The capital alone adds no Shift: that comes from the key's modifiers.
        if (code >= 'A' && code <= 'Z')
            onKeyboard.name = std::string (1, (char) (code - 'A' + 'a'));
        if (onKeyboard.name.empty())
            return false;
        const auto modifiers = key.getModifiers();
        onKeyboard.ctrl = modifiers.isCtrlDown();
        onKeyboard.shift = modifiers.isShiftDown();
        onKeyboard.alt = modifiers.isAltDown();
        return pressKey (onKeyboard);
    }
}

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{
    /** The display's top-level windows, lowest first (a window manager's frames where one runs). */
    std::vector<Window> stackingOrder (Display* display)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        std::vector<Window> order;
        // XQueryTree lists the root's children from the bottom of the stack to the top, so a
        // higher index in the result means nearer to the user. When the query fails the list stays
        // empty, and levelOf then finds no window in it.
        if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) != 0)
        {
            order.assign (children, children + count);
            XFree (children);
        }
        return order;
    }

    /** The top-level window (the window manager's frame, or the window itself) holding `window`. */
    Window topLevelOf (Display* display, Window window)
    {
        // Climbs parent by parent until the parent is the root. For a window W in a frame F, the
        // first pass moves from W to F, the second finds the root above F and returns F.
        for (;;)
        {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
                return 0;
            // Just the parent is wanted, but Xlib allocates the child list on each query and the
            // caller has to free it.
            if (children != nullptr)
                XFree (children);
            if (parent == root || parent == 0)
                return window;
            window = parent;
        }
    }

    /** The position of the component's window in the display's stacking order, -1 when it has none. */
    int levelOf (Display* display, const std::vector<Window>& order, juce::Component& component)
    {
        auto* peer = component.getPeer();
        if (peer == nullptr || ! component.isShowing())
            return -1;
        // The stacking order holds top-level windows, so a framed window has to be looked up by
        // its frame. The native handle is an X window id carried in a pointer, hence the cast
        // through an integer of pointer size.
        const auto top = topLevelOf (display, (Window) (juce::pointer_sized_uint) peer->getNativeHandle());
        const auto found = std::find (order.begin(), order.end(), top);
        return found == order.end() ? -1 : (int) (found - order.begin());
    }

    Window windowOf (juce::Component& component)
    {
        auto* peer = component.getPeer();
        return peer != nullptr ? (Window) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
    }

    /** Where the server shows `position` (in `target`'s coordinates) on the screen: from the
        window's place as the server has it, which the framework learns only later. */
    juce::Point<int> serverPoint (Display* display, juce::Component& target, juce::Point<int> position)
    {
        // The peer is used unchecked: callers must make sure that `target` is on a window first,
        // as clickWith does in its wait.
        auto* peer = target.getPeer();
        const auto scale = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->scale;
        // The server counts physical pixels, the framework logical ones. With a scale of 2, the
        // point (10, 20) of the window's component becomes (20, 40) before the server adds the
        // window's place.
        const auto local = (peer->getComponent().getLocalPoint (&target, position).toDouble() * scale).roundToInt();
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (display, windowOf (target), DefaultRootWindow (display), local.x, local.y, &x, &y, &child);
        return { x, y };
    }

    /** True when a click at `point` on the screen reaches `window`: it, or a window inside it, is
        the uppermost window the server shows there. */
    bool windowAt (Display* display, juce::Point<int> point, Window window)
    {
        // Walks down from the root, asking at each step which child the server shows at the point.
        // With a frame F around the window W the answers are F, then W, which is a match. If
        // another program's window covers the point, the walk goes down into that one and ends
        // without a child, so the result is false.
        auto under = DefaultRootWindow (display);
        for (;;)
        {
            int x = 0, y = 0;
            Window child = 0;
            if (XTranslateCoordinates (display, DefaultRootWindow (display), under, point.x, point.y, &x, &y, &child) == 0 || child == 0)
                return false;
            if (child == window)
                return true;
            under = child;
        }
    }

    /** Where the server shows `window` on the screen; empty while it is not shown. */
    juce::Rectangle<int> shownPlace (Display* display, Window window)
    {
        XWindowAttributes attributes {};
        // IsViewable also requires the window's ancestors to be mapped, so a window inside an
        // unmapped frame counts as not shown.
        if (window == 0 || XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
            return {};
        int x = 0, y = 0;
        Window child = 0;
        // The position in the attributes is relative to the parent, which may be a frame.
        // Translating the window's own corner (0, 0) to the root gives its place on the screen
        // instead.
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        return { x, y, attributes.width, attributes.height };
    }

    /** True when `window` carries the property `name`. */
    bool hasProperty (Display* display, Window window, const char* name)
    {
        // True asks for an existing atom without creating one. If no client has ever named the
        // property the answer is None, and no window can carry it.
        const auto property = XInternAtom (display, name, True);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        // One item is enough to tell that the property is there, whatever its type; its value is
        // not looked at. A property that exists but holds no items counts as absent.
        const auto found = property != None
            && XGetWindowProperty (display, window, property, 0, 1, False, AnyPropertyType, &type, &format, &count, &left, &data) == Success
            && count > 0;
        // Xlib can hand back a buffer even when the property is empty, so freeing depends on the
        // pointer and not on the result.
        if (data != nullptr)
            XFree (data);
        return found;
    }

    /** Runs `use` with a connection of its own to the display the framework uses. */
    template <typename Use>
    auto withDisplay (Use use) -> decltype (use ((Display*) nullptr))
    {
        // `use` runs on a connection that is closed before the answer is returned, so the answer
        // must be a plain value and not something belonging to the connection. Without a display
        // the caller gets the answer type's default: false, an empty rectangle, an invalid image
        // or an empty string.
        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return {};
        // Requests the framework made are seen by the server before the question is asked.
        XSync (display, False);
        auto answer = use (display);
        XCloseDisplay (display);
        return answer;
    }
}

namespace X11Desktop
{
    bool isAbove (juce::Component& upper, juce::Component& lower)
    {
        return withDisplay ([&] (Display* display)
        {
            // Both levels are looked up in one list, as indices from two separate queries might
            // not be comparable if the stack changed in between.
            const auto order = stackingOrder (display);
            const auto above = levelOf (display, order, upper), below = levelOf (display, order, lower);
            // A component without a shown window has level -1. Without the checks against 0, a
            // shown window would count as above a hidden one.
            return above >= 0 && below >= 0 && above > below;
        });
    }

    juce::String namesAbove (juce::Component& window)
    {
        return withDisplay ([&] (Display* display)
        {
            const auto order = stackingOrder (display);
            // When `window` itself is not shown its level is -1, and the names of all the
            // program's shown desktop windows are listed.
            const auto level = levelOf (display, order, window);
            juce::StringArray names;
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                if (auto* other = juce::Desktop::getInstance().getComponent (i); other != &window && levelOf (display, order, *other) > level)
                    names.add ("'" + other->getName() + "'");
            return names.joinIntoString (", ");
        });
    }

    bool isMapped (juce::Component& window)
    {
        const auto handle = windowOf (window);
        if (handle == 0)
            return false;
        return withDisplay ([handle] (Display* display)
        {
            XWindowAttributes attributes {};
            return XGetWindowAttributes (display, handle, &attributes) != 0 && attributes.map_state == IsViewable;
        });
    }

    juce::Image iconOf (juce::Component& window)
    {
        const auto handle = windowOf (window);
        if (handle == 0)
            return {};
        return withDisplay ([handle] (Display* display)
        {
            // The property holds the width, the height and then a pixel per 32-bit item (each in a long).
            const auto property = XInternAtom (display, "_NET_WM_ICON", True);
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, left = 0;
            unsigned char* data = nullptr;
            juce::Image icon;
            if (property != None
                && XGetWindowProperty (display, handle, property, 0, 1 << 22, False, XA_CARDINAL, &type, &format, &count, &left, &data) == Success
                && format == 32 && count >= 2)
            {
                const auto* items = reinterpret_cast<const unsigned long*> (data);
                const auto width = (int) items[0], height = (int) items[1];
                // The property comes from the window and may be shorter than its header says: a 2
                // by 2 picture needs 2 + 4 = 6 items. A picture beyond the read limit of 1 << 22
                // items fails this check too, and the image stays invalid.
                if (width > 0 && height > 0 && count >= 2 + (unsigned long) width * (unsigned long) height)
                {
                    icon = juce::Image (juce::Image::ARGB, width, height, false);
                    // Pixels follow the two size items row by row: in a picture 16 wide, x = 0 of
                    // row 1 is item 2 + 16 = 18. All of them are written, which is why the image
                    // is created uncleared.
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < width; ++x)
                            icon.setPixelAt (x, y, juce::Colour ((juce::uint32) items[2 + y * width + x]));
                }
            }
            if (data != nullptr)
                XFree (data);
            return icon;
        });
    }

    juce::Rectangle<int> placeOnScreen (juce::Component& window)
    {
        if (window.getPeer() == nullptr)
            return {};
        return withDisplay ([&] (Display* display) { return shownPlace (display, windowOf (window)); });
    }

    juce::Rectangle<int> frameOnScreen (juce::Component& window)
    {
        if (window.getPeer() == nullptr)
            return {};
        // The climb to the top-level window makes the difference to placeOnScreen; for a window
        // directly under the root it returns that window, and both places are the same.
        return withDisplay ([&] (Display* display) { return shownPlace (display, topLevelOf (display, windowOf (window))); });
    }

    bool windowManagerRuns()
    {
        // A window manager following the EWMH convention sets this property on the root window;
        // one that does not is not noticed here.
        return withDisplay ([] (Display* display) { return hasProperty (display, DefaultRootWindow (display), "_NET_SUPPORTING_WM_CHECK"); });
    }

    bool isFramed (juce::Component& window)
    {
        if (window.getPeer() == nullptr)
            return false;
        // The window manager writes this property on the program's window, not on its frame. Its
        // presence is what counts, so extents of zero also make the window framed.
        return withDisplay ([&] (Display* display) { return hasProperty (display, windowOf (window), "_NET_FRAME_EXTENTS"); });
    }

    /** Clicks `button` as click() does with the left one. */
    static bool clickWith (int button, juce::Component& target, juce::Point<int> position, juce::ModifierKeys held)
    {
        // A window the window manager still places, or another one over the point, would take
        // the click: it waits until the point shows the target's window.
        if (! TestSupport::pumpMessagesUntil ([&]
            {
                return target.getPeer() != nullptr && withDisplay ([&] (Display* display)
                {
                    return windowAt (display, serverPoint (display, target, position), windowOf (target));
                });
            }, 30000))
            return false;
        return withDisplay ([&] (Display* display)
        {
            // Asked anew and not kept from the wait, so that the pointer goes to where the server
            // has the window now.
            const auto point = serverPoint (display, target, position);
            // Ctrl and Shift are the modifiers passed on; Alt in `held` has no effect.
            std::vector<KeyCode> modifiers;
            if (held.isCtrlDown())
                modifiers.push_back (XKeysymToKeycode (display, XK_Control_L));
            if (held.isShiftDown())
                modifiers.push_back (XKeysymToKeycode (display, XK_Shift_L));
            // The modifier keys go down before the button, because the server stamps each button
            // event with the modifiers held at that moment.
            for (const auto modifier : modifiers)
                XTestFakeKeyEvent (display, modifier, True, CurrentTime);
            // Screen -1 means the screen the pointer is on. The motion comes first since a button
            // event goes to the window under the pointer.
            XTestFakeMotionEvent (display, -1, point.x, point.y, CurrentTime);
            XTestFakeButtonEvent (display, (unsigned int) button, True, CurrentTime);
            XTestFakeButtonEvent (display, (unsigned int) button, False, CurrentTime);
            // The server keeps a faked key down even after the connection that pressed it has
            // closed, so each one must be released here or later input would still carry it.
            for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier)
                XTestFakeKeyEvent (display, *modifier, False, CurrentTime);
            XSync (display, False);
            return true;
        });
    }

    bool click (juce::Component& target, juce::Point<int> position, juce::ModifierKeys held)
    {
        return clickWith (Button1, target, position, held);
    }

    bool rightClick (juce::Component& target, juce::Point<int> position)
    {
        return clickWith (Button3, target, position, {});
    }

    bool pressKey (const KeyOnKeyboard& key)
    {
        return withDisplay ([&] (Display* display)
        {
            const auto symbol = XStringToKeysym (key.name.c_str());
            // A known symbol may still have no key in the current layout; the key code is then 0
            // and nothing has been pressed yet.
            const auto code = symbol != NoSymbol ? XKeysymToKeycode (display, symbol) : KeyCode { 0 };
            if (code == 0)
                return false;
            std::vector<KeyCode> held;
            // Ctrl+Shift+S is sent as Ctrl down, Shift down, s down, s up, Shift up, Ctrl up: the
            // modifiers enclose the key and are released in reverse order.
            for (const auto& [down, modifier] : { std::pair { key.ctrl, (KeySym) XK_Control_L },
                                                  std::pair { key.shift, (KeySym) XK_Shift_L },
                                                  std::pair { key.alt, (KeySym) XK_Alt_L } })
                if (down)
                    held.push_back (XKeysymToKeycode (display, modifier));
            for (const auto modifier : held)
                XTestFakeKeyEvent (display, modifier, True, CurrentTime);
            XTestFakeKeyEvent (display, code, True, CurrentTime);
            XTestFakeKeyEvent (display, code, False, CurrentTime);
            for (auto modifier = held.rbegin(); modifier != held.rend(); ++modifier)
                XTestFakeKeyEvent (display, *modifier, False, CurrentTime);
            // Once the server answered this connection, it has sent the key's events on.
            XSync (display, False);
            return true;
        });
    }

    bool typeText (const juce::String& text)
    {
        return withDisplay ([&] (Display* display)
        {
            const auto shiftKey = XKeysymToKeycode (display, XK_Shift_L);
            // Characters are sent as they are reached, not checked beforehand: with "ab\tc" the
            // keys for a and b have gone out when the tab makes it return false.
            for (const auto character : text)
            {
                // The Latin-1 keysyms are the characters' own codes.
                const KeySym symbol = character == '\n' ? XK_Return : (KeySym) character;
                const auto code = XKeysymToKeycode (display, symbol);
                if (code == 0 || (character != '\n' && (character < 32 || character > 126)))
                    return false;
                // Compares with what the key gives without Shift (group 0, level 0). On a US
                // layout the key for 'A' gives 'a' there, so Shift is added; for 'a' the two are
                // equal and it is not.
                const bool shifted = XkbKeycodeToKeysym (display, code, 0, 0) != symbol;
                if (shifted)
                    XTestFakeKeyEvent (display, shiftKey, True, CurrentTime);
                XTestFakeKeyEvent (display, code, True, CurrentTime);
                XTestFakeKeyEvent (display, code, False, CurrentTime);
                if (shifted)
                    XTestFakeKeyEvent (display, shiftKey, False, CurrentTime);
            }
            XSync (display, False);
            return true;
        });
    }
}

namespace X11Desktop
{
    bool movePointer (juce::Point<int> screenPoint)
    {
        return withDisplay ([&] (Display* display)
        {
            XTestFakeMotionEvent (display, -1, screenPoint.x, screenPoint.y, CurrentTime);
            XSync (display, False);
            return true;
        });
    }

    bool setLeftButton (bool down)
    {
        return withDisplay ([&] (Display* display)
        {
            // The button's state belongs to the server and outlasts this connection. A press stays
            // held through later movePointer calls until a call with false, which together make a
            // drag.
            XTestFakeButtonEvent (display, Button1, down ? True : False, CurrentTime);
            XSync (display, False);
            return true;
        });
    }

    HeldServer::HeldServer()
    {
        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        XGrabServer (display);
        // XGrabServer is merely queued in the connection's buffer. The sync makes sure that the
        // grab is in force when the constructor returns.
        XSync (display, False);
        connection = display;
    }

    HeldServer::~HeldServer()
    {
        release();
    }

    void HeldServer::release()
    {
        // Taking the pointer out first lets release() be called again without effect, as happens
        // when the destructor runs after an explicit release. The exchange is not atomic, so two
        // threads must not release at the same time.
        if (auto* display = static_cast<Display*> (std::exchange (connection, nullptr)))
        {
            XUngrabServer (display);
            // Closing also sends the queued ungrab, so the server is free for other connections
            // from here on.
            XCloseDisplay (display);
        }
    }

    // A helper thread holds the time limit, because `ask` may block this thread until the server
    // is let go. The result tells whether `ask` returned before the helper gave up the grab.
    bool answeredWhileServerIsHeld (const std::function<void()>& ask, int letGoAfterMs)
    {
        HeldServer server;
        if (! server.isHeld())
            return false;
        std::mutex lock;
        std::condition_variable answered;
        bool done = false;
        std::atomic<bool> letGo { false };
        std::thread keeper ([&]
        {
            std::unique_lock<std::mutex> waiting (lock);
            // The condition is checked before waiting as well, so an answer that came before this
            // thread got going is not missed, and a spurious wake-up does not end the wait early.
            answered.wait_for (waiting, std::chrono::milliseconds (letGoAfterMs), [&] { return done; });
            // Must be set before the release: an answer that the release itself made possible then
            // finds the flag set and is not counted as given while the server was held.
            letGo = true;
            server.release();
        });
        ask();
        // Read before `done` is set, since the helper also sets the flag when it is woken by a
        // finished `ask`.
        const bool whileHeld = ! letGo.load();
        {
            const std::lock_guard<std::mutex> locked (lock);
            done = true;
        }
        answered.notify_all();
        // The helper uses this function's locals by reference, so it has to end before they go.
        // The join also means its release is over before the HeldServer destructor calls release()
        // again.
        keeper.join();
        return whileHeld;
    }

    bool writeProperty (juce::Component& window, const char* name, const char* type, const std::vector<long>& items)
    {
        if (window.getPeer() == nullptr)
            return false;
        return withDisplay ([&] (Display* display)
        {
            // With format 32 Xlib reads the data as C longs, even where a long has 64 bits, which
            // is why the items are longs. False creates the atoms if they do not exist yet, and
            // the new items replace the property's former ones.
            XChangeProperty (display, windowOf (window), XInternAtom (display, name, False), XInternAtom (display, type, False), 32,
                             PropModeReplace, reinterpret_cast<const unsigned char*> (items.data()), (int) items.size());
            XSync (display, False);
            return true;
        });
    }

    bool iconify (juce::Component& window, bool iconified)
    {
        if (window.getPeer() == nullptr)
            return false;
        return withDisplay ([&] (Display* display)
        {
            if (iconified)
                XIconifyWindow (display, windowOf (window), DefaultScreen (display));
            else
                XMapWindow (display, windowOf (window));
            XSync (display, False);
            // Tells that the request reached the server, not that the window has changed yet;
            // isMapped shows when it has.
            return true;
        });
    }
}
