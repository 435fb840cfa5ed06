/*
 * A native-titled editor window whose close press goes through WindowClosing instead of calling
 * onClose directly, since onClose may delete it.
 */
#include "main/MidiReferenceGeneratorWindow.h"

#include "main/WindowClosing.h"

MidiReferenceGeneratorWindow::MidiReferenceGeneratorWindow (const juce::String& title, juce::Colour background)
    : EditorWindow (title, background, juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
}

void MidiReferenceGeneratorWindow::closeButtonPressed()
{
    WindowClosing::hideAndPostClose (*this, onClose);
}
