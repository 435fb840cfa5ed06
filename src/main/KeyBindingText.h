#pragma once

#include "main/KeyBindings.h"

/** How a key binding reads in menus, the shortcut pages and the key-capture field. */
namespace KeyBindingText
{
    /** "Ctrl+", "Shift+" and "Alt+" as held, then the key: "Space", "Escape", "Enter", "Del", "F1" to
        "F35", the names of the caret, page, editing, number-pad and media keys, a printable
        character in upper case, else "#" and the code; "(none)" (in the interface language)
        without a key. */
    juce::String describe (const KeyBindings::Binding& binding);
}
