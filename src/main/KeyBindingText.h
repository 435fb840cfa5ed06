#pragma once

#include "main/KeyBindings.h"

/** How a key binding and its action read in menus, the shortcut pages and the key-capture field. */
namespace KeyBindingText
{
    /** "Ctrl+", "Shift+" and "Alt+" as held, then the key: "Space", "Escape", "Enter", "Del", "F1" to
        "F35", the names of the caret, page, editing, number-pad and media keys, a printable
        character in upper case, else "#" and the code; "(none)" (in the interface language)
        without a key. */
    juce::String describe (const KeyBindings::Binding& binding);

    /** The name of a binding's action, as the shortcuts page lists it, in the interface language. */
    juce::String actionName (KeyBindings::Member member);
}
