#pragma once

#include "main/KeyBindings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class MainComponent;

/** The settings dialog's "Shortcuts" page: one row per rebindable action with a button showing its
    key. A click opens a small dialog that takes the next key press; the new binding works at once
    and is stored. Escape cancels a capture; a key already used elsewhere is accepted. Message
    thread only. */
class ShortcutsSettingsPage : public juce::Component
{
public:
    using Member = KeyBindings::Binding KeyBindings::*;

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

    MainComponent& owner;
    KeyBindings bindings;
    std::vector<std::unique_ptr<ShortcutRow>> rows;
    juce::Label titleLabel, hintLabel, actionHeader, keyHeader;
    juce::TextButton resetButton;

    JUCE_DECLARE_NON_COPYABLE (ShortcutsSettingsPage)
};
