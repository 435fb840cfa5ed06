#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class SettingsFile;

/** The twelve rebindable key presses of the main window, kept in the settings file under
    "shortcut.<name>.keyCode" and ".modifiers". A value type. */
struct KeyBindings
{
    /** A key code of the framework (letters upper case, space 32; 0: none) and this platform's
        modifier flags. */
    struct Binding
    {
        int keyCode = 0;
        int modifiers = 0;

        bool operator== (const Binding& other) const noexcept { return keyCode == other.keyCode && modifiers == other.modifiers; }
        bool operator!= (const Binding& other) const noexcept { return ! operator== (other); }
    };

    using Member = Binding KeyBindings::*;

    /** The twelve bindings in the settings' order. */
    static const std::array<Member, 12>& members();

    /** The key code a binding holds for a key: a letter in upper case, whichever case the system
        delivered it in (a keyboard sends letters in lower case unless Shift is held). */
    static int bindingKeyCode (int keyCode);

    Binding play { juce::KeyPress::spaceKey, 0 };
    Binding newProject { 'N', juce::ModifierKeys::commandModifier };
    Binding save { 'S', juce::ModifierKeys::commandModifier };
    Binding open { 'O', juce::ModifierKeys::commandModifier };
    Binding newTrack { 'T', juce::ModifierKeys::commandModifier };
    Binding undo { 'Z', juce::ModifierKeys::commandModifier };
    Binding redo { 'Y', juce::ModifierKeys::commandModifier };
    Binding loopToggle { 'L', 0 };
    Binding loopSetIn { '[', 0 };
    Binding loopSetOut { ']', 0 };
    Binding record { 'R', 0 };
    Binding midiEditor { 'M', juce::ModifierKeys::commandModifier };

    /** The binding other than `except` that holds `key`, or null (never for a key of none). */
    Member holderOf (const Binding& key, Member except = nullptr) const;

    /** Writes every binding (without saving the file). The file keeps the stored meaning of the
        flags (Shift 1, Alt 4, Command 8): Ctrl, which plays the Command role here, is stored as 8. */
    void saveToProperties (SettingsFile& settings) const;
    /** Reads every binding whose ".keyCode" is stored and not negative (".modifiers" default 0);
        the others keep their values. A letter stored in lower case (as an earlier version stored
        a key as delivered) is read in upper case. */
    void loadFromProperties (const SettingsFile& settings);
};
