#include "main/KeyBindingText.h"

#include "app/foundation/L10n.h"

namespace KeyBindingText
{
    juce::String describe (const KeyBindings::Binding& binding)
    {
        if (binding.keyCode == 0)
            return L10n::text ("(none)", "(なし)");

        juce::String text;
        if ((binding.modifiers & juce::ModifierKeys::commandModifier) != 0)
            text << "Ctrl+";
        if ((binding.modifiers & juce::ModifierKeys::shiftModifier) != 0)
            text << "Shift+";
        if ((binding.modifiers & juce::ModifierKeys::altModifier) != 0)
            text << "Alt+";

        const auto code = binding.keyCode;
        if (code == juce::KeyPress::spaceKey)
            return text + "Space";
        if (code == juce::KeyPress::escapeKey)
            return text + "Escape";
        if (code == juce::KeyPress::returnKey)
            return text + "Enter";
        if (code == juce::KeyPress::deleteKey)
            return text + "Del";
        if (code >= 32 && code <= 126)
            return text + juce::String::charToString ((juce::juce_wchar) code).toUpperCase();
        return text + "#" + juce::String (code);
    }
}
