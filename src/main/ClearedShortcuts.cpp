/*
 * Builds one information box from the cleared shortcuts: each entry becomes a line of text, and
 * the joined lines stand between an introduction and a hint on choosing other keys.
 */
#include "main/ClearedShortcuts.h"

#include "app/foundation/L10n.h"
#include "main/KeyBindingText.h"

namespace ClearedShortcuts
{
    void show (juce::Component* parent, const std::vector<FixedKeys::Unreachable>& cleared)
    {
        // Without this, an empty list would still open a box, with an introduction and no lines
        // under it.
        if (cleared.empty())
            return;
        juce::StringArray lines;
        for (const auto& entry : cleared)
        {
            const auto action = KeyBindingText::actionName (entry.member);
            const auto key = KeyBindingText::describe (entry.key);
            // The Japanese pieces go through fromUTF8 because a plain char literal given to
            // juce::String is expected to be ASCII.
            lines.add (L10n::isJapanese() ? juce::String::fromUTF8 ("・「") + action + juce::String::fromUTF8 ("」の ") + key
                                                + juce::String::fromUTF8 ("（このキーは「") + entry.holder + juce::String::fromUTF8 ("」に使われています）")
                                          : "- " + action + ": " + key + " (the key of " + entry.holder + ")");
        }
        // Returns at once; the message is a finished string by then, so the caller's list need not
        // outlive the call.
        juce::AlertWindow::showMessageBoxAsync (
            juce::MessageBoxIconType::InfoIcon, L10n::text ("Shortcuts Cleared", "ショートカットを解除しました"),
            L10n::text ("These shortcuts were kept from an earlier version on keys the program now uses for something else, "
                        "so they could never work. They were cleared:\n\n",
                        "次のショートカットは以前のバージョンで設定されたものですが、そのキーは現在ほかの操作に使われているため、"
                        "動作しませんでした。解除しました:\n\n")
                + lines.joinIntoString ("\n")
                + L10n::text ("\n\nChoose other keys under Settings > Shortcuts.",
                              "\n\n「設定」の「ショートカット」で別のキーを選んでください。"),
            {}, parent);
    }
}
