#pragma once

#include "main/KeyBindings.h"

#include <vector>

/** The keys the program answers in its main window without a binding of the user's: the window
    commands' own keys (MainCommands), the keys of the views inside the window (a piano roll's note
    keys, the lanes' clip keys) and the window's dialog, tool, tab and view keys. Where a binding
    and a fixed key are the same, one of the two never fires, so a binding may not take one. */
namespace FixedKeys
{
    /** The name of the action holding `key`, in the interface language; empty when none does. */
    juce::String holderOf (const KeyBindings::Binding& key);

    /** A binding that could never fire: its action, its key, and the action holding that key
        (in the interface language). */
    struct Unreachable
    {
        KeyBindings::Member member;
        KeyBindings::Binding key;
        juce::String holder;
    };

    /** Clears each binding that could never fire: one on a fixed key, or on the key of a binding
        before it in the settings' order (a settings file written before keys were checked may
        hold such). What it cleared, in the settings' order. */
    std::vector<Unreachable> clearUnreachable (KeyBindings& bindings);
}
