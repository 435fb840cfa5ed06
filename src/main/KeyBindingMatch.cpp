#include "main/KeyBindingMatch.h"

namespace KeyBindingMatch
{
    int keyCodeOf (const juce::KeyPress& key)
    {
        const auto code = key.getKeyCode();
        return code > 0 && code < 256 ? (int) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code) : code;
    }

    bool matches (const juce::KeyPress& key, const KeyBindings::Binding& binding)
    {
        constexpr int compared = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier
                               | juce::ModifierKeys::commandModifier;
        return binding.keyCode != 0 && keyCodeOf (key) == binding.keyCode
            && (key.getModifiers().getRawFlags() & compared) == binding.modifiers;
    }
}
