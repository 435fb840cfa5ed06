/*
 * Turns a horizontal mouse drag into requests for a new panel width. A press records the pointer
 * and the width, each move reports a width worked out from those two, and the owner applies it
 * through the callback.
 */
#include "main/AiPanelResizeHandleComponent.h"

#include "app/foundation/Theme.h"

AiPanelResizeHandleComponent::AiPanelResizeHandleComponent()
{
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

void AiPanelResizeHandleComponent::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void AiPanelResizeHandleComponent::mouseExit (const juce::MouseEvent&)
{
    // A drag that leaves the strip keeps the hover look.
    if (dragging)
        return;
    hovered = false;
    repaint();
}

void AiPanelResizeHandleComponent::mouseDown (const juce::MouseEvent& event)
{
    hovered = dragging = true;
    dragStartScreenX = event.getScreenX();
    // Taken once per drag, so every move counts from the same start; 380 serves while no callback
    // is set.
    dragStartWidth = getCurrentWidth ? getCurrentWidth() : 380;
    repaint();
}

// Pressed at x 1000 with width 380, a move to x 960 asks for 380 + 1000 - 960 = 420.
void AiPanelResizeHandleComponent::mouseDrag (const juce::MouseEvent& event)
{
    // Screen coordinates: the handle itself moves while the panel's width changes.
    if (onWidthChanged)
        onWidthChanged (dragStartWidth + dragStartScreenX - event.getScreenX());
}

void AiPanelResizeHandleComponent::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    repaint();
}

void AiPanelResizeHandleComponent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bgDarker);
    g.setColour (dragging ? Theme::accentLight.withAlpha (0.85f)
                          : hovered ? Theme::textSecondary.withAlpha (0.85f) : Theme::outlineSoft.withAlpha (0.45f));
    // Below 20 pixels of height the grip lines get length 0, not a negative one.
    const auto middle = getWidth() / 2.0f;
    for (const auto x : { middle - 2.5f, middle, middle + 2.5f })
        g.fillRect ((float) juce::roundToInt (x), 10.0f, 1.0f, juce::jmax (0.0f, getHeight() - 20.0f));
}
