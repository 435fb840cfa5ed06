#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A global mouse listener that gives every enabled button still showing the normal arrow a
    pointing-hand cursor when the mouse first enters it. Buttons with a cursor of their own keep it. */
class ButtonCursorInstaller : public juce::MouseListener
{
public:
    ButtonCursorInstaller() = default;
    ~ButtonCursorInstaller() override;

    void mouseEnter (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (ButtonCursorInstaller)
};
