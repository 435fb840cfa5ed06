#include "app/foundation/WindowPlacement.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    /** The frame the window manager put around the window, when it has told it; none before it
        framed the window, and none without a window manager. */
    juce::BorderSize<int> knownFrame (const juce::Component& window)
    {
        if (auto* peer = window.getPeer())
            if (const auto frame = peer->getFrameSizeIfPresent())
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
}
