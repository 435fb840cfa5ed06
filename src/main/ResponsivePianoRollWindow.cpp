#include "main/ResponsivePianoRollWindow.h"

#include "editors/ResponsivePianoRollComponent.h"
#include "main/WindowClosing.h"

ResponsivePianoRollWindow::ResponsivePianoRollWindow (const juce::String& title, juce::Colour background)
    : EditorWindow (title, background, juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
}

bool ResponsivePianoRollWindow::keyPressed (const juce::KeyPress& key)
{
    return (view != nullptr && view->keyPressed (key)) || EditorWindow::keyPressed (key);
}

void ResponsivePianoRollWindow::activeWindowStatusChanged()
{
    if (isActiveWindow() && view != nullptr && view->isShowing())
        view->grabKeyboardFocus();
}

void ResponsivePianoRollWindow::closeButtonPressed()
{
    WindowClosing::hideAndPostClose (*this, onClose);
}
