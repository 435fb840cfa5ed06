/*
 * Connects the assistant's controls to the settings file, the secret store and the auth manager's
 * model list. buildAiBlocks() creates the controls, loadAiOptions() fills them, and
 * fixUpModelSelection() and refreshAiModelChoices() then settle the model. The chosen model and
 * its effort live in selectedModelId and reasoningEffort rather than in the selector, so a model
 * missing from the list can still be kept and saved. Controls are filled without notifications, so
 * loading doesn't run the change handler. Keyring access and model fetches answer later through
 * callbacks that first check whether the page still exists.
 */
#include "settings/GeneralSettingsPage.h"

#include "ai/AISuggestionEngine.h"
#include "ai/secrets/AICredentialSelection.h"
#include "ai/secrets/SecureCredentialStore.h"
#include "app/foundation/AppBrand.h"
#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "assistant/AssistantSettingsRules.h"
#include "main/MainComponent.h"
#include "settings/AudioMidiSettingsPage.h"
#include "settings/DisablingFocus.h"
#include "settings/SettingsUi.h"

// The General page's assistant options: which credential generation uses, the personal API key
// (kept by the secret store, never in the settings file), the additional instructions, the reply
// language, the model and the generation options. Every stored alias is shown as one item and
// saved back in its canonical form.

namespace
{
    // Names the key's entry in the secret store. Loading, saving and the "did not answer" query
    // must use the same name, or a saved key would not be found again.
    constexpr const char* kApiKeyKey = "ai.apiKey";
    constexpr const char* kCredentialModeKey = "ai.credentialMode";
    constexpr const char* kMaxTokensKey = "ai.maxTokens";
    constexpr const char* kResponseLanguageKey = "ai.responseLanguage";
    constexpr const char* kModelKey = "ai.model";
    constexpr const char* kReasoningEffortKey = "ai.reasoningEffort";
    constexpr const char* kComposeFormatKey = "ai.composeFormat";
    constexpr const char* kApplySafetyModeKey = "ai.applySafetyMode";
    constexpr const char* kReviewBeforeApplyKey = "ai.reviewBeforeApply";
    constexpr const char* kOfflineFallbackKey = "ai.offlineFallbackEnabled";
    constexpr const char* kCustomPromptKey = "ai.customPrompt";

    // Serves twice: as the fallback when loadAiOptions() reads the stored model, and in
    // fixUpModelSelection() for an id that is still empty.
    constexpr const char* kDefaultModelId = "local/codex-app-server";
    // Compared with the output of normalizeApplySafetyMode() on loading and written unchanged on
    // saving, so the spelling has to match the normalised form.
    constexpr const char* kDirect = "direct";
    constexpr const char* kConfirmDestructive = "confirm_destructive";

    // Selector ids and the value each one stores.
    constexpr int kModeAutoId = 1, kModePersonalId = 2, kModeAccountId = 3;
    // An entry's position plus one is its selector id, since a ComboBox reserves 0 for "nothing
    // selected". Reordering this list also means reordering the Japanese names in buildAiBlocks().
    constexpr const char* kResponseLanguages[] = { "Auto", "Japanese", "English", "Chinese", "Korean" };
    // The order is shared with composeFormatId() and the item names in buildAiBlocks().
    // "compact_pitch" at index 1, for instance, is item 2 in both.
    constexpr const char* kComposeFormats[] = { "lane_score", "compact_pitch", "markdown_blueprint", "markdown_kv" };
    // The confirming mode has id 1, the item buildAiBlocks() preselects, so a page without loaded
    // values starts with confirmation on.
    constexpr int kConfirmId = 1, kDirectId = 2;

    // Normalises first so that aliases land on the right item. A mode that is neither the personal
    // key nor the account shows as Auto.
    int credentialModeId (const juce::String& stored)
    {
        const auto mode = AICredentialSelection::normalizeMode (stored);
        if (mode == AICredentialSelection::kPersonalApiKey) return kModePersonalId;
        if (mode == AICredentialSelection::kAccount)        return kModeAccountId;
        return kModeAutoId;
    }

    // The inverse of credentialModeId(). An id of 0, from a selector with no selection, also gives
    // the automatic mode.
    juce::String credentialModeValue (int id)
    {
        if (id == kModePersonalId) return AICredentialSelection::kPersonalApiKey;
        if (id == kModeAccountId)  return AICredentialSelection::kAccount;
        return AICredentialSelection::kAuto;
    }

    // Ignores case and surrounding spaces: " korean " matches index 4 and gives id 5. An empty or
    // unknown value gives 1, the Auto item.
    int responseLanguageId (const juce::String& stored)
    {
        const auto language = stored.trim();
        for (int i = 0; i < (int) std::size (kResponseLanguages); ++i)
            if (language.equalsIgnoreCase (kResponseLanguages[i]))
                return i + 1;
        return 1;
    }

    // Because of the shared fallback to 1, a stored "json" is replaced by "lane_score" the next
    // time saveAiSettings() runs.
    int composeFormatId (const juce::String& stored)
    {
        // "json" has no item here: it shows, like anything unknown, as the lane score.
        const auto format = AssistantSettingsRules::settingsValueToComposeFormat (stored);
        if (format == SuggestionFormat::compactPitch)      return 2;
        if (format == SuggestionFormat::markdownBlueprint) return 3;
        if (format == SuggestionFormat::markdownKv)        return 4;
        return 1;
    }

    /** The stored value of a selector's item, the first item's for an id outside the list. */
    template <size_t N>
    juce::String valueOfItem (const char* const (&values)[N], int id)
    {
        // N is deduced from the array, so the bound follows its length. With the five languages,
        // id 5 reads index 4, "Korean", while ids 0 and 6 fall back to index 0, "Auto".
        return values[id >= 1 && id <= (int) N ? id - 1 : 0];
    }

    void styleAiPageSecondary (juce::TextButton& button)
    {
        button.setColour (juce::TextButton::buttonColourId, Theme::buttonSecondaryBg);
        button.setColour (juce::TextButton::textColourOffId, Theme::buttonSecondaryText);
        button.setColour (juce::TextButton::textColourOnId, Theme::buttonSecondaryText);
    }

    // Shared by the initial setup and the fetch callback, so a successful update brings back the
    // same button text.
    juce::String updateListText()
    {
        return L10n::text ("Update List", "リスト更新");
    }

    juce::String aiSaveFailedText()
    {
        return L10n::text ("The settings file could not be written; nothing was saved.",
                           "設定ファイルに書き込めませんでした。保存されていません。");
    }
}

// Creates the controls with neutral starting values and reads nothing from the settings file. The
// model selector gets a change handler because its choice goes into members at once; the other
// selectors are read when the user saves.
void GeneralSettingsPage::buildAiBlocks()
{
    apiKeySectionLabel.setText (L10n::text ("API Key (direct connection)", "APIキー（直接接続）"), juce::dontSendNotification);
    connectionModeLabel.setText (L10n::text ("AI Connection Mode", "AI接続モード"), juce::dontSendNotification);
    connectionModeCombo.addItem (L10n::text ("Auto: web account first", "自動: Webアカウント優先"), kModeAutoId);
    connectionModeCombo.addItem (L10n::text ("Personal API Key (BYOK)", "個人APIキー（BYOK）"), kModePersonalId);
    connectionModeCombo.addItem (L10n::text ("Web account only", "Webアカウントのみ"), kModeAccountId);
    connectionModeCombo.setTooltip (L10n::text ("Choose whether generation uses your Brindlestave account or your own OpenRouter API key.",
                                                "生成にBrindlestaveアカウントを使うか、自分のOpenRouter APIキーを使うかを選びます。"));
    SettingsUi::styleTextEditor (apiKeyEditor, juce::String ("sk-or-") + juce::String::fromUTF8 ("\xe2\x80\xa6")
                                                   + L10n::text (" (OpenRouter API key)", "（OpenRouter APIキー）"));
    // Masks the display; saveApiKey() still reads the real text.
    apiKeyEditor.setPasswordCharacter ((juce::juce_wchar) '*');
    saveApiKeyButton.setButtonText (L10n::text ("Save API Key", "APIキーを保存"));
    saveApiKeyButton.onClick = [this] { saveApiKey(); };
    apiKeyHintLabel.setText (L10n::text ("Save an OpenRouter API key, then choose Personal API Key to generate with the user's own key.",
                                         "OpenRouter APIキーを保存し、個人APIキーを選ぶとユーザー自身のキーで生成します。"),
                             juce::dontSendNotification);
    // Without a Secret Service the key goes to a private file: the user sees where.
    apiKeyStorageLabel.setText (L10n::withSuffix ("Keys are kept in: ", "キーの保存先: ", SecureCredentialStore::describeStorageLocation()),
                                juce::dontSendNotification);

    instructionsSectionLabel.setText (L10n::text ("Additional AI Instructions", "追加AI指示"), juce::dontSendNotification);
    instructionsHintLabel.setText (L10n::text ("Added to every AI request. Example: lean toward jazz / keep chords simple",
                                               "すべてのAIリクエストに追加されます。例: ジャズ寄りにする / 和音はシンプルに"),
                                   juce::dontSendNotification);
    instructionsEditor.setMultiLine (true, true);
    SettingsUi::styleTextEditor (instructionsEditor, L10n::text ("Additional AI instructions...", "追加AI指示..."));
    // Without this, Return would not insert a line break in the multi-line field.
    instructionsEditor.setReturnKeyStartsNewLine (true);
    saveInstructionsButton.setButtonText (L10n::text ("Save Instructions", "指示を保存"));
    saveInstructionsButton.onClick = [this] { saveInstructions(); };

    responseLanguageLabel.setText (L10n::text ("AI Response Language", "AI応答言語"), juce::dontSendNotification);
    // Must have as many entries as kResponseLanguages, in the same order. The loop runs to that
    // array's length and would read past the end of a shorter one here.
    const char* japaneseNames[] = { "自動", "日本語", "英語", "中国語", "韓国語" };
    for (int i = 0; i < (int) std::size (kResponseLanguages); ++i)
        responseLanguageCombo.addItem (L10n::text (kResponseLanguages[i], japaneseNames[i]), i + 1);

    modelLabel.setText (L10n::text ("AI Model", "AIモデル"), juce::dontSendNotification);
    // refreshAiModelChoices() selects items without notification, so refilling the list doesn't
    // pass through here and can't overwrite a stored model id.
    modelCombo.onChange = [this] { selectModelItem (modelCombo.getSelectedId()); };
    updateModelsButton.setButtonText (updateListText());
    styleAiPageSecondary (updateModelsButton);
    updateModelsButton.onClick = [this] { updateModelList(); };

    maxTokensLabel.setText (L10n::text ("Max tokens (blank = default)", "最大トークン数（空欄 = 既定）"), juce::dontSendNotification);
    SettingsUi::styleTextEditor (maxTokensEditor, L10n::text ("0 = provider default", "0 = プロバイダー既定"));
    // Allows seven digits, so 9999999 is the largest number that can be typed. A minus sign or a
    // decimal point is refused.
    maxTokensEditor.setInputRestrictions (7, "0123456789");

    composeFormatLabel.setText (L10n::text ("Composition Output Format", "作曲出力形式"), juce::dontSendNotification);
    // Shown in both languages as they are. The positions must follow kComposeFormats, because
    // saving turns the item id back into an index of that array.
    const char* formatNames[] = { "Lane Score", "Compact Pitch", "Markdown Blueprint", "Legacy Markdown KV" };
    for (int i = 0; i < (int) std::size (formatNames); ++i)
        composeFormatCombo.addItem (formatNames[i], i + 1);

    applyModeLabel.setText (L10n::text ("AI Apply Mode", "AI適用モード"), juce::dontSendNotification);
    applyModeCombo.addItem (L10n::text ("Confirm destructive actions", "破壊的操作を確認"), kConfirmId);
    applyModeCombo.addItem (L10n::text ("Direct (no confirmation)", "直接適用（確認なし）"), kDirectId);
    applyModeCombo.setTooltip (L10n::text ("Direct applies AI deletion actions without confirmation. Use confirm mode for normal work.",
                                           "直接適用ではAIによる削除操作を確認なしで実行します。通常作業では確認モードを使ってください。"));

    advancedSectionLabel.setText (L10n::text ("Advanced", "詳細設定"), juce::dontSendNotification);
    offlineFallbackToggle.setButtonText (L10n::text ("Enable offline pattern fallback when AI is unavailable",
                                                     "AI利用不可時にオフラインパターン生成を有効にする"));
    offlineFallbackToggle.setTooltip (L10n::text ("When enabled, deterministic local MIDI patterns are generated if the AI service fails or no credentials are configured.",
                                                  "有効にすると、AIサービスが失敗した場合や認証情報がない場合に、決定論的なローカルMIDIパターンを生成します。"));
    offlineFallbackToggle.setColour (juce::ToggleButton::textColourId, Theme::textPrimary);
    offlineFallbackToggle.setColour (juce::ToggleButton::tickColourId, SettingsUi::controlAccent);
    offlineFallbackToggle.setColour (juce::ToggleButton::tickDisabledColourId, Theme::textTertiary);
    saveAiButton.setButtonText (L10n::text ("Save AI Settings", "AI設定を保存"));
    saveAiButton.onClick = [this] { saveAiSettings(); };

    for (auto* label : { &apiKeySectionLabel, &instructionsSectionLabel, &advancedSectionLabel })
        SettingsUi::styleSectionLabel (*label);
    for (auto* label : { &connectionModeLabel, &responseLanguageLabel, &modelLabel, &maxTokensLabel, &composeFormatLabel, &applyModeLabel })
        SettingsUi::styleFieldLabel (*label);
    for (auto* label : { &apiKeyHintLabel, &apiKeyStorageLabel, &instructionsHintLabel, &modelDetailLabel })
        SettingsUi::styleHintLabel (*label);
    for (auto* button : { &saveApiKeyButton, &saveInstructionsButton, &saveAiButton })
        stylePrimary (*button);
    // Gives these four a valid item before stored values are loaded. The model selector is left
    // out, as it has no items until refreshAiModelChoices() runs.
    for (auto* combo : { &connectionModeCombo, &responseLanguageCombo, &composeFormatCombo, &applyModeCombo })
        combo->setSelectedId (1, juce::dontSendNotification);

    for (auto* child : std::initializer_list<juce::Component*> {
             &apiKeySectionLabel, &connectionModeLabel, &connectionModeCombo, &apiKeyEditor, &saveApiKeyButton, &apiKeyHintLabel,
             &apiKeyStorageLabel, &instructionsSectionLabel, &instructionsHintLabel, &instructionsEditor, &saveInstructionsButton,
             &responseLanguageLabel, &responseLanguageCombo, &modelLabel, &modelCombo, &updateModelsButton, &modelDetailLabel,
             &maxTokensLabel, &maxTokensEditor, &applyModeLabel, &applyModeCombo, &advancedSectionLabel, &offlineFallbackToggle,
             &saveAiButton })
        addAndMakeVisible (child);
    // The reply format is kept and saved, but not offered on the page.
    addChildComponent (composeFormatLabel);
    // Added without being made visible. The hidden selector still carries the loaded format to
    // saveAiSettings(), so it must keep its items and selection.
    addChildComponent (composeFormatCombo);
}

// Fills controls and members from the stored values, using the silent forms of setSelectedId() and
// setText(). The API key is requested first, but the remaining options don't wait for it.
void GeneralSettingsPage::loadAiOptions (SettingsFile& settings)
{
    // The keyring may keep the page waiting (a locked one asks the user first): the key is shown
    // when it answers.
    showStoredApiKey (SecureCredentialStore::secretWithoutWaiting (settings, kApiKeyKey,
        [page = juce::Component::SafePointer<GeneralSettingsPage> (this)]
        {
            // This runs later, when the caller's settings reference may no longer be valid, so the
            // file is opened again. The second query passes an empty callback and thus doesn't
            // schedule another round.
            if (page != nullptr)
                page->showStoredApiKey (SecureCredentialStore::secretWithoutWaiting (*createAppSettingsFile(), kApiKeyKey, {}));
        }));
    connectionModeCombo.setSelectedId (credentialModeId (settings.getValue (kCredentialModeKey)), juce::dontSendNotification);
    // A blank entry leaves the field empty, which stands for the default, and keeps the hint text
    // visible.
    if (const auto tokens = settings.getValue (kMaxTokensKey).trim(); tokens.isNotEmpty())
        maxTokensEditor.setText (tokens, false);
    responseLanguageCombo.setSelectedId (responseLanguageId (settings.getValue (kResponseLanguageKey, "Auto")), juce::dontSendNotification);
    // Old model ids are translated before anything compares them with the model list. The migrated
    // id reaches the file when the AI settings are next saved.
    selectedModelId = AISuggestionEngine::migrateLegacyModelId (settings.getValue (kModelKey, kDefaultModelId).trim());
    reasoningEffort = settings.getValue (kReasoningEffortKey).trim();
    composeFormatCombo.setSelectedId (composeFormatId (settings.getValue (kComposeFormatKey)), juce::dontSendNotification);
    // A stored value has to normalise to exactly "direct" to switch confirmation off. Whatever
    // else comes back selects the confirming item.
    const auto direct = AssistantSettingsRules::normalizeApplySafetyMode (settings.getValue (kApplySafetyModeKey, kConfirmDestructive)) == kDirect;
    applyModeCombo.setSelectedId (direct ? kDirectId : kConfirmId, juce::dontSendNotification);
    offlineFallbackToggle.setToggleState (settings.getBoolValue (kOfflineFallbackKey, false), juce::dontSendNotification);
    if (const auto prompt = settings.getValue (kCustomPromptKey).trim(); prompt.isNotEmpty())
        instructionsEditor.setText (prompt, false);
}

// Works on the members that loadAiOptions() set, so it must run after it. The empty id is replaced
// first because the effort lookup depends on the model. For a model with a locked effort, the
// stored effort is overwritten by the model's default.
void GeneralSettingsPage::fixUpModelSelection()
{
    if (selectedModelId.isEmpty())
        selectedModelId = kDefaultModelId;
    const auto& auth = owner.getAuthManager();
    if (auth.isReasoningEffortLockedForSelection (selectedModelId))
        reasoningEffort = auth.getDefaultReasoningEffortForSelection (selectedModelId);
}

// Handles three cases: no value while the keyring is still being asked, a value with the keyring
// marked as unanswered, and a real answer, which may be empty if no key is stored. It can run
// twice for one page, first with no value and then from the callback.
void GeneralSettingsPage::showStoredApiKey (const std::optional<juce::String>& key)
{
    // While the keyring is asked, and when it gave no answer, the empty field says so.
    const bool unanswered = key.has_value() && SecureCredentialStore::keyringDidNotAnswer (kApiKeyKey);
    apiKeyEditor.setTextToShowWhenEmpty (! key.has_value() ? L10n::text ("Reading the key from the keyring...", "キーリングからキーを読み込み中...")
                                         : unanswered      ? L10n::text ("No answer from the keyring", "キーリングから応答がありません")
                                                           : juce::String(),
                                         Theme::textDim);
    // Makes the changed hint appear at once, even when the field's own text stays the same.
    apiKeyEditor.repaint();
    // Tested before the key is used, so that a missing answer is reported and not mistaken for "no
    // key stored".
    if (unanswered)
        setStatus (L10n::text ("The keyring did not answer, so the stored API key could not be read.",
                               "キーリングが応答しないため、保存されたAPIキーを読み込めませんでした。"));
    // What the user typed meanwhile stays.
    else if (key.has_value() && apiKeyEditor.isEmpty() && key->trim().isNotEmpty())
        apiKeyEditor.setText (key->trim(), false);
}

// An empty field takes the same path and removes the key. The button stays disabled until
// apiKeySaved() enables it, so two saves can't overlap from this page.
void GeneralSettingsPage::saveApiKey()
{
    const auto key = apiKeyEditor.getText().trim();
    // The keyring is asked on a worker: a locked one may wait for the user or not answer at all.
    DisablingFocus::disable (saveApiKeyButton);
    setStatus (L10n::text ("Saving the API key...", "APIキーを保存中..."));
    // The callback keeps its own copy of the key, because the user may edit the field before the
    // reply and the result must describe what was sent.
    SecureCredentialStore::storeSecretInBackground (AppBrand::settingsFile(), kApiKeyKey, key,
        [page = juce::Component::SafePointer<GeneralSettingsPage> (this), key] (bool stored)
        {
            if (page != nullptr)
                page->apiKeySaved (key, stored);
        });
}

void GeneralSettingsPage::apiKeySaved (const juce::String& key, bool stored)
{
    // Done before the early returns below, so the button comes back after a failure too.
    saveApiKeyButton.setEnabled (true);
    auto settings = createAppSettingsFile();
    // A refused store keeps the earlier key; the connection mode then stays as it was too.
    if (! stored)
    {
        // An empty key was a request for removal, so a refusal needs a different message from a
        // failed save.
        setStatus (key.isNotEmpty() ? L10n::text ("The API key could not be saved; the connection mode was left as it was.",
                                                  "APIキーを保存できませんでした。接続モードは変更していません。")
                                    : L10n::text ("The API key could not be removed from where keys are kept.",
                                                  "保存先からAPIキーを削除できませんでした。"));
        return;
    }

    // Clearing the key leaves the connection mode alone; only a newly stored key selects the
    // personal one.
    if (key.isNotEmpty())
    {
        settings->setValue (kCredentialModeKey, AICredentialSelection::kPersonalApiKey);
        // The selector must follow the stored mode. Otherwise a later saveAiSettings() would read
        // the old item and write the earlier mode back.
        connectionModeCombo.setSelectedId (kModePersonalId, juce::dontSendNotification);
    }
    // The key itself is already with the secret store at this point; this call writes the settings
    // file with the connection mode.
    if (! settings->save())
    {
        setStatus (aiSaveFailedText());
        return;
    }
    setStatus (key.isNotEmpty() ? L10n::text ("API key saved.", "APIキーを保存しました。")
                                : L10n::text ("API key cleared.", "APIキーを削除しました。"));
}

void GeneralSettingsPage::saveInstructions()
{
    auto settings = createAppSettingsFile();
    // Text made of spaces or line breaks counts as blank after trimming, so the entry is removed
    // rather than stored empty.
    if (const auto prompt = instructionsEditor.getText().trim(); prompt.isNotEmpty())
        settings->setValue (kCustomPromptKey, prompt);
    else
        settings->removeValue (kCustomPromptKey);
    setStatus (settings->save() ? L10n::text ("Additional instructions saved.", "追加指示を保存しました。") : aiSaveFailedText());
}

// Collects the values from the controls and the two model members, then writes them with a single
// save(), whose result picks the status text. The API key and the instructions have their own
// buttons and are not touched.
void GeneralSettingsPage::saveAiSettings()
{
    auto settings = createAppSettingsFile();
    // The number is stored as text. A blank field removes the entry, while "0" is kept as a value
    // of its own and appears again on the next load.
    if (const auto tokens = maxTokensEditor.getText().trim(); tokens.isNotEmpty())
        settings->setValue (kMaxTokensKey, tokens);
    else
        settings->removeValue (kMaxTokensKey);
    settings->setValue (kResponseLanguageKey, valueOfItem (kResponseLanguages, responseLanguageCombo.getSelectedId()));
    settings->setValue (kCredentialModeKey, credentialModeValue (connectionModeCombo.getSelectedId()));
    // Tests the member and not the selector, which is empty when the list lacks the stored model.
    // Model and effort are written as a pair; with no model id, both stored entries stay as they
    // are.
    if (selectedModelId.isNotEmpty())
    {
        settings->setValue (kModelKey, selectedModelId);
        settings->setValue (kReasoningEffortKey, reasoningEffort);
    }
    settings->setValue (kComposeFormatKey, valueOfItem (kComposeFormats, composeFormatCombo.getSelectedId()));
    const auto direct = applyModeCombo.getSelectedId() == kDirectId;
    settings->setValue (kApplySafetyModeKey, direct ? kDirect : kConfirmDestructive);
    // Both entries come from the same flag and must agree: direct mode stores "direct" with false,
    // confirm mode stores "confirm_destructive" with true.
    settings->setValue (kReviewBeforeApplyKey, ! direct);
    settings->setValue (kOfflineFallbackKey, offlineFallbackToggle.getToggleState());
    setStatus (settings->save() ? L10n::text ("AI settings saved.", "AI設定を保存しました。") : aiSaveFailedText());
}

// The button shows the progress and the result of the fetch. It is disabled until the reply, which
// keeps a second fetch from being started with it.
void GeneralSettingsPage::updateModelList()
{
    DisablingFocus::disable (updateModelsButton);
    updateModelsButton.setButtonText (L10n::text ("Updating...", "更新中..."));
    owner.getAuthManager().fetchModelsAsync ([page = juce::Component::SafePointer<GeneralSettingsPage> (this)] (bool success)
    {
        if (page == nullptr)
            return;
        // A failed fetch still fills the list from the built-in catalogue.
        page->refreshAiModelChoices();
        page->updateModelsButton.setEnabled (true);
        // After a failure the button keeps saying so but is enabled again, so another click
        // retries and replaces the text.
        page->updateModelsButton.setButtonText (success ? updateListText() : L10n::text ("Update Failed", "更新失敗"));
    });
}

void GeneralSettingsPage::refreshAiModelChoices()
{
    // The copy ties item ids to positions: item i + 1 is shownModels[i]. List and selector must be
    // refilled together, or selectModelItem() would pick the wrong model.
    shownModels = owner.getAuthManager().getCachedModels();
    modelCombo.clear (juce::dontSendNotification);

    if (shownModels.empty())
    {
        // This placeholder has id 1 but stands for no model. With shownModels empty,
        // selectModelItem() would reject the id as out of range.
        modelCombo.addItem (L10n::text ("Loading models...", "モデルを読み込んでいます..."), 1);
        modelCombo.setSelectedId (1, juce::dontSendNotification);
        modelCombo.setEnabled (false);
        updateAiModelCostLabel();
        return;
    }

    modelCombo.setEnabled (true);
    // Zero means no match, which is unambiguous because item ids start at 1. If the second of
    // three models is the selected one, the loop ends with 2.
    int matchingId = 0;
    for (int i = 0; i < (int) shownModels.size(); ++i)
    {
        modelCombo.addItem (shownModels[(size_t) i].displayName, i + 1);
        if (shownModels[(size_t) i].id == selectedModelId)
            matchingId = i + 1;   // the later of two entries with the same id wins
    }
    // A stored id the list does not hold leaves the selector empty and is saved back unchanged.
    if (matchingId != 0)
        modelCombo.setSelectedId (matchingId, juce::dontSendNotification);
    else if (selectedModelId.isEmpty())
        modelCombo.setSelectedId (1, juce::dontSendNotification);
    updateAiModelCostLabel();
}

// Takes over the user's choice in the members; the file changes when the AI settings are saved.
// The range check also covers id 0, which the selector reports when nothing is selected.
void GeneralSettingsPage::selectModelItem (int itemId)
{
    if (itemId < 1 || itemId > (int) shownModels.size())
        return;
    // The range check above must come first, since id 0 would wrap to a huge index. Id 3 reads
    // index 2.
    const auto& model = shownModels[(size_t) itemId - 1];
    selectedModelId = model.id;
    const auto& auth = owner.getAuthManager();
    // A locked model replaces the effort with its default. For other models the current effort
    // carries over from the previous selection.
    if (auth.isReasoningEffortLockedForSelection (selectedModelId))
        reasoningEffort = auth.getDefaultReasoningEffortForSelection (selectedModelId);
    updateAiModelCostLabel();
}

// Describes selectedModelId, not the visible item, so it also works for a stored model the
// selector can't show. It has to be called again after the model, the effort or the list changes.
void GeneralSettingsPage::updateAiModelCostLabel()
{
    juce::String text;
    if (selectedModelId.isEmpty())
    {
        text = L10n::text ("Select a model.", "モデルを選択してください。");
    }
    else
    {
        const auto models = owner.getAuthManager().getCachedModels();
        const auto found = std::find_if (models.begin(), models.end(), [this] (const ModelInfo& m) { return m.id == selectedModelId; });
        if (found == models.end())
        {
            text = L10n::text ("Model details appear after the model list loads.", "モデル一覧の読み込み後に詳細を表示します。");
        }
        else
        {
            text = L10n::text ("Selected: ", "選択中: ") + found->displayName;
            // The parts are appended in a fixed order. A local model with effort "high" reads
            // "Selected: ", its name, the note about the Codex session, and then " | effort:
            // high".
            if (found->tier == "local")
                text << L10n::text (" | Uses your signed-in Codex app/CLI session.", " | サインイン済みのCodexアプリ/CLIセッションを使います。");
            if (reasoningEffort.isNotEmpty())
                text << L10n::text (" | effort: ", " | 推論: ") << reasoningEffort;
        }
    }
    modelDetailLabel.setText (text, juce::dontSendNotification);
}

// Rows are taken from top to bottom, so the order of the calls is the order on the page. With
// their gaps they add up to 1034 pixels, and a new row raises that by its height plus its gap.
void GeneralSettingsPage::layoutAiRows (const std::function<juce::Rectangle<int> (int, int)>& takeRow)
{
    // A width of 0 means the full row; a positive width is a maximum, since takeWidth() gives no
    // more than the row has.
    auto single = [&takeRow] (juce::Component& control, int width, int height, int gap)
    {
        auto row = takeRow (height, gap);
        control.setBounds (width > 0 ? takeWidth (row, width) : row);
    };

    single (apiKeySectionLabel, 0, 26, 6);
    single (connectionModeLabel, 0, 24, 6);
    single (connectionModeCombo, 280, 48, 10);
    single (apiKeyEditor, 0, 48, 6);
    single (saveApiKeyButton, 190, 48, 4);
    single (apiKeyHintLabel, 0, 26, 2);
    single (apiKeyStorageLabel, 0, 24, 12);

    single (instructionsSectionLabel, 0, 26, 4);
    single (instructionsHintLabel, 0, 24, 6);
    single (instructionsEditor, 0, 96, 6);
    single (saveInstructionsButton, 220, 48, 10);

    single (responseLanguageLabel, 0, 24, 6);
    single (responseLanguageCombo, 260, 48, 10);
    single (modelLabel, 0, 24, 6);
    {
        // The selector, the gap and the button need 360 + 8 + 110 = 478 pixels. In a row of 400
        // the selector keeps its 360 and the button shrinks to the remaining 32.
        auto row = takeRow (48, 4);
        modelCombo.setBounds (takeWidth (row, 360));
        takeWidth (row, 8);
        updateModelsButton.setBounds (takeWidth (row, 110));
    }
    single (modelDetailLabel, 0, 24, 10);

    // The reply format gets no row between the token field and the apply mode, as its label and
    // selector are hidden. Offering it on the page would take rows here as well as making both
    // visible.
    single (maxTokensLabel, 0, 24, 6);
    single (maxTokensEditor, 240, 48, 20);
    single (applyModeLabel, 0, 24, 6);
    single (applyModeCombo, 320, 48, 10);
    single (advancedSectionLabel, 0, 26, 6);
    single (offlineFallbackToggle, 0, 32, 10);
    single (saveAiButton, 200, 48, 12);
}
