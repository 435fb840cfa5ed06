#include "app/foundation/WindowPlacement.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace
{
    bool hasSystemTitleBar (const juce::Component& window)
    {
        if (auto* peer = window.getPeer())
            return (peer->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar) != 0;
        auto* topLevel = dynamic_cast<const juce::TopLevelWindow*> (&window);
        return topLevel != nullptr && topLevel->isUsingNativeTitleBar();
    }

    /** The frame the window manager put around the window, when it has told it. */
    std::optional<juce::BorderSize<int>> knownFrame (const juce::Component& window)
    {
        if (auto* peer = window.getPeer())
            if (const auto frame = peer->getFrameSizeIfPresent(); frame && ! frame->isEmpty())
                return *frame;
        return std::nullopt;
    }

    /** The window's frame: its own, or, before the window manager has framed it, that of another
        of the program's windows with a title bar of the system's; none without a window manager. */
    juce::BorderSize<int> frameOf (const juce::Component& window)
    {
        if (const auto frame = knownFrame (window))
            return *frame;
        if (! hasSystemTitleBar (window))
            return {};
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
            if (auto* peer = juce::ComponentPeer::getPeer (i); (peer->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar) != 0)
                if (const auto frame = knownFrame (peer->getComponent()))
                    return *frame;
        return {};
    }

    juce::Rectangle<int> displayArea (juce::Rectangle<int> around)
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        if (const auto* display = ! around.isEmpty() ? displays.getDisplayForRect (around) : displays.getPrimaryDisplay())
            return display->userArea;
        return { 0, 0, 1920, 1080 };
    }

    /** The window's own area for a frame `frame` centred at `centre` inside `area`. */
    juce::Rectangle<int> placeFor (juce::BorderSize<int> frame, juce::Point<int> centre, juce::Rectangle<int> area, int width, int height)
    {
        auto framed = frame.addedTo (juce::Rectangle<int> (width, height)).withCentre (centre);
        // The title bar stays on the screen: a window larger than the screen hangs from its top left.
        framed.setPosition (juce::jmax (area.getX(), juce::jmin (framed.getX(), area.getRight() - framed.getWidth())),
                            juce::jmax (area.getY(), juce::jmin (framed.getY(), area.getBottom() - framed.getHeight())));
        return frame.subtractedFrom (framed);
    }
}

namespace WindowPlacement
{
    void centreOver (juce::Component& window, const juce::Component* owner, int width, int height)
    {
        juce::Rectangle<int> over;
        if (auto* ownerWindow = owner != nullptr ? owner->getTopLevelComponent() : nullptr; ownerWindow != nullptr && ownerWindow->isOnDesktop())
            over = frameOf (*ownerWindow).addedTo (ownerWindow->getScreenBounds());
        const auto area = displayArea (over);
        if (over.isEmpty())
            over = area;

        window.setBounds (placeFor (frameOf (window), over.getCentre(), area, width, height));
    }

    void recentreOver (juce::Component& window, const juce::Component* owner)
    {
        centreOver (window, owner, window.getWidth(), window.getHeight());
    }
}
