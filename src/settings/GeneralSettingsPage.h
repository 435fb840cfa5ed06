#pragma once

#include "ai/account/ModelCatalogue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

class MainComponent;
class SettingsFile;

/** The settings dialog's "General" page: one tall column with the backup and autosave options,
    the account, the assistant's options and the display options, and a status line at the bottom
    that reports the last action. The stored backup values are pushed into the backup manager when
    the page is built; the autosave selector acts on the main component at once; the other blocks
    write on their Save or Apply button. Message thread only. */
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

    /** Stores the typed API key (an empty one removes it); a stored key switches the connection
        mode to the personal key. */
    void saveApiKey();
    void apiKeySaved (const juce::String& key, bool stored);
    /** Fills the key field with the stored key once it is known (unless the user typed one), or
        says that the keyring is being asked or did not answer. */
    void showStoredApiKey (const std::optional<juce::String>& key);
    /** Stores the additional instructions, or removes them when blank. */
    void saveInstructions();
    /** Stores the connection mode, maximum tokens, response language, model, reply format, apply
        mode and offline fallback in their canonical form. */
    void saveAiSettings();
    /** Refetches the model list (the "Update List" button). */
    void updateModelList();
    /** Rebuilds the model selector from the account client's model list. */
    void refreshAiModelChoices();
    /** Rebuilds the line under the model selector: the model's name, its kind and the effort. */
    void updateAiModelCostLabel();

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
    juce::ComboBox& getConnectionModeCombo() noexcept     { return connectionModeCombo; }
    juce::TextEditor& getApiKeyEditor() noexcept          { return apiKeyEditor; }
    juce::TextButton& getSaveApiKeyButton() noexcept      { return saveApiKeyButton; }
    juce::Label& getApiKeyStorageLabel() noexcept         { return apiKeyStorageLabel; }
    juce::TextEditor& getInstructionsEditor() noexcept    { return instructionsEditor; }
    juce::ComboBox& getResponseLanguageCombo() noexcept   { return responseLanguageCombo; }
    juce::ComboBox& getModelCombo() noexcept              { return modelCombo; }
    juce::TextButton& getUpdateModelsButton() noexcept    { return updateModelsButton; }
    juce::Label& getModelDetailLabel() noexcept           { return modelDetailLabel; }
    juce::TextEditor& getMaxTokensEditor() noexcept       { return maxTokensEditor; }
    juce::ComboBox& getComposeFormatCombo() noexcept      { return composeFormatCombo; }
    juce::ComboBox& getApplyModeCombo() noexcept          { return applyModeCombo; }
    juce::ToggleButton& getOfflineFallbackToggle() noexcept { return offlineFallbackToggle; }
    const juce::String& getSelectedModelId() const noexcept { return selectedModelId; }
    const juce::String& getReasoningEffort() const noexcept { return reasoningEffort; }

private:
    /** The page's primary-button colours. */
    static void stylePrimary (juce::TextButton& button);
    /** The next `width` pixels of a row, at most what is left of it. */
    static juce::Rectangle<int> takeWidth (juce::Rectangle<int>& row, int width);

    void buildBackupBlock();
    void buildDisplayBlock();
    void buildAccountBlock();
    /** Lays out the account rows of the current sign-in state (rows come from `takeRow` with a
        height and the gap after it) and hides the other variant's controls. */
    void layoutAccountRows (const std::function<juce::Rectangle<int> (int, int)>& takeRow, int contentWidth);
    void setAccountButtonsEnabled (bool enabled);
    void buildAiBlocks();
    /** Reads the stored assistant options, each alias shown as its canonical item. */
    void loadAiOptions (SettingsFile& settings);
    /** An empty model id becomes the default one; a model that fixes its effort imposes it. */
    void fixUpModelSelection();
    /** Lays out the API-key, instructions, model, generation and Advanced rows. */
    void layoutAiRows (const std::function<juce::Rectangle<int> (int, int)>& takeRow);
    void selectModelItem (int itemId);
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

    juce::Label apiKeySectionLabel, connectionModeLabel, apiKeyHintLabel, apiKeyStorageLabel;
    juce::ComboBox connectionModeCombo;
    juce::TextEditor apiKeyEditor;
    juce::TextButton saveApiKeyButton;

    juce::Label instructionsSectionLabel, instructionsHintLabel;
    juce::TextEditor instructionsEditor;
    juce::TextButton saveInstructionsButton;

    juce::Label responseLanguageLabel, modelLabel, modelDetailLabel;
    juce::ComboBox responseLanguageCombo, modelCombo;
    juce::TextButton updateModelsButton;

    std::vector<ModelInfo> shownModels;
    juce::String selectedModelId, reasoningEffort;

    juce::Label maxTokensLabel, composeFormatLabel, applyModeLabel, advancedSectionLabel;
    juce::TextEditor maxTokensEditor;
    juce::ComboBox composeFormatCombo, applyModeCombo;
    juce::ToggleButton offlineFallbackToggle;
    juce::TextButton saveAiButton;

    juce::Label displaySectionLabel, languageLabel, chatFontSizeLabel, promptFontSizeLabel;
    juce::ComboBox languageCombo;
    juce::TextEditor chatFontSizeEditor, promptFontSizeEditor;
    juce::TextButton applyDisplayButton;

    juce::Label statusLabel;

    JUCE_DECLARE_NON_COPYABLE (GeneralSettingsPage)
};
