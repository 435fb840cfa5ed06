#pragma once

#include "main/KeyBindings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class KeyCaptureComponent;
class MainComponent;

/** The settings dialog's "Shortcuts" page: one row per rebindable action with a button showing its
    key. A click opens a small dialog that takes the next key press; the new binding works at once
    and is stored. Escape cancels a capture. A key another action's binding holds is taken only
    when the user says to replace it (that action is left without one); a key a fixed action of
    the program holds is refused; the dialog names the action either way and takes another key.
    Message thread only. */
class ShortcutsSettingsPage : public juce::Component
{
public:
    using Member = KeyBindings::Member;

    explicit ShortcutsSettingsPage (MainComponent& owner);
    ~ShortcutsSettingsPage() override;

    /** Throws the rows away and builds them again from the working copy. */
    void rebuildRows();
    /** Opens the capture dialog for one binding (asynchronously; the page may go meanwhile). */
    void captureShortcut (Member member);
    /** Puts every binding back to its default, hands them to the main component and stores them. */
    void resetToDefaults();

    void resized() override;

    // What tests and the view shots reach.
    int getNumRows() const noexcept                      { return (int) rows.size(); }
    juce::Label& getRowLabel (int index)                 { return rows[(size_t) index]->name; }
    juce::TextButton& getRowButton (int index)           { return rows[(size_t) index]->key; }
    juce::TextButton& getResetButton() noexcept          { return resetButton; }

private:
    struct ShortcutRow
    {
        juce::Label name;
        juce::TextButton key;
        Member member = nullptr;
    };

    void applyBindings();
    /** When another action holds `wanted`, says so in the capture dialog and returns true: a
        fixed action's key is refused, another binding's may be replaced (`close` closes the
        dialog). False when the key is free. */
    bool sayWhoHoldsKey (KeyCaptureComponent& capture, Member member, const KeyBindings::Binding& wanted,
                         std::function<void()> close);

    MainComponent& owner;
    KeyBindings bindings;
    std::vector<std::unique_ptr<ShortcutRow>> rows;
    juce::Label titleLabel, hintLabel, actionHeader, keyHeader;
    juce::TextButton resetButton;

    JUCE_DECLARE_NON_COPYABLE (ShortcutsSettingsPage)
};
