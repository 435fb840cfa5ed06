/*
 * Sets up a desktop window with a native title bar and passes its close button, with onClose, to
 * WindowClosing.
 */
#include "main/DrumSequencerWindow.h"

#include "main/WindowClosing.h"

DrumSequencerWindow::DrumSequencerWindow (const juce::String& title, juce::Colour background)
    : EditorWindow (title, background, juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
}

// Escape left unused by the content also ends here, through EditorWindow::keyPressed.
void DrumSequencerWindow::closeButtonPressed()
{
    WindowClosing::hideAndPostClose (*this, onClose);
}
