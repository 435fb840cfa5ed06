// AIPanelComponent: the assistant's settings, the mode button and placeholder that follow the
// mode, the account line, and the model and reasoning-effort choices.
#include "assistant/AIPanelComponent.h"

#include "ai/AISuggestionEngine.h"
#include "ai/secrets/SecureCredentialStore.h"
#include "ai/transport/LocalAgentProcess.h"
#include "app/foundation/L10n.h"
#include "app/foundation/SettingsFile.h"
#include "app/foundation/Theme.h"
#include "assistant/AIPanelTexts.h"
#include "assistant/AssistantModelMenu.h"
#include "assistant/AssistantSettingsRules.h"
#include "main/MainComponent.h"
#include "main/TextPrompt.h"

namespace
{
    // Loads the assistant's stored choices into the panel, writes the model and effort back, and
    // keeps buttons, placeholder and account line in step with them. The selected model id and the
    // reasoning effort are the shared state: a change of model passes through setSelectedModel,
    // which checks the effort against the new model and redraws what depends on both. Saving is a
    // separate step that the menu and dialog callbacks take afterwards. Key lookups may finish
    // later, so they carry a callback that runs the account and placeholder refresh again.
    constexpr const char* kDefaultModel = "local/codex-app-server";

    using SafePanel = juce::Component::SafePointer<AIPanelComponent>;

    /** The account line of a signed-in account: its name (else its e-mail address) and the usage
        windows the service reports. */
    juce::String accountLine (const UserAccount& account)
    {
        // The e-mail address stands in only when the name is empty, so an account with neither
        // starts with an empty text.
        auto line = account.name.isNotEmpty() ? account.name : account.email;
        // A limit of 0 or less means there is no such window to show, and the part is left out.
        // With 12 remaining of a limit of 40 the line gains " | 5h 12/40". The weekly window
        // follows the same rule on its own, so either can appear without the other.
        if (account.fiveHourLimit > 0)
            line << " | 5h " << account.fiveHourRemaining << "/" << account.fiveHourLimit;
        if (account.weekLimit > 0)
            line << " | " << L10n::text ("wk ", "週 ") << account.weekRemaining << "/" << account.weekLimit;
        return line;
    }

    /** A stored font size: the second key when present, else the first (at least `floor`), kept
        within the bounds. */
    float storedFontSize (const SettingsFile& settings, const char* key, const char* legacyKey, double fallback,
                          double floor, double low, double high)
    {
        // The floor lifts only a value taken from the first key or the fallback. For the chat font
        // a first-key size of 13 becomes 16, while a second-key size of 15 stays 15. The prompt
        // font passes a floor of 0, so for it the floor changes no positive size.
        const auto size = settings.containsKey (key) ? settings.getDoubleValue (key, fallback)
                                                     : juce::jmax (settings.getDoubleValue (legacyKey, fallback), floor);
        // The bounds apply to both sources, so a chat size of 40 in the file ends as 24 and a
        // prompt size of 9 as 13.
        return (float) juce::jlimit (low, high, size);
    }
}

std::unique_ptr<SettingsFile> AIPanelComponent::createSettingsFile() const
{
    return std::make_unique<SettingsFile>();
}

// An unusable settings file leaves the panel's members as they are. The order inside matters: the
// model is set before the effort is read, because the effort is judged against the selected model.
void AIPanelComponent::loadSettings()
{
    const auto settings = createSettingsFile();
    if (! settings->isValidFile())
        return;

    // The mode is not restored: every start begins in Auto.
    modeSelector.setSelectedId (autoMode, juce::dontSendNotification);

    // The default covers a missing key, and an id that migrates to nothing leaves the current
    // model selected. setSelectedModel does not save, so loading writes nothing back to the file.
    if (const auto model = AISuggestionEngine::migrateLegacyModelId (settings->getValue ("ai.model", kDefaultModel)); model.isNotEmpty())
        setSelectedModel (model);

    // Read after the model and then checked at once by the refresh below. If this ran first, the
    // stored effort would be checked against the previously selected model: a stored "max" fits
    // Claude Code but would be cleared if the Codex model were still selected.
    reasoningEffort = settings->getValue ("ai.reasoningEffort");
    refreshEffortSelectorBtn();

    applySafetyMode = AssistantSettingsRules::normalizeApplySafetyMode (settings->getValue ("ai.applySafetyMode", "confirm_destructive"));
    // A missing or blank entry keeps the maxTokens the panel already has, instead of turning an
    // empty text into 0.
    if (const auto tokens = settings->getValue ("ai.maxTokens").trim(); tokens.isNotEmpty())
        maxTokens = tokens.getIntValue();
    customPrompt = settings->getValue ("ai.customPrompt").trim();
    responseLanguage = settings->getValue ("ai.responseLanguage", "Auto").trim();

    chatFontSize = storedFontSize (*settings, "ui.chatFontSize2", "ui.chatFontSize", 16.0, 16.0, 15.0, 24.0);
    promptFontSize = storedFontSize (*settings, "ui.promptFontSize2", "ui.promptFontSize", 14.0, 0.0, 13.0, 16.0);
    // setFont governs text added later and applyFontToAllText restyles what is already shown. Both
    // calls are needed, or old and new text would differ in size.
    chatDisplay.setFont (Theme::fontOptions (chatFontSize, 0));
    chatDisplay.applyFontToAllText (Theme::fontOptions (chatFontSize, 0));
    promptEditor.setFont (Theme::fontOptions (promptFontSize, 0));
    promptEditor.applyFontToAllText (Theme::fontOptions (promptFontSize, 0));
}

// Stores only the model and the effort. The other values that loadSettings reads are not written
// here, so changing one of those members does not reach the file through this method.
void AIPanelComponent::saveSettings()
{
    const auto settings = createSettingsFile();
    if (! settings->isValidFile())
        return;
    settings->setValue ("ai.model", selectedModelId);
    settings->setValue ("ai.reasoningEffort", reasoningEffort);
    settings->save();
}

void AIPanelComponent::updateModeUiState()
{
    const auto mode = getModeId();
    // Auto is defined as whatever is not one of the four named modes, so an unexpected id is also
    // drawn as Auto. A new mode has to be added to this test to get the highlighted button.
    const bool automatic = mode != composeMode && mode != analyzeMode && mode != arrangeMode && mode != chatMode;

    modeButton.setColour (juce::TextButton::buttonColourId, automatic ? Theme::bgPanel : juce::Colour (0xff28282c));
    modeButton.setColour (juce::TextButton::textColourOffId, automatic ? Theme::textSecondary : Theme::textBright);
    modeButton.setButtonText (AIPanelTexts::modeButtonText (mode));
    modeButton.setTooltip (AIPanelTexts::kModeTooltip.get());
    modeButton.repaint();

    sendButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2e2820));
    sendButton.setColour (juce::TextButton::textColourOffId, Theme::accentWarmBright);
    sendButton.setTooltip (AIPanelTexts::modeSendTooltip (mode));

    // The placeholder depends on the mode as well, so it is refreshed with the buttons.
    refreshPromptPlaceholder();
    repaint();
}

// Picks one of three texts in a fixed order: the mode's own text when the selected model can be
// used, else the offline text when offline generation is enabled, else a hint about what is
// missing. A local agent is judged by its presence, any other model by its credential.
void AIPanelComponent::refreshPromptPlaceholder()
{
    const auto settings = createSettingsFile();
    const bool valid = settings->isValidFile();
    const bool offline = valid && settings->getBoolValue ("ai.offlineFallbackEnabled", false);
    const auto modeText = AIPanelTexts::modePlaceholder (getModeId());
    const auto offlineText = AIPanelTexts::offlinePlaceholder (getModeId());

    juce::String placeholder;
    if (AISuggestionEngine::isLocalAgentModel (selectedModelId))
    {
        const auto missing = AssistantSettingsRules::missingLocalAgent (selectedModelId, false);
        placeholder = ! missing.isMissing() ? modeText
                    : offline ? offlineText
                              : AssistantSettingsRules::missingAgentText (missing, AssistantSettingsRules::MissingAgentText::placeholder);
    }
    else
    {
        // An invalid settings file is passed as null, so only a valid file is consulted. The
        // callback brings the panel back here when a key that was still being read becomes known.
        const auto credential = AssistantSettingsRules::resolveAiCredentialRoute (mainComponent.getAuthManager(), valid ? settings.get() : nullptr,
                                                                                  refreshWhenKeyKnown());
        // A route alone is not enough: a token of nothing but spaces counts as no credential.
        const bool usable = credential.route != AICredentialSelection::ResolvedCredential::none && credential.token.trim().isNotEmpty();
        placeholder = usable ? modeText
                    : offline ? offlineText
                              : L10n::text ("Sign in or add an API key in Settings to use AI.", "AIを使うにはログインするか、設定でAPIキーを追加してください。");
    }
    promptEditor.setPlaceholder (placeholder);
}

// The callback may run after the panel is gone, so it holds a SafePointer, which turns null on
// deletion, rather than a bare this.
std::function<void()> AIPanelComponent::refreshWhenKeyKnown()
{
    return [safeThis = juce::Component::SafePointer<AIPanelComponent> (this)]
    {
        if (safeThis == nullptr)
            return;
        safeThis->updateAuthUi();
        safeThis->refreshPromptPlaceholder();
    };
}

void AIPanelComponent::updateAuthUi()
{
    auto& auth = mainComponent.getAuthManager();
    const bool signedIn = auth.isLoggedIn();
    const auto settings = createSettingsFile();
    const bool valid = settings->isValidFile();
    // The result has three states: no value while the key is still being read, an empty text for
    // no key, and the key itself. An invalid file gives the empty text, since no read is under way
    // and the account line must not claim one.
    const auto key = valid ? AssistantSettingsRules::storedApiKeyWithoutWaiting (*settings, refreshWhenKeyKnown())
                           : std::optional<juce::String> (juce::String());
    const bool storedKey = key.has_value() && key->isNotEmpty();
    // No callback is passed here because the key lookup above already carries one.
    const auto credential = AssistantSettingsRules::resolveAiCredentialRoute (auth, valid ? settings.get() : nullptr, {});
    const bool offline = valid && settings->getBoolValue ("ai.offlineFallbackEnabled", false);

    // The first matching case wins. A personal key in use is named even for a signed-in user, as
    // requests then go directly with that key. Sign-in hides the keyring messages, and the offline
    // text appears only when there is no stored key.
    juce::String line;
    if (credential.route == AICredentialSelection::ResolvedCredential::personalApiKey)
        line = L10n::text ("Using personal API key (direct)", "個人APIキーで直接接続中");
    else if (signedIn)
        line = accountLine (auth.getAccount());
    else if (! key.has_value())
        line = L10n::text ("Reading the API key from the keyring...", "キーリングからAPIキーを読み込み中...");
    else if (SecureCredentialStore::keyringDidNotAnswer ("ai.apiKey"))
        line = L10n::text ("The keyring did not answer: API key unread", "キーリングが応答せずAPIキーを読めません");
    else if (offline && ! storedKey)
        line = L10n::text ("Using offline generation", "オフライン生成を使用中");
    else
        line = L10n::text ("Sign in or add an API key in Settings", "ログインするか、設定でAPIキーを追加してください");
    accountLabel.setText (line, juce::dontSendNotification);

    // Offline generation and local agents work without a credential, so either one is enough to
    // enable the mode and effort buttons.
    const bool usable = (credential.route != AICredentialSelection::ResolvedCredential::none && credential.token.trim().isNotEmpty())
                     || offline || AISuggestionEngine::isLocalAgentModel (selectedModelId);
    // The prompt stays editable whatever the credential state, so text can be typed before signing
    // in.
    promptEditor.setEnabled (true);
    updateSendStopButton();
    modeButton.setEnabled (usable);
    effortSelectorBtn.setEnabled (usable);
    // The model button stays usable without credentials: it is the way back to a local agent.
    modelSelectorBtn.setEnabled (true);

    refreshPromptPlaceholder();

    resized();
    repaint();
}

//==============================================================================
void AIPanelComponent::showModelSelectorPopup (juce::Component* menuParent)
{
    const bool claudeFound = AISuggestionEngine::isLocalClaudeCliAvailable (false);
    const bool cursorFound = AISuggestionEngine::isLocalCursorCliAvailable (false);
    const auto rows = AssistantModelMenu::buildRows (mainComponent.getAuthManager().getCachedModels(), selectedModelId,
                                                     claudeFound, cursorFound);
    // The menu comes with a list of ids in step with its item numbers: item 1 is ids[0], item 2 is
    // ids[1]. The callback relies on that pairing.
    auto built = AssistantModelMenu::buildMenu (rows, claudeFound, cursorFound);

    auto options = juce::PopupMenu::Options().withTargetComponent (&modelSelectorBtn);
    if (menuParent != nullptr)
        options = options.withParentComponent (menuParent);

    // The menu returns at once and answers later, so the callback keeps its own copy of the ids
    // and a safe pointer to the panel. A result of 0 means the menu was dismissed.
    built.menu.showMenuAsync (options, [safeThis = SafePanel (this), ids = built.ids] (int result)
    {
        if (safeThis == nullptr || result <= 0 || result > ids.size())
            return;

        const auto id = ids[result - 1];
        if (id == AssistantModelMenu::kClaudeCustomId)
            safeThis->promptForCliModelId (AssistantModelMenu::kClaudePrefix, "Claude Code", "claude",
                                           "claude-opus-5, claude-fable-5, opus");
        else if (id == AssistantModelMenu::kCursorCustomId)
            safeThis->promptForCliModelId (AssistantModelMenu::kCursorPrefix, "Cursor CLI", "cursor-agent",
                                           "cursor-grok-4.5-high, claude-opus-5-high, gpt-5.3-codex-high");
        else
        {
            // Select first, then save: selecting may migrate the id and clear or replace the
            // effort, and saveSettings writes both as they stand.
            safeThis->setSelectedModel (id);
            safeThis->saveSettings();
        }
    });
}

void AIPanelComponent::setSelectedModel (const juce::String& modelId)
{
    // Ids from the menu and the dialog are migrated here too, so callers may pass an old form.
    selectedModelId = AISuggestionEngine::migrateLegacyModelId (modelId);
    // After this step the selection is never empty, which the refreshes below and saveSettings
    // build on.
    if (selectedModelId.isEmpty())
        selectedModelId = kDefaultModel;
    refreshModelSelectorBtnText();
    refreshEffortSelectorBtn();
    refreshPromptPlaceholder();
}

void AIPanelComponent::refreshModelSelectorBtnText()
{
    // An empty label means the id has no local CLI name, and the text is then worked out from the
    // cached model catalogue.
    auto text = AISuggestionEngine::getLocalCliCompactLabel (selectedModelId);
    if (text.isEmpty())
    {
        auto& auth = mainComponent.getAuthManager();
        text = AssistantModelMenu::fallbackButtonText (selectedModelId, auth.getCachedModels(), auth.hasModelCache());
    }
    modelSelectorBtn.setButtonText (text);
}

void AIPanelComponent::promptForCliModelId (const juce::String& prefix, const juce::String& title,
                                            const juce::String& executable, const juce::String& examples)
{
    // The prefix decides which agent's override is read, so the field opens with the name now in
    // use for that agent.
    const auto current = prefix.startsWith (AssistantModelMenu::kClaudePrefix)
                             ? AISuggestionEngine::getLocalClaudeCliModelOverride (selectedModelId)
                             : AISuggestionEngine::getLocalCursorCliModelOverride (selectedModelId);
    showCliModelIdDialog (prefix, title, executable, examples, current, {});
}

// Asks for a model name and calls itself again after a refused one, with the typed text and a
// reason, so the user can correct it instead of starting over. Nothing changes until a name is
// accepted.
void AIPanelComponent::showCliModelIdDialog (const juce::String& prefix, const juce::String& title, const juce::String& executable,
                                             const juce::String& examples, const juce::String& name, const juce::String& problem)
{
    const auto command = "`" + executable + " --model`";
    const auto message = L10n::isJapanese() ? command + " " + juce::String::fromUTF8 ("に渡すモデルIDを入力してください。\n例: ") + examples
                                             : "Enter the exact model ID to pass to " + command + ".\nExamples: " + examples;

    auto* dialog = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, this);
    dialog->addTextEditor ("modelId", name, L10n::text ("Model ID", "モデルID"));
    if (problem.isNotEmpty())
        dialog->addTextBlock (problem);
    TextPrompt::addConfirmButtons (*dialog);

    // The dialog deletes itself after the callback has run.
    TextPrompt::show (*dialog, juce::ModalCallbackFunction::create (
        [safeThis = SafePanel (this), safeDialog = juce::Component::SafePointer<juce::AlertWindow> (dialog),
         prefix, title, executable, examples] (int result)
        {
            // Only result 1 confirms. The dialog is checked as well as the panel because its text
            // field is read next.
            if (safeThis == nullptr || safeDialog == nullptr || result != 1)
                return;

            const auto entered = safeDialog->getTextEditorContents ("modelId").trim();
            // The agent is run only with a name it accepts, so a refused name is not kept.
            if (entered.isNotEmpty() && LocalAgentProcess::acceptedModelName (entered).isEmpty())
            {
                safeThis->showCliModelIdDialog (prefix, title, executable, examples, entered,
                                                L10n::text ("A model ID may hold only letters, digits and . _ : @ / - "
                                                            "(at most 128 characters). Nothing was saved.",
                                                            "モデルIDに使えるのは英数字と . _ : @ / - だけです（128文字まで）。保存していません。"));
                return;
            }

            // An empty entry is valid and selects the bare prefix, with no model name of its own.
            // Typing "opus" selects the prefix followed by "/opus".
            safeThis->setSelectedModel (entered.isEmpty() ? prefix : prefix + "/" + entered);
            safeThis->saveSettings();
        }));
}

//==============================================================================
juce::StringArray AIPanelComponent::getReasoningEffortOptions() const
{
    // An empty list means there is no effort to choose: the popup then does not open.
    if (AISuggestionEngine::isLocalCursorCliModel (selectedModelId))
        return {};
    if (AISuggestionEngine::isLocalClaudeCliModel (selectedModelId))
        return { "low", "medium", "high", "xhigh", "max" };
    // The lists differ at the ends: Codex has "minimal" but not "max", Claude Code the reverse. An
    // effort chosen for one can therefore be invalid for the other, which refreshEffortSelectorBtn
    // settles after a switch.
    if (AISuggestionEngine::isLocalCodexAppServerModel (selectedModelId))
        return { "minimal", "low", "medium", "high", "xhigh" };

    // A catalogue model offers efforts only if it supports reasoning, is not locked and does not
    // make reasoning mandatory. An id not in the catalogue falls through to the empty list.
    for (const auto& model : mainComponent.getAuthManager().getCachedModels())
        if (model.id == selectedModelId)
            return model.supportsReasoning && ! model.reasoningEffortLocked && model.reasoningMode != "mandatory"
                       ? juce::StringArray { "low", "medium", "high" }
                       : juce::StringArray();
    return {};
}

void AIPanelComponent::showReasoningEffortPopup (juce::Component* menuParent)
{
    const auto options = getReasoningEffortOptions();
    if (options.isEmpty())
        return;

    juce::PopupMenu menu;
    // Item 1 is Auto, stored as an empty effort.
    menu.addItem (1, L10n::text ("Auto (route default)", "自動（既定）"), true, reasoningEffort.isEmpty());
    menu.addSeparator();
    // Efforts start at item 2, after Auto. With the five Codex efforts the items run from 2 to 6.
    for (int i = 0; i < options.size(); ++i)
        menu.addItem (i + 2, AssistantSettingsRules::effortDisplayName (options[i]), true, options[i] == reasoningEffort);

    auto menuOptions = juce::PopupMenu::Options().withTargetComponent (&effortSelectorBtn);
    if (menuParent != nullptr)
        menuOptions = menuOptions.withParentComponent (menuParent);

    // The options are copied into the callback so that a result is matched to the list that was
    // shown, even if the model or catalogue changes while the menu is open.
    menu.showMenuAsync (menuOptions, [safeThis = SafePanel (this), options] (int result)
    {
        if (safeThis == nullptr || result <= 0 || result > options.size() + 1)
            return;

        // Undoes the offset of the item numbers: for Codex, result 4 gives options[2], "medium".
        safeThis->reasoningEffort = result == 1 ? juce::String() : options[result - 2];
        safeThis->refreshEffortSelectorBtn();
        safeThis->refreshModelSelectorBtnText();
        safeThis->saveSettings();
    });
}

// Brings reasoningEffort in line with the selected model before showing it, so it can change the
// stored choice as well as the button.
void AIPanelComponent::refreshEffortSelectorBtn()
{
    const auto options = getReasoningEffortOptions();
    auto& auth = mainComponent.getAuthManager();

    if (auth.isReasoningEffortLockedForSelection (selectedModelId))
    {
        reasoningEffort = auth.getDefaultReasoningEffortForSelection (selectedModelId);
    }
    else
    {
        // Until the catalogue names a model, its efforts are unknown: a stored choice waits for it.
        bool known = AISuggestionEngine::isLocalAgentModel (selectedModelId), mandatory = false;
        for (const auto& model : auth.getCachedModels())
        {
            if (model.id != selectedModelId)
                continue;
            known = true;
            if (model.reasoningMode == "mandatory")
            {
                // A mandatory model overrides the user's choice with its default, or "high" if it
                // names none.
                reasoningEffort = model.defaultReasoningEffort.isNotEmpty() ? model.defaultReasoningEffort : juce::String ("high");
                mandatory = true;
            }
            break;
        }
        // Mandatory models are exempt because their option list is empty, so this test would erase
        // the effort just set. Otherwise "minimal" carried over from Codex to a catalogue model
        // offering low, medium and high is cleared, which means Auto.
        if (! mandatory && known && reasoningEffort.isNotEmpty() && ! options.contains (reasoningEffort))
            reasoningEffort.clear();
    }

    effortSelectorBtn.setButtonText (AssistantSettingsRules::effortButtonText (reasoningEffort));
    resized();
}
