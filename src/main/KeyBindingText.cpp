/*
 * Turns bindings and their actions into text for the interface. describe writes the modifiers in a
 * fixed order and then the key, trying the named keys first, then a printable character, and last
 * the bare code. actionName finds a binding's action by its member pointer in a table of both
 * languages. FixedKeys relies on these names to report which binding holds a key.
 */
#include "main/KeyBindingText.h"

#include "app/foundation/L10n.h"

namespace
{
    // Every binding needs a row here: clearUnreachable takes an empty name to mean that no earlier
    // binding holds the key, and would leave a duplicate in place. Rows are found by member, so
    // their order is free.
    const struct
    {
        const char* english;
        const char* japanese;
        KeyBindings::Member member;
    } kActionNames[] = {
        { "Play / Pause", "再生 / 一時停止", &KeyBindings::play },
        { "New Project", "新規プロジェクト", &KeyBindings::newProject },
        { "Save", "保存", &KeyBindings::save },
        { "Open Project", "プロジェクトを開く", &KeyBindings::open },
        { "New Track", "新規トラック", &KeyBindings::newTrack },
        { "Undo", "元に戻す", &KeyBindings::undo },
        { "Redo", "やり直す", &KeyBindings::redo },
        { "Toggle Loop", "ループ切替", &KeyBindings::loopToggle },
        { "Set Loop Start", "ループ開始を設定", &KeyBindings::loopSetIn },
        { "Set Loop End", "ループ終了を設定", &KeyBindings::loopSetOut },
        { "Record", "録音", &KeyBindings::record },
        { "MIDI Editor", "MIDIエディタ", &KeyBindings::midiEditor },
    };

    /** The name of a key that is no printable character, or empty. */
    juce::String specialKeyName (int code)
    {
        using K = juce::KeyPress;
        // Listed one by one because the framework's key codes differ between platforms, so "F1
        // plus n" cannot be counted on. The position gives the name: index 0 is F1, index 34 is
        // F35.
        static const int functionKeys[] = {
            K::F1Key,  K::F2Key,  K::F3Key,  K::F4Key,  K::F5Key,  K::F6Key,  K::F7Key,  K::F8Key,  K::F9Key,
            K::F10Key, K::F11Key, K::F12Key, K::F13Key, K::F14Key, K::F15Key, K::F16Key, K::F17Key, K::F18Key,
            K::F19Key, K::F20Key, K::F21Key, K::F22Key, K::F23Key, K::F24Key, K::F25Key, K::F26Key, K::F27Key,
            K::F28Key, K::F29Key, K::F30Key, K::F31Key, K::F32Key, K::F33Key, K::F34Key, K::F35Key,
        };
        for (int i = 0; i < (int) std::size (functionKeys); ++i)
            if (code == functionKeys[i])
                return "F" + juce::String (i + 1);

        // Here the index is the digit itself, so the order must stay 0 to 9. The "Num " prefix
        // keeps a pad digit apart from the same digit on the main keys.
        static const int padDigits[] = { K::numberPad0, K::numberPad1, K::numberPad2, K::numberPad3, K::numberPad4,
                                         K::numberPad5, K::numberPad6, K::numberPad7, K::numberPad8, K::numberPad9 };
        for (int i = 0; i < (int) std::size (padDigits); ++i)
            if (code == padDigits[i])
                return "Num " + juce::String (i);

        // No name holds "+": the shortcut sheet draws a key's parts between its "+" signs.
        const struct { int code; const char* name; } named[] = {
            { K::spaceKey, "Space" },       { K::escapeKey, "Escape" },         { K::returnKey, "Enter" },
            { K::deleteKey, "Del" },        { K::tabKey, "Tab" },               { K::backspaceKey, "Backspace" },
            { K::insertKey, "Insert" },     { K::upKey, "Up" },                 { K::downKey, "Down" },
            { K::leftKey, "Left" },         { K::rightKey, "Right" },           { K::pageUpKey, "Page Up" },
            { K::pageDownKey, "Page Down" }, { K::homeKey, "Home" },            { K::endKey, "End" },
            { K::numberPadAdd, "Num Plus" }, { K::numberPadSubtract, "Num Minus" }, { K::numberPadMultiply, "Num *" },
            { K::numberPadDivide, "Num /" }, { K::numberPadSeparator, "Num ," }, { K::numberPadDecimalPoint, "Num ." },
            { K::numberPadEquals, "Num =" }, { K::numberPadDelete, "Num Del" }, { K::playKey, "Play" },
            { K::stopKey, "Stop" },         { K::fastForwardKey, "Fast Forward" }, { K::rewindKey, "Rewind" },
        };
        for (const auto& key : named)
            if (code == key.code)
                return key.name;
        // Empty tells describe to try the code as a character.
        return {};
    }
}

namespace KeyBindingText
{
    juce::String describe (const KeyBindings::Binding& binding)
    {
        // Tested before the modifiers, so a binding without a key never reads as a lone "Ctrl+".
        if (binding.keyCode == 0)
            return L10n::text ("(none)", "(なし)");

        // With Command and Shift held and the code of 'S', this builds "Ctrl+", then
        // "Ctrl+Shift+", and the result is "Ctrl+Shift+S".
        juce::String text;
        if ((binding.modifiers & juce::ModifierKeys::commandModifier) != 0)
            text << "Ctrl+";
        if ((binding.modifiers & juce::ModifierKeys::shiftModifier) != 0)
            text << "Shift+";
        if ((binding.modifiers & juce::ModifierKeys::altModifier) != 0)
            text << "Alt+";

        const auto code = binding.keyCode;
        // Named keys go first because some have codes in the character range, such as Space at 32,
        // and would otherwise be written as a character or a number.
        if (const auto name = specialKeyName (code); name.isNotEmpty())
            return text + name;
        // A character of the keyboard's (the framework's own key codes lie above these).
        if (code > 32 && code <= 0xffff && juce::CharacterFunctions::isPrintable ((juce::juce_wchar) code))
            return text + juce::String::charToString ((juce::juce_wchar) code).toUpperCase();
        // The last resort keeps an unknown key distinguishable: 70000 with Alt, if not named
        // above, reads "Alt+#70000".
        return text + "#" + juce::String (code);
    }

    juce::String actionName (KeyBindings::Member member)
    {
        for (const auto& action : kActionNames)
            if (action.member == member)
                return L10n::text (action.english, action.japanese);
        // Reached for a null member too, which is what KeyBindings::holderOf returns when nothing
        // holds a key.
        return {};
    }
}
