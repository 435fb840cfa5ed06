#pragma once

#include "main/EditorWindow.h"

#include <functional>

/** The window of the reference-MIDI variation generator; closing it hides it and posts onClose (which deletes it). */
class MidiReferenceGeneratorWindow : public EditorWindow
{
public:
    MidiReferenceGeneratorWindow (const juce::String& title, juce::Colour background);

    /** Runs on a later turn of the message loop after the close button was pressed; may delete the window. */
    std::function<void()> onClose;

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE (MidiReferenceGeneratorWindow)
};
