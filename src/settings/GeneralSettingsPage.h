#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class MainComponent;

/** The settings dialog's "General" page: one tall column with the backup and autosave options
    and the display options, and a status line at the bottom that reports the last action. The
    stored backup values are pushed into the backup manager when the page is built; the autosave
    selector acts on the main component at once; the other blocks write on their Apply button.
    Message thread only. */
class GeneralSettingsPage : public juce::Component
{
public:
    static constexpr int autosaveOffId = 1000;

    explicit GeneralSettingsPage (MainComponent& owner);
    ~GeneralSettingsPage() override;

    /** Digits only, at most 8, the page's field look and no placeholder. */
    static void setupNumberEditor (juce::TextEditor& editor);

    /** Clamps the two backup numbers, shows the clamped values, hands them to the backup manager
        and stores them. */
    void applyBackupSettings();
    /** Clamps the two font sizes, stores them with the language and switches the language cache. */
    void applyDisplaySettings();

    /** Fills the account and usage lines from the signed-in account; nothing when signed out. */
    void refreshAccountUi();
    /** Checks the saved sign-in with the service (the "Check Login" button). */
    void verifyWebLogin();
    /** Hands the pasted desktop token to the account client (the "Connect with Token" button). */
    void connectWebAuthToken();

    void resized() override;

    // What tests and the view shots reach.
    juce::TextEditor& getIntervalEditor() noexcept        { return intervalEditor; }
    juce::TextEditor& getMaxSavesEditor() noexcept        { return maxSavesEditor; }
    juce::ComboBox& getAutosaveCombo() noexcept           { return autosaveCombo; }
    juce::TextButton& getApplyBackupButton() noexcept     { return applyBackupButton; }
    juce::Label& getBackupPathLabel() noexcept            { return backupPathLabel; }
    juce::ComboBox& getLanguageCombo() noexcept           { return languageCombo; }
    juce::TextEditor& getChatFontSizeEditor() noexcept    { return chatFontSizeEditor; }
    juce::TextEditor& getPromptFontSizeEditor() noexcept  { return promptFontSizeEditor; }
    juce::TextButton& getApplyDisplayButton() noexcept    { return applyDisplayButton; }
    juce::Label& getStatusLabel() noexcept                { return statusLabel; }
    juce::Label& getAccountLabel() noexcept               { return accountLabel; }
    juce::Label& getUsageLabel() noexcept                 { return usageLabel; }
    juce::TextButton& getLogInButton() noexcept           { return logInButton; }
    juce::TextButton& getCheckLoginButton() noexcept      { return checkLoginButton; }
    juce::TextEditor& getTokenEditor() noexcept           { return tokenEditor; }
    juce::TextButton& getConnectTokenButton() noexcept    { return connectTokenButton; }
    juce::TextButton& getLogOutButton() noexcept          { return logOutButton; }

private:
    void buildBackupBlock();
    void buildDisplayBlock();
    void buildAccountBlock();
    /** Lays out the account rows of the current sign-in state (rows come from `takeRow` with a
        height and the gap after it) and hides the other variant's controls. */
    void layoutAccountRows (const std::function<juce::Rectangle<int> (int, int)>& takeRow, int contentWidth);
    void setAccountButtonsEnabled (bool enabled);
    void loadStoredValues();
    void setStatus (const juce::String& text);

    MainComponent& owner;

    juce::Label titleLabel;

    juce::Label backupSectionLabel, intervalLabel, maxSavesLabel, autosaveLabel, backupPathLabel;
    juce::TextEditor intervalEditor, maxSavesEditor;
    juce::ComboBox autosaveCombo;
    juce::TextButton applyBackupButton;

    juce::Label accountSectionLabel, accountLabel, usageLabel, signInHintLabel, tokenLabel;
    juce::TextButton logInButton, checkLoginButton, connectTokenButton, logOutButton;
    juce::TextEditor tokenEditor;

    juce::Label displaySectionLabel, languageLabel, chatFontSizeLabel, promptFontSizeLabel;
    juce::ComboBox languageCombo;
    juce::TextEditor chatFontSizeEditor, promptFontSizeEditor;
    juce::TextButton applyDisplayButton;

    juce::Label statusLabel;

    JUCE_DECLARE_NON_COPYABLE (GeneralSettingsPage)
};
