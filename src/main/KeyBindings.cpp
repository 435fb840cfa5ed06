/*
 * Keeps the user's key bindings in step with the settings file. One table pairs each settings name
 * with a binding, and saving, loading and the list from members() all walk it, so its order is
 * also the order in which duplicate keys are settled. Modifiers pass through fromStored and
 * toStored, since the file has its own flag values, and key codes are normalised on loading.
 */
#include "main/KeyBindings.h"

#include "app/foundation/SettingsFile.h"

namespace
{
    struct Entry
    {
        const char* name;
        KeyBindings::Binding KeyBindings::* binding;
    };

    // A new binding needs a row here and a larger count both here and in members(); the names are
    // what settings files hold, so changing one loses the stored key.
    const Entry kBindingEntries[12] = {
        { "shortcut.play", &KeyBindings::play },
        { "shortcut.newProject", &KeyBindings::newProject },
        { "shortcut.save", &KeyBindings::save },
        { "shortcut.open", &KeyBindings::open },
        { "shortcut.newTrack", &KeyBindings::newTrack },
        { "shortcut.undo", &KeyBindings::undo },
        { "shortcut.redo", &KeyBindings::redo },
        { "shortcut.loopToggle", &KeyBindings::loopToggle },
        { "shortcut.loopSetIn", &KeyBindings::loopSetIn },
        { "shortcut.loopSetOut", &KeyBindings::loopSetOut },
        { "shortcut.record", &KeyBindings::record },
        { "shortcut.midiEditor", &KeyBindings::midiEditor },
    };

    // The stored flags: Shift 1, Ctrl 2, Alt 4, Command 8. A stored Ctrl never took part in a
    // match, so it is dropped when read.
    constexpr int kStoredShift = 1, kStoredAlt = 4, kStoredCommand = 8;

    // A stored 9 is Shift (1) and Command (8), and gives the framework's flags for those two.
    int fromStored (int stored)
    {
        return ((stored & kStoredShift) != 0 ? juce::ModifierKeys::shiftModifier : 0)
             | ((stored & kStoredAlt) != 0 ? juce::ModifierKeys::altModifier : 0)
             | ((stored & kStoredCommand) != 0 ? juce::ModifierKeys::commandModifier : 0);
    }

    int toStored (int modifiers)
    {
        const juce::ModifierKeys keys (modifiers);
        return (keys.isShiftDown() ? kStoredShift : 0) | (keys.isAltDown() ? kStoredAlt : 0)
             | (keys.isCommandDown() ? kStoredCommand : 0);
    }
}

int KeyBindings::bindingKeyCode (int keyCode)
{
    // 'a' (97) becomes 'A' (65); codes from 256 up pass unchanged, since they are not treated as
    // letters.
    return keyCode > 0 && keyCode < 256 ? (int) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) keyCode) : keyCode;
}

const std::array<KeyBindings::Member, 12>& KeyBindings::members()
{
    static const auto list = []
    {
        std::array<Member, 12> all {};
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = kBindingEntries[i].binding;
        return all;
    }();
    return list;
}

// `except` leaves out the binding being edited, so it does not clash with itself; a null one
// leaves out none. With several holders the first in table order is returned.
KeyBindings::Member KeyBindings::holderOf (const Binding& key, Member except) const
{
    if (key.keyCode == 0)
        return nullptr;
    for (const auto member : members())
        if (member != except && this->*member == key)
            return member;
    return nullptr;
}

// Only sets the values; save() is not called here.
void KeyBindings::saveToProperties (SettingsFile& settings) const
{
    for (const auto& entry : kBindingEntries)
    {
        const auto& binding = this->*entry.binding;
        settings.setValue (juce::String (entry.name) + ".keyCode", binding.keyCode);
        settings.setValue (juce::String (entry.name) + ".modifiers", toStored (binding.modifiers));
    }
}

void KeyBindings::loadFromProperties (const SettingsFile& settings)
{
    for (const auto& entry : kBindingEntries)
    {
        // A missing code reads as -1 and leaves the binding as it was, while a stored 0 is taken
        // over, so a shortcut without a key stays that way after loading.
        const auto keyCode = settings.getIntValue (juce::String (entry.name) + ".keyCode", -1);
        if (keyCode < 0)
            continue;
        this->*entry.binding = { bindingKeyCode (keyCode), fromStored (settings.getIntValue (juce::String (entry.name) + ".modifiers", 0)) };
    }
}
