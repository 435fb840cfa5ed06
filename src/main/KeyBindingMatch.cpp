/*
 * Compares a key press with a binding after bringing its letter to the upper case that bindings
 * are stored in.
 */
#include "main/KeyBindingMatch.h"

namespace KeyBindingMatch
{
    int keyCodeOf (const juce::KeyPress& key)
    {
        return KeyBindings::bindingKeyCode (key.getKeyCode());
    }

    bool matches (const juce::KeyPress& key, const KeyBindings::Binding& binding)
    {
        // Masks out the other flags, such as held mouse buttons, which would otherwise spoil the
        // equality.
        constexpr int compared = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier
                               | juce::ModifierKeys::commandModifier;
        return binding.keyCode != 0 && keyCodeOf (key) == binding.keyCode
            && (key.getModifiers().getRawFlags() & compared) == binding.modifiers;
    }
}
