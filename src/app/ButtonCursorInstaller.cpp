/*
 * Changes a button's cursor on mouse entry, and leaves the desktop's listener list on destruction
 * so that it never calls a dead object.
 */
#include "app/ButtonCursorInstaller.h"

ButtonCursorInstaller::~ButtonCursorInstaller()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void ButtonCursorInstaller::mouseEnter (const juce::MouseEvent& event)
{
    auto* button = dynamic_cast<juce::Button*> (event.eventComponent);
    if (button != nullptr && button->isEnabled() && button->getMouseCursor() == juce::MouseCursor::NormalCursor)
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
}
