#include "app/foundation/WindowPlacement.h"

#include "app/foundation/X11FrameExtents.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    /** The frame the window manager puts around the window, or will put when it shows it (it
        says so when asked); none without a window manager. */
    juce::BorderSize<int> knownFrame (const juce::Component& window)
    {
        auto* peer = window.getPeer();
        if (peer == nullptr)
            return {};
        const auto frame = X11FrameExtents::of ((juce::pointer_sized_uint) peer->getNativeHandle());
        return frame ? frame->multipliedBy (1.0 / peer->getPlatformScaleFactor()) : juce::BorderSize<int>();
    }

    bool standsBeside (const juce::Component* window, const juce::Component& box)
    {
        return window != nullptr && window != &box && window->isOnDesktop() && window->isShowing();
    }

    /** The window a box opens over (see WindowPlacement::centreBox), or null. */
    const juce::Component* windowBelow (const juce::Component& box)
    {
        auto& modal = *juce::ModalComponentManager::getInstance();
        for (int i = 0; i < modal.getNumModalComponents(); ++i)
            if (auto* window = modal.getModalComponent (i); window != nullptr && standsBeside (window->getTopLevelComponent(), box))
                return window->getTopLevelComponent();
        if (auto* active = juce::TopLevelWindow::getActiveTopLevelWindow(); standsBeside (active, box))
            return active;
        const juce::Component* largest = nullptr;
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
            if (auto* window = &juce::ComponentPeer::getPeer (i)->getComponent(); standsBeside (window, box)
                && (largest == nullptr || window->getWidth() * window->getHeight() > largest->getWidth() * largest->getHeight()))
                largest = window;
        return largest;
    }

    juce::Rectangle<int> displayArea (juce::Rectangle<int> around)
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        if (const auto* display = ! around.isEmpty() ? displays.getDisplayForRect (around) : displays.getPrimaryDisplay())
            return display->userArea;
        return { 0, 0, 1920, 1080 };
    }

    /** The place of the own area of a window of `width` × `height` whose frame is `frame`, the
        frame centred at `centre` inside `area`. */
    juce::Rectangle<int> placeFor (juce::BorderSize<int> frame, juce::Point<int> centre, juce::Rectangle<int> area, int width, int height)
    {
        auto framed = frame.addedTo (juce::Rectangle<int> (width, height)).withCentre (centre);
        // The title bar stays on the screen: a window larger than the screen hangs from its top left.
        framed.setPosition (juce::jmax (area.getX(), juce::jmin (framed.getX(), area.getRight() - framed.getWidth())),
                            juce::jmax (area.getY(), juce::jmin (framed.getY(), area.getBottom() - framed.getHeight())));
        return { framed.getX() + frame.getLeft(), framed.getY() + frame.getTop(), width, height };
    }
}

namespace WindowPlacement
{
    void centreOver (juce::Component& window, const juce::Component* owner, int width, int height)
    {
        juce::Rectangle<int> over;
        if (auto* ownerWindow = owner != nullptr ? owner->getTopLevelComponent() : nullptr; ownerWindow != nullptr && ownerWindow->isOnDesktop())
            over = knownFrame (*ownerWindow).addedTo (ownerWindow->getScreenBounds());
        const auto area = displayArea (over);
        if (over.isEmpty())
            over = area;

        window.setBounds (placeFor (knownFrame (window), over.getCentre(), area, width, height));
    }

    void recentreOver (juce::Component& window, const juce::Component* owner)
    {
        centreOver (window, owner, window.getWidth(), window.getHeight());
    }

    void centreBox (juce::Component& box)
    {
        recentreOver (box, windowBelow (box));
    }
}
