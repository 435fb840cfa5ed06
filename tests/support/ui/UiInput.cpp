#include "support/ui/UiInput.h"

#include "app/foundation/MessageLoopWait.h"
#include "support/TestSupport.h"
#include "support/ui/DesktopFocus.h"
#include "support/ui/X11Desktop.h"

namespace UiInput
{
    namespace
    {
        juce::int64 lastEventTime = 0;

        juce::int64 nextEventTime()
        {
            // Strictly increasing, so the mouse source never takes two events for one.
            lastEventTime = juce::jmax (lastEventTime + 1, juce::Time::currentTimeMillis());
            return lastEventTime;
        }

        /** The position in the coordinates of the window `target` lies in (its peer's component). */
        juce::Point<float> inPeer (juce::Component& target, juce::Point<int> position)
        {
            auto* peer = target.getPeer();
            jassert (peer != nullptr);   // the component must be on the desktop
            return peer != nullptr ? peer->getComponent().getLocalPoint (&target, position).toFloat() : juce::Point<float>();
        }

        void sendToPeer (juce::ComponentPeer* peer, juce::Point<float> position, juce::ModifierKeys modifiers,
                         juce::int64 time = nextEventTime())
        {
            if (peer == nullptr)
                return;
            juce::ModifierKeys::currentModifiers = modifiers;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    time);
        }

        void send (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers)
        {
            sendToPeer (target.getPeer(), inPeer (target, position), modifiers);
        }

        juce::ModifierKeys withoutButtons (juce::ModifierKeys modifiers)
        {
            return modifiers.withoutMouseButtons();
        }

        void dragWithButton (juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps,
                             juce::ModifierKeys modifiers, int button)
        {
            // The path is fixed in the window at the start: the target may move while it is dragged.
            auto* peer = target.getPeer();
            const auto start = inPeer (target, from), end = inPeer (target, to);
            const auto held = withoutButtons (modifiers).withFlags (button);

            sendToPeer (peer, start, withoutButtons (modifiers));
            sendToPeer (peer, start, held);
            for (int step = 1; step <= juce::jmax (1, steps); ++step)
                sendToPeer (peer, start + (end - start) * ((float) step / (float) juce::jmax (1, steps)), held);
            sendToPeer (peer, end, withoutButtons (modifiers));
        }
    }

    void moveTo (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers)
    {
        send (target, position, withoutButtons (modifiers));
    }

    void mouseDown (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers)
    {
        moveTo (target, position, modifiers);
        send (target, position, withoutButtons (modifiers).withFlags (juce::ModifierKeys::leftButtonModifier));
    }

    void dragTo (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers)
    {
        send (target, position, withoutButtons (modifiers).withFlags (juce::ModifierKeys::leftButtonModifier));
    }

    void mouseUp (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers)
    {
        send (target, position, withoutButtons (modifiers));
    }

    void drag (juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps, juce::ModifierKeys modifiers)
    {
        dragWithButton (target, from, to, steps, modifiers, juce::ModifierKeys::leftButtonModifier);
    }

    void middleDrag (juce::Component& target, juce::Point<int> from, juce::Point<int> to, int steps, juce::ModifierKeys modifiers)
    {
        dragWithButton (target, from, to, steps, modifiers, juce::ModifierKeys::middleButtonModifier);
    }

    void click (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers)
    {
        mouseDown (target, position, modifiers);
        mouseUp (target, position, modifiers);
    }

    void doubleClick (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers)
    {
        // Each event carries the time the user made it, as the X server stamps it: the second press
        // follows the first closely however long the program took over the first click.
        moveTo (target, position, modifiers);
        const auto first = nextEventTime();
        lastEventTime = first + 3;
        const auto up = withoutButtons (modifiers), down = up.withFlags (juce::ModifierKeys::leftButtonModifier);
        sendToPeer (target.getPeer(), inPeer (target, position), down, first);
        sendToPeer (target.getPeer(), inPeer (target, position), up, first + 1);
        sendToPeer (target.getPeer(), inPeer (target, position), down, first + 2);
        sendToPeer (target.getPeer(), inPeer (target, position), up, first + 3);
    }

    void rightClick (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers)
    {
        if (target.getPeer() != nullptr)
            waitForKeys (target);
        moveTo (target, position, modifiers);
        send (target, position, withoutButtons (modifiers).withFlags (juce::ModifierKeys::rightButtonModifier));
        mouseUp (target, position, modifiers);
    }

    void wheel (juce::Component& target, juce::Point<int> position, float deltaX, float deltaY, juce::ModifierKeys modifiers)
    {
        moveTo (target, position, modifiers);
        juce::MouseWheelDetails details;
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        if (auto* peer = target.getPeer())
            peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, inPeer (target, position), nextEventTime(), details);
    }

    juce::KeyPress keyboardLetter (char letter, juce::ModifierKeys modifiers)
    {
        const auto lower = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) letter);
        const auto code = modifiers.isShiftDown() ? juce::CharacterFunctions::toUpperCase (lower) : lower;
        return juce::KeyPress ((int) code, modifiers, modifiers.isCtrlDown() ? (juce::juce_wchar) (lower & 0x1f) : code);
    }

    bool waitForKeys (juce::Component& component)
    {
        auto* peer = component.getPeer();
        if (peer == nullptr)
            return false;

        // The focus is given from outside, as the window manager gives it to a window it shows
        // (the window manager maps a window in its own time: until then it cannot take the keys).
        // A window manager may still be handing the focus to a window shown just before, which
        // takes it back from this one: the focus is given again until it stays.
        auto& window = peer->getComponent();
        juce::Component::SafePointer<juce::Component> stillThere (&window);
        const auto sameWindow = [&] { return stillThere != nullptr && window.getPeer() == peer; };
        bool kept = false;
        TestSupport::pumpMessagesUntil ([&]
        {
            if (! sameWindow())
                return true;
            if (! DesktopFocus::isOn (*peer))
            {
                DesktopFocus::giveTo (*peer);
                return false;
            }
            // The framework hands the window's component the keys when it reads the notice of
            // the focus; a component focused before that would lose them then.
            kept = readDisplayNotices (window) && sameWindow() && DesktopFocus::isOn (*peer);
            return kept;
        }, 10000);
        return kept;
    }

    bool readDisplayNotices (juce::Component& inWindow)
    {
        const auto nudge = inWindow.getPeer() != nullptr ? DesktopFocus::nudge (*inWindow.getPeer()) : 0;
        // Turn by turn rather than in the ten-millisecond slices of pumpMessagesUntil: this runs
        // before every press. The program has read the nudge, then a turn runs what it posted.
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (! DesktopFocus::hasRead (nudge) && juce::Time::getMillisecondCounter() < deadline)
            MessageLoopWait::runReadyOrWait (10);
        auto turned = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([turned] { *turned = true; });
        while (! *turned && juce::Time::getMillisecondCounter() < deadline)
            MessageLoopWait::runReadyOrWait (10);
        return DesktopFocus::hasRead (nudge) && *turned;
    }

    bool pressOnKeyboard (juce::Component& anyWindow, const juce::KeyPress& key)
    {
        // The program reads the display's events in their order: once it read the notice sent
        // after the key, it has handled the key.
        return X11Desktop::pressKey (key) && readDisplayNotices (anyWindow);
    }

    bool pressKey (juce::Component& target, const juce::KeyPress& key)
    {
        if (auto* peer = target.getPeer())
        {
            // The peer hands a key to whatever holds the focus, as the system does.
            if (! waitForKeys (target))
                return false;
            target.grabKeyboardFocus();
            return peer->handleKeyPress (key);
        }

        for (auto* component = &target; component != nullptr; component = component->getParentComponent())
            if (component->keyPressed (key))
                return true;
        return false;
    }

    // The alert boxes with this title, answered or not: on the desktop, or drawn inside a window
    // (the progress box of a song file, open while it shows).
    static juce::AlertWindow* findAlertWindow (const juce::String& title, bool openOnly)
    {
        const auto isOpen = [] (juce::AlertWindow& alert)
        {
            return alert.isCurrentlyModal (false) || (alert.getParentComponent() != nullptr && alert.isShowing());
        };
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (alert->getName() == title && (! openOnly || isOpen (*alert)))
                    return alert;
        return nullptr;
    }

    juce::AlertWindow* findAlert (const juce::String& title)
    {
        return findAlertWindow (title, true);
    }

    bool alertClosed (const juce::String& title)
    {
        return findAlertWindow (title, false) == nullptr;
    }

    juce::AlertWindow* waitForAlert (const juce::String& title, int timeoutMs)
    {
        juce::AlertWindow* alert = nullptr;
        TestSupport::pumpMessagesUntil ([&] { return (alert = findAlert (title)) != nullptr; }, timeoutMs);
        return alert;
    }

    juce::String messageOf (const juce::AlertWindow& alert)
    {
        // The framework keeps the message for screen readers only, after the title.
        return alert.getDescription().fromFirstOccurrenceOf (alert.getName() + ". ", false, false);
    }

    void closeAlerts()
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                alert->exitModalState (0);
        TestSupport::deliverPostedCalls();   // the boxes' follow-ups
    }

    juce::Component* findMenu (juce::Component& parent)
    {
        // The framework's menu window is private; it names itself "menu".
        for (auto* child : parent.getChildren())
            if (child->getName() == "menu" && child->isVisible())
                return child;
        return nullptr;
    }

    bool chooseMenuItem (const juce::String& text)
    {
        // An item answers the accessibility press as it answers a click: it is highlighted and
        // triggered, and its menu closes with its result.
        const std::function<juce::AccessibilityHandler* (juce::Component&)> findItem = [&] (juce::Component& parent)
        {
            for (auto* child : parent.getChildren())
            {
                if (auto* handler = child->getAccessibilityHandler();
                    handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem && handler->getTitle() == text)
                    return handler;
                if (auto* inner = findItem (*child))
                    return inner;
            }
            return (juce::AccessibilityHandler*) nullptr;
        };

        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* window = desktop.getComponent (i); window->getName() == "menu" && window->isVisible())
                if (auto* item = findItem (*window); item != nullptr && item->getActions().invoke (juce::AccessibilityActionType::press))
                {
                    TestSupport::deliverPostedCalls();
                    return true;
                }
        return false;
    }

    juce::Image snapshot (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }

    juce::Image paintEntire (juce::Component& component)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
        juce::Graphics g (image);
        component.paintEntireComponent (g, true);
        return image;
    }

    float brightestIn (const juce::Image& image, juce::Rectangle<int> area)
    {
        float brightest = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                brightest = juce::jmax (brightest, image.getPixelAt (x, y).getBrightness());
        return brightest;
    }
}
