#pragma once

#include "main/KeyBindings.h"

/** Whether a key press is a binding: what the main window's and the editors' command tables ask of
    each key. */
namespace KeyBindingMatch
{
    /** The key code with letters upper case, whichever case the system delivered. */
    int keyCodeOf (const juce::KeyPress& key);

    /** The binding's key with Shift, Alt and Command as the binding has them (Ctrl plays the
        Command role here); never for a binding without a key. */
    bool matches (const juce::KeyPress& key, const KeyBindings::Binding& binding);
}
