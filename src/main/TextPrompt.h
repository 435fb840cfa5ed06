#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Boxes that ask for text (a name, a template, a model id): the first text field holds the
// keyboard focus with its text selected, so typing replaces it; Return confirms and Escape cancels.
namespace TextPrompt
{
    /** Adds "OK" (result 1, also Return) and "Cancel" (result 0, also Escape) to the box. */
    void addConfirmButtons (juce::AlertWindow& box);

    /** Shows the box modally and gives its first text field the focus, its text selected; the box
        is deleted after `callback` has run. */
    void show (juce::AlertWindow& box, juce::ModalComponentManager::Callback* callback);
}
