/*
 * A resizable, native-titled window for a detached panel; closing hides it first, then runs the
 * callback if one was given.
 */
#include "main/PanelDockWindow.h"

PanelDockWindow::PanelDockWindow (const juce::String& title, std::function<void()> closeCallback)
    : EditorWindow (title, juce::Colour (0xff131316), juce::DocumentWindow::allButtons, true),
      onClose (std::move (closeCallback))
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
}

void PanelDockWindow::closeButtonPressed()
{
    setVisible (false);
    if (onClose)
        onClose();
}
