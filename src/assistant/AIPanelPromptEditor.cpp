// AIPanelComponent::PromptEditor: Return sends, Return with Shift, Ctrl or Alt breaks the line; the
// placeholder wraps over the box's lines.
#include "assistant/AIPanelComponent.h"

#include "app/foundation/Theme.h"
#include "assistant/AIPanelLayoutRules.h"

#include <cmath>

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

void AIPanelComponent::PromptEditor::setPlaceholder (const juce::String& text)
{
    setTextToShowWhenEmpty (text, Theme::textDim);
}

void AIPanelComponent::PromptEditor::paintOverChildren (juce::Graphics& g)
{
    // The framework draws the placeholder on one line and cuts it; the box has room for several.
    const auto placeholder = getTextToShowWhenEmpty();
    if (placeholder.isNotEmpty() && ! hasKeyboardFocus (false) && getTotalNumChars() == 0)
    {
        const auto font = getFont();
        const auto width = getWidth() - 2 * getLeftIndent();
        const auto lineHeight = (int) std::ceil (font.getHeight());
        const auto lines = AIPanelLayout::placeholderLines (placeholder, font, (float) width);
        const auto room = juce::jmax (1, (getHeight() - getTopIndent()) / juce::jmax (1, lineHeight));
        g.setColour (Theme::textDim);
        g.setFont (font);
        for (int i = 0; i < juce::jmin (lines.size(), room); ++i)
        {
            // A box too low for every line ends its last line in an ellipsis.
            const auto text = i == room - 1 ? lines.joinIntoString ({}, i, -1) : lines[i];
            g.drawText (text, getLeftIndent(), getTopIndent() + i * lineHeight, width, lineHeight,
                        juce::Justification::centredLeft, true);
        }
    }
    getLookAndFeel().drawTextEditorOutline (g, getWidth(), getHeight(), *this);
}
