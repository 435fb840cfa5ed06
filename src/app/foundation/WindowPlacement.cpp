#include "app/foundation/WindowPlacement.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    bool hasTitleBarOfTheSystem (const juce::ComponentPeer& peer)
    {
        return (peer.getStyleFlags() & juce::ComponentPeer::windowHasTitleBar) != 0;
    }

    /** The frame the window manager put around the window, when it has told it. Before it framed
        the window, the frame of another of the program's windows with a title bar of the same kind
        (the system's, or none): a window manager frames windows of one kind alike, and a window
        placed by its own area would stand low by half its frame (the manager takes the place asked
        for as that of the frame's corner). None without a window manager. */
    juce::BorderSize<int> knownFrame (const juce::Component& window)
    {
        auto* peer = window.getPeer();
        if (peer == nullptr)
            return {};
        if (const auto frame = peer->getFrameSizeIfPresent())
            return *frame;
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
            if (auto* other = juce::ComponentPeer::getPeer (i); other != peer && hasTitleBarOfTheSystem (*other) == hasTitleBarOfTheSystem (*peer))
                if (const auto frame = other->getFrameSizeIfPresent())
                    return *frame;
        return {};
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

    /** The place to ask for a window of `width` × `height` whose frame is `frame`, the frame
        centred at `centre` inside `area`. A window manager takes the place asked for as that of
        the frame's corner (the framework's windows keep the default gravity): a window not framed
        yet stands with its own area there, and its frame then hangs around it. */
    juce::Rectangle<int> placeFor (juce::BorderSize<int> frame, juce::Point<int> centre, juce::Rectangle<int> area, int width, int height)
    {
        auto framed = frame.addedTo (juce::Rectangle<int> (width, height)).withCentre (centre);
        // The title bar stays on the screen: a window larger than the screen hangs from its top left.
        framed.setPosition (juce::jmax (area.getX(), juce::jmin (framed.getX(), area.getRight() - framed.getWidth())),
                            juce::jmax (area.getY(), juce::jmin (framed.getY(), area.getBottom() - framed.getHeight())));
        return { framed.getX(), framed.getY(), width, height };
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
