/*
 * Looks a key up in three places in turn: the main window's commands, the note grid's commands,
 * and the table here of keys that neither of those answers for. The first that knows the key gives
 * the holder's name. clearUnreachable puts each binding of the user's through the same lookup,
 * then compares it with the bindings before it, and empties those whose key is already held.
 */
#include "main/FixedKeys.h"

#include "app/foundation/L10n.h"
#include "editors/NoteGridComponent.h"
#include "main/KeyBindingText.h"
#include "main/MainCommands.h"

namespace
{
    constexpr int kFixedCtrl = juce::ModifierKeys::commandModifier;
    constexpr int kFixedShift = juce::ModifierKeys::shiftModifier;
    constexpr int kFixedAlt = juce::ModifierKeys::altModifier;
    /** Whatever modifiers are held. */
    constexpr int kAnyModifiers = -1;

    /** Keys of the window and its views outside the command table: a run of key codes with the
        modifiers they take. */
    struct ViewKey
    {
        const char* english;
        const char* japanese;
        // Both ends of the run count, so a single key has the same code twice; the modifiers must
        // match exactly unless they are kAnyModifiers.
        int firstCode, lastCode, modifiers;
    };

    const ViewKey kViewKeys[] = {
        { "Close Dialog", "ダイアログを閉じる", juce::KeyPress::escapeKey, juce::KeyPress::escapeKey, 0 },
        { "Delete", "削除", juce::KeyPress::backspaceKey, juce::KeyPress::backspaceKey, 0 },
        { "Edit Tools (1-7)", "編集ツール（1〜7）", '1', '7', 0 },
        { "Jump to Tab 1-9", "タブ1〜9へ移動", '1', '9', kFixedCtrl },
        { "Next Tab", "次のタブ", juce::KeyPress::tabKey, juce::KeyPress::tabKey, kFixedCtrl },
        { "Previous Tab", "前のタブ", juce::KeyPress::tabKey, juce::KeyPress::tabKey, kFixedCtrl | kFixedShift },
        { "Drum Sequencer", "ドラムシーケンサー", 'D', 'D', kFixedCtrl | kFixedShift },
        { "Toggle Chord Panel", "コードパネルの表示切替", 'K', 'K', kFixedCtrl },
        { "Piano Roll Snap (1-5)", "ピアノロールのスナップ（1〜5）", '1', '5', kFixedAlt },
        // A piano roll moves the selected notes with the caret keys, whatever modifiers are held.
        { "Move Notes", "ノートを移動", juce::KeyPress::upKey, juce::KeyPress::upKey, kAnyModifiers },
        { "Move Notes", "ノートを移動", juce::KeyPress::downKey, juce::KeyPress::downKey, kAnyModifiers },
        { "Move Notes", "ノートを移動", juce::KeyPress::leftKey, juce::KeyPress::leftKey, kAnyModifiers },
        { "Move Notes", "ノートを移動", juce::KeyPress::rightKey, juce::KeyPress::rightKey, kAnyModifiers },
    };
}

namespace FixedKeys
{
    juce::String holderOf (const KeyBindings::Binding& key)
    {
        if (key.keyCode == 0)
            return {};
        if (auto command = MainCommands::fixedKeyHolder (key); command.isNotEmpty())
            return command;
        if (auto command = NoteGridComponent::commandHoldingKey (key.keyCode, key.modifiers); command.isNotEmpty())
            return command;
        // Ctrl+5, if not held above, passes over "Edit Tools (1-7)", whose run covers '5' but
        // takes no modifiers, and stops at "Jump to Tab 1-9".
        for (const auto& view : kViewKeys)
            if (key.keyCode >= view.firstCode && key.keyCode <= view.lastCode
                && (view.modifiers == kAnyModifiers || key.modifiers == view.modifiers))
                return L10n::text (view.english, view.japanese);
        return {};
    }

    std::vector<Unreachable> clearUnreachable (KeyBindings& bindings)
    {
        std::vector<Unreachable> cleared;
        for (const auto member : KeyBindings::members())
        {
            // A reference into the caller's bindings, so the reset at the end of the loop changes
            // them directly.
            auto& binding = bindings.*member;
            if (binding.keyCode == 0)
                continue;
            auto holder = holderOf (binding);
            for (const auto earlier : KeyBindings::members())
            {
                // Stops at the binding itself, so of two equal bindings the earlier keeps its key;
                // also stops once a holder is known, so a fixed key's name is not replaced.
                if (earlier == member || holder.isNotEmpty())
                    break;
                if (bindings.*earlier == binding)
                    holder = KeyBindingText::actionName (earlier);
            }
            if (holder.isEmpty())
                continue;
            // The key is copied into the record before the next line wipes it.
            cleared.push_back ({ member, binding, holder });
            binding = {};
        }
        return cleared;
    }
}
