// AIPanelComponent::PromptEditor: Return sends, Return with Shift, Ctrl or Alt breaks the line.
#include "assistant/AIPanelComponent.h"

bool AIPanelComponent::PromptEditor::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::returnKey)
        return TextEditor::keyPressed (key);

    // Ctrl is the Command key here and breaks the line like Control; Command alone would send.
    const auto modifiers = key.getModifiers();
    if (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown())
    {
        // A plain Return through the editor itself: it replaces any selection as one undoable edit.
        setReturnKeyStartsNewLine (true);
        const bool handled = TextEditor::keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        setReturnKeyStartsNewLine (false);
        if (! handled)
            insertTextAtCaret ("\n");

        if (onNewlineInserted)
            onNewlineInserted();
        return true;
    }

    if (onSubmit)
        onSubmit();
    return true;
}
