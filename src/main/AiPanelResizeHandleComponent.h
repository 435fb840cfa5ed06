#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The 8-pixel strip on the docked assistant panel's left edge: dragging it left widens the panel. */
class AiPanelResizeHandleComponent : public juce::Component
{
public:
    AiPanelResizeHandleComponent();

    /** The panel's width now (set by the main component). */
    std::function<int()> getCurrentWidth;
    /** Asks for a panel width; the main component clamps it. */
    std::function<void (int)> onWidthChanged;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    bool hovered = false, dragging = false;
    int dragStartScreenX = 0;
    int dragStartWidth = 380;

    JUCE_DECLARE_NON_COPYABLE (AiPanelResizeHandleComponent)
};
