/*
 * Checks the AI options of the General settings page: what it shows for stored values, what it
 * writes back, and how it copes with a slow, silent or refusing key store. A test goes through
 * open, which builds a main component on given settings, or reopen, which only builds the page
 * again and so shows what was really kept. Results are read outside the page, from a new
 * SettingsFile and from the in-memory secret backend that replaces the system keyring. Key and
 * model calls answer later, so tests run the message loop until the page shows the result.
 */
#include "ai/secrets/InMemorySecretBackend.h"
#include "ai/secrets/SecureCredentialStore.h"
#include "app/foundation/AppBrand.h"
#include "app/foundation/SettingsFile.h"
#include "settings/GeneralSettingsPage.h"
#include "settings/SettingsDialogTestSupport.h"
#include "support/ScopedLanguage.h"

using SettingsDialogTestSupport::clickOnPage;
using SettingsDialogTestSupport::SettingsDialogTest;
using SettingsDialogTestSupport::openSettings;
using UiTestSupport::HeadlessMain;

namespace
{
    constexpr int kAiGeneralTab = 2;

    /** The page's combo box that shows the setting `key`. */
    juce::ComboBox& comboFor (GeneralSettingsPage& page, const juce::String& key)
    {
        if (key == "ai.applySafetyMode")
            return page.getApplyModeCombo();
        if (key == "ai.composeFormat")
            return page.getComposeFormatCombo();
        if (key == "ai.credentialMode")
            return page.getConnectionModeCombo();
        // Only debug builds stop at an unknown key; in others it would get the response language
        // box, so a new key needs its own branch above.
        jassert (key == "ai.responseLanguage");
        return page.getResponseLanguageCombo();
    }

    /** The General page of a headless main component whose keys live in memory; `stored` keys are
        in the settings file before it is built. */
    struct AiOptions : SettingsDialogTest
    {
        // Starts over with a new main component. The dialog closes before the component it belongs
        // to is destroyed, and the stored values go into the setup because they have to be in
        // place when the component is built.
        void open (const juce::StringPairArray& stored = {})
        {
            SettingsDialogTestSupport::closeSettings();
            hub.reset();
            HeadlessMain::Setup setup;
            setup.settings.addArray (stored);
            hub = std::make_unique<HeadlessMain> (setup);
            reopen();
        }

        // Builds a new page on the same main component, so cached models stay while the page reads
        // settings and key again. Pointers to controls of the earlier page are invalid afterwards.
        // If the page is missing, the ASSERT ends only this helper, and `page` is null in the
        // test.
        void reopen()
        {
            SettingsDialogTestSupport::closeSettings();
            settings = openSettings (hub->main(), kAiGeneralTab);
            page = settings != nullptr ? settings->getPage<GeneralSettingsPage> (kAiGeneralTab) : nullptr;
            ASSERT_NE (page, nullptr);
        }

        /** Types `key` into the key field, clicks Save API Key and waits until the keyring answered
            (the button is usable again). */
        void saveKey (const juce::String& key)
        {
            // The wait works because the click turns the button off at once; if it stayed on, the
            // wait would end before the keyring had answered. Status and mode can be checked as
            // soon as this returns.
            page->getApiKeyEditor().setText (key, false);
            clickOnPage (*settings, page->getSaveApiKeyButton());
            EXPECT_TRUE (TestSupport::pumpMessagesUntil ([this] { return page->getSaveApiKeyButton().isEnabled(); }, 10000));
        }

        /** Makes the model list the one in the data folder's "models.json" (the service does not
            answer here, so the list falls back to that file). */
        void useModels (const juce::String& json, const juce::String& expectedId)
        {
            // `expectedId` has to be an id that only the new list contains: if the cached list
            // already has it, no fetch is made and the file goes unread.
            auto file = AppBrand::appDataRoot().getChildFile ("models.json");
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (file.replaceWithText (json));
            auto& auth = hub->main().getAuthManager();
            // Looks at the cached list each time it is called, so it can serve both as the loop's
            // condition and as the final check.
            const auto hasIt = [&auth, expectedId]
            {
                for (const auto& model : auth.getCachedModels())
                    if (model.id == expectedId)
                        return true;
                return false;
            };
            // A fetch already running may have read the file before it was written: fetch again.
            for (int attempt = 0; attempt < 3 && ! hasIt(); ++attempt)
            {
                bool done = false;
                auth.fetchModelsAsync ([&done] (bool) { done = true; });
                ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&done] { return done; }, 15000));
            }
            ASSERT_TRUE (hasIt());
        }

        ScopedLanguage english { false };
        // Shared with the override below, so the tests can inspect and steer the same backend the
        // page uses. The override is declared before the hub: it is in force when the main
        // component is built and ends only after that is destroyed.
        std::shared_ptr<InMemorySecretBackend> secrets = std::make_shared<InMemorySecretBackend>();
        SecureCredentialStore::ScopedBackendOverride memoryKeys { secrets };
        std::unique_ptr<HeadlessMain> hub;
        SettingsComponent* settings = nullptr;
        GeneralSettingsPage* page = nullptr;
    };

    TEST_F (AiOptions, StoredAliasesShowAsOneItemAndAreSavedBackCanonical)
    {
        // Stored text is matched without regard to case or surrounding spaces, and an unknown or
        // absent value falls back to the first item. " Compact " selects item 2 and is saved as
        // "compact_pitch"; "Klingon" selects item 1 and is saved as "Auto".
        const struct { const char* key; const char* stored; int shownId; const char* saved; } cases[] = {
            { "ai.applySafetyMode", "Danger_Full_Access ", 2, "direct" },
            { "ai.applySafetyMode", "careful", 1, "confirm_destructive" },
            { "ai.composeFormat", "blueprint", 3, "markdown_blueprint" },
            { "ai.composeFormat", " Compact ", 2, "compact_pitch" },
            { "ai.composeFormat", "legacy_markdown_kv", 4, "markdown_kv" },
            { "ai.composeFormat", nullptr, 1, "lane_score" },
            { "ai.credentialMode", "BYOK", 2, "personal_api_key" },
            { "ai.credentialMode", "login", 3, "account" },
            { "ai.credentialMode", "whatever", 1, "auto" },
            { "ai.responseLanguage", "korean", 5, "Korean" },
            { "ai.responseLanguage", " JAPANESE", 2, "Japanese" },
            { "ai.responseLanguage", "Klingon", 1, "Auto" },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.key) + " = " + (c.stored != nullptr ? c.stored : "(absent)"));
            juce::StringPairArray stored;
            // A null entry leaves the key out of the file altogether, which is not the same as
            // storing an empty text.
            if (c.stored != nullptr)
                stored.set (c.key, c.stored);
            open (stored);
            // open's own ASSERT cannot end this test, so the page is checked again before it is
            // used.
            ASSERT_NE (page, nullptr);
            EXPECT_EQ (comboFor (*page, c.key).getSelectedId(), c.shownId);

            page->saveAiSettings();
            EXPECT_EQ (page->getStatusLabel().getText(), "AI settings saved.");
            SettingsFile file (0);
            EXPECT_EQ (file.getValue (c.key), c.saved);
            // The review flag is written along with the mode and has to agree with it: true for
            // "confirm_destructive", false for "direct". Cases about other keys are held to the
            // same rule.
            EXPECT_EQ (file.getBoolValue ("ai.reviewBeforeApply", false), file.getValue ("ai.applySafetyMode") == "confirm_destructive");
        }
    }

    TEST_F (AiOptions, TokensInstructionsAndFallbackRoundTripAndBlanksRemoveTheirKeys)
    {
        juce::StringPairArray stored;
        // Spaces and line breaks at the ends are trimmed on loading, and "1" counts as on.
        stored.set ("ai.maxTokens", " 2048 ");
        stored.set ("ai.customPrompt", "  keep chords simple \n");
        stored.set ("ai.offlineFallbackEnabled", "1");
        open (stored);
        EXPECT_EQ (page->getMaxTokensEditor().getText(), "2048");
        EXPECT_EQ (page->getInstructionsEditor().getText(), "keep chords simple");
        EXPECT_TRUE (page->getOfflineFallbackToggle().getToggleState());
        // The box is hidden, yet its value is still loaded and saved, as the alias cases show.
        EXPECT_FALSE (page->getComposeFormatCombo().isVisible());

        page->getInstructionsEditor().setText ("  lean toward jazz\nslow tempo  ", false);
        page->saveInstructions();
        EXPECT_EQ (page->getStatusLabel().getText(), "Additional instructions saved.");
        // Saving trims the ends only; the line break between the two lines is part of the text and
        // stays.
        EXPECT_EQ (SettingsFile (0).getValue ("ai.customPrompt"), "lean toward jazz\nslow tempo");

        // Blank text removes its key instead of storing an empty value.
        page->getMaxTokensEditor().setText ("   ", false);
        page->getOfflineFallbackToggle().setToggleState (false, juce::dontSendNotification);
        page->saveAiSettings();
        page->getInstructionsEditor().clear();
        page->saveInstructions();
        SettingsFile file (0);
        EXPECT_FALSE (file.containsKey ("ai.maxTokens"));
        EXPECT_FALSE (file.containsKey ("ai.customPrompt"));
        // The default is true here, so a missing key would fail: switching the fallback off has to
        // be stored as an explicit false.
        EXPECT_FALSE (file.getBoolValue ("ai.offlineFallbackEnabled", true));
    }

    TEST_F (AiOptions, SavingAKeyStoresItOutsideTheFileAndSwitchesToThePersonalKey)
    {
        open();
        EXPECT_EQ (page->getApiKeyStorageLabel().getText(), "Keys are kept in: Memory of this session only");
        saveKey ("  sk-or-v1-abc  ");

        EXPECT_EQ (page->getStatusLabel().getText(), "API key saved.");
        // The key is trimmed before it is stored. Saving one also selects the personal key, item
        // 2, and writes that mode to the file, while the key itself must not appear there.
        EXPECT_EQ (secrets->contents()["ai.apiKey"], "sk-or-v1-abc");
        EXPECT_EQ (page->getConnectionModeCombo().getSelectedId(), 2);
        SettingsFile file (0);
        EXPECT_EQ (file.getValue ("ai.credentialMode"), "personal_api_key");
        EXPECT_FALSE (file.containsKey ("ai.apiKey"));

        // A new page has an empty field at first, so the text can only come from the secret store.
        reopen();
        EXPECT_EQ (page->getApiKeyEditor().getText(), "sk-or-v1-abc");
    }

    TEST_F (AiOptions, ASlowOrSilentKeyringNeverHoldsThePage)
    {
        // A key kept in the keyring by an earlier run; the keyring is slow to answer.
        ASSERT_TRUE (secrets->store ("ai.apiKey", "sk-or-kept"));
        juce::StringPairArray stored;
        stored.set ("ai.apiKey.secure", SecureCredentialStore::kKeychainMarker);
        secrets->setHoldingCalls (true);
        open (stored);
        EXPECT_TRUE (page->getApiKeyEditor().isEmpty());
        EXPECT_EQ (page->getApiKeyEditor().getTextToShowWhenEmpty(), "Reading the key from the keyring...");
        secrets->setHoldingCalls (false);
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([this] { return page->getApiKeyEditor().getText() == "sk-or-kept"; }, 10000));

        // Saving while the keyring holds: the page answers at once, and reports when the keyring did.
        secrets->setHoldingCalls (true);
        page->getApiKeyEditor().setText ("sk-or-new", false);
        clickOnPage (*settings, page->getSaveApiKeyButton());
        // Checked without running the message loop for the result: the page has to react while the
        // store call is still held. Releasing it lets the final status arrive.
        EXPECT_EQ (page->getStatusLabel().getText(), "Saving the API key...");
        EXPECT_FALSE (page->getSaveApiKeyButton().isEnabled());
        secrets->setHoldingCalls (false);
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([this] { return page->getStatusLabel().getText() == "API key saved."; }, 10000));
        EXPECT_EQ (secrets->contents()["ai.apiKey"], "sk-or-new");

        // A keyring that never answers (locked, nobody unlocks it) is named as the reason.
        SecureCredentialStore::ScopedBackendOverride freshRun { secrets };
        secrets->setSilent (true);
        reopen();
        // The field stays empty and its placeholder changes from the waiting text to the reason,
        // so a missing answer is not mistaken for a missing key.
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([this]
        {
            return page->getApiKeyEditor().getTextToShowWhenEmpty() == "No answer from the keyring";
        }, 10000)) << page->getApiKeyEditor().getTextToShowWhenEmpty();
        EXPECT_TRUE (page->getApiKeyEditor().isEmpty());
        // Asks the backend about the whole test: none of the reads and saves above may have made
        // the message thread wait.
        EXPECT_FALSE (secrets->heldTheMessageThread());
    }

    TEST_F (AiOptions, AnEmptyKeyClearsTheSecretAndLeavesTheModeAlone)
    {
        juce::StringPairArray stored;
        stored.set ("ai.credentialMode", "account");
        stored.set ("ai.apiKey", "sk-or-plain");   // an older version's plain key, moved on loading
        open (stored);
        // The plain key first has to reach the secret store, then disappear from the file. Both
        // are awaited before the key is cleared, since a move still under way could put the old
        // key back. Each look at the file uses a new SettingsFile, so it sees the current content.
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([this] { return secrets->contents()["ai.apiKey"] == "sk-or-plain"; }, 10000));
        EXPECT_TRUE (TestSupport::waitUntil ([] { return ! SettingsFile (0).containsKey ("ai.apiKey"); }, 10000));

        saveKey ("  ");
        EXPECT_EQ (page->getStatusLabel().getText(), "API key cleared.");
        // count tells a removed secret from one that is stored as an empty text.
        EXPECT_EQ (secrets->contents().count ("ai.apiKey"), 0u);
        // Item 3 is the account mode that was stored. Only saving a real key switches to item 2;
        // clearing one does not.
        EXPECT_EQ (page->getConnectionModeCombo().getSelectedId(), 3);
        EXPECT_EQ (SettingsFile (0).getValue ("ai.credentialMode"), "account");
    }

    TEST_F (AiOptions, ARefusedStoreIsReportedAndKeepsTheModeAndTheEarlierKey)
    {
        open();
        // The earlier key goes in before stores are refused, or there would be nothing to
        // preserve.
        ASSERT_TRUE (secrets->store ("ai.apiKey", "sk-or-old"));
        secrets->setRefusingStores (true);

        const struct { bool japanese; const char* status; } cases[] = {
            { false, "The API key could not be saved; the connection mode was left as it was." },
            { true, "APIキーを保存できませんでした。接続モードは変更していません。" },
        };
        for (const auto& c : cases)
        {
            // Replaces the fixture's English for one round. The page was built in English, so the
            // Japanese case shows that the status is translated when it is reported.
            ScopedLanguage language (c.japanese);
            saveKey ("sk-or-new");
            EXPECT_EQ (page->getStatusLabel().getText(), juce::String::fromUTF8 (c.status));
            EXPECT_EQ (page->getConnectionModeCombo().getSelectedId(), 1);
            EXPECT_EQ (secrets->contents()["ai.apiKey"], "sk-or-old");
            // The mode is written only after the key was stored, so a refusal leaves no mode in
            // the file and the box on item 1.
            EXPECT_FALSE (SettingsFile (0).containsKey ("ai.credentialMode"));
        }
    }

    TEST_F (AiOptions, EverySaveReportsASettingsFileThatCannotBeWritten)
    {
        open();
        const auto settingsFile = AppBrand::settingsFile();
        // A folder in the file's place makes writing fail whatever rights the user running the
        // test has. It is put there after open, so the page itself loads normally.
        ASSERT_TRUE (settingsFile.deleteFile());
        ASSERT_TRUE (settingsFile.createDirectory());

        const juce::String failed = "The settings file could not be written; nothing was saved.";
        page->saveAiSettings();
        EXPECT_EQ (page->getStatusLabel().getText(), failed);
        page->getInstructionsEditor().setText ("more swing", false);
        page->saveInstructions();
        EXPECT_EQ (page->getStatusLabel().getText(), failed);
        // The backend accepts the key this time, but the mode cannot be written. That counts as a
        // failed save too: same message, and the box stays on item 1.
        saveKey ("sk-or-x");
        EXPECT_EQ (page->getStatusLabel().getText(), "The API key could not be saved; the connection mode was left as it was.");
        EXPECT_EQ (page->getConnectionModeCombo().getSelectedId(), 1);
    }

    TEST_F (AiOptions, TheModelSelectorFollowsTheListDuplicatesAndLockedEfforts)
    {
        // Item ids follow the order of this list from 1: One = 1, Dup first = 2, Dup second = 3,
        // Fixed = 4, Codex = 5.
        const juce::String models = R"([
            {"id":"open/one","displayName":"One","tier":"pro"},
            {"id":"dup/model","displayName":"Dup first","tier":"pro"},
            {"id":"dup/model","displayName":"Dup second","tier":"pro"},
            {"id":"fixed/model","displayName":"Fixed","tier":"pro","defaultReasoningEffort":"high","reasoningEffortLocked":true},
            {"id":"local/codex-app-server","displayName":"Codex","tier":"local"}])";

        // A stored id the list lacks: no item selected, and saved back unchanged.
        open();
        useModels (models, "dup/model");
        {
            // The braces end this SettingsFile before reopen builds the page that reads the two
            // values.
            SettingsFile file (0);
            file.setValue ("ai.model", "gone/model");
            file.setValue ("ai.reasoningEffort", "low");
        }
        reopen();
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([this] { return page->getModelCombo().getNumItems() == 5; }, 15000));
        EXPECT_TRUE (page->getModelCombo().isEnabled());
        // A combo box reports 0 when nothing is selected. Saving in that state must not replace
        // the stored id with an empty one, as the list may just lack the model for now.
        EXPECT_EQ (page->getModelCombo().getSelectedId(), 0);
        EXPECT_EQ (page->getModelDetailLabel().getText(), "Model details appear after the model list loads.");
        page->saveAiSettings();
        EXPECT_EQ (SettingsFile (0).getValue ("ai.model"), "gone/model");
        EXPECT_EQ (SettingsFile (0).getValue ("ai.reasoningEffort"), "low");

        // Two entries with one id: the later one is shown.
        page->getModelCombo().setSelectedId (2, juce::sendNotificationSync);
        EXPECT_EQ (page->getSelectedModelId(), "dup/model");
        // The refresh finds the selection again by model id, not by item: item 2 was chosen, but
        // item 3 has the same id and is the one shown.
        page->refreshAiModelChoices();
        EXPECT_EQ (page->getModelCombo().getSelectedId(), 3);
        EXPECT_EQ (page->getModelCombo().getText(), "Dup second");
        EXPECT_EQ (page->getModelDetailLabel().getText(), "Selected: Dup first | effort: low");

        // A model that fixes its effort imposes it; an unlocked one keeps it.
        page->getModelCombo().setSelectedId (4, juce::sendNotificationSync);
        EXPECT_EQ (page->getReasoningEffort(), "high");
        page->getModelCombo().setSelectedId (5, juce::sendNotificationSync);
        EXPECT_EQ (page->getReasoningEffort(), "high");
        EXPECT_EQ (page->getModelDetailLabel().getText(), "Selected: Codex | Uses your signed-in Codex app/CLI session. | effort: high");
        page->saveAiSettings();
        EXPECT_EQ (SettingsFile (0).getValue ("ai.model"), "local/codex-app-server");

        // A stored locked model with another effort opens with its own effort.
        {
            SettingsFile file (0);
            file.setValue ("ai.model", "fixed/model");
            file.setValue ("ai.reasoningEffort", "low");
        }
        reopen();
        // The file says "low", but the model's lock wins on loading as well, not only when the
        // user picks it.
        EXPECT_EQ (page->getReasoningEffort(), "high");
        EXPECT_EQ (page->getModelCombo().getText(), "Fixed");
    }

    TEST_F (AiOptions, UpdateListShowsTheFailureAndStillFillsTheList)
    {
        open();
        clickOnPage (*settings, page->getUpdateModelsButton());
        // Checked straight after the click: the button shows the running update and takes no
        // second click until it ends.
        EXPECT_EQ (page->getUpdateModelsButton().getButtonText(), "Updating...");
        EXPECT_FALSE (page->getUpdateModelsButton().isEnabled());
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([this] { return page->getUpdateModelsButton().isEnabled(); }, 15000));
        // The service does not answer here: the built-in list fills the selector.
        EXPECT_EQ (page->getUpdateModelsButton().getButtonText(), "Update Failed");
        EXPECT_TRUE (page->getModelCombo().isEnabled());
        // A failed update is told on the button alone; the selector stays usable, and with no
        // model stored the local one is selected.
        EXPECT_GT (page->getModelCombo().getNumItems(), 1);
        EXPECT_EQ (page->getSelectedModelId(), "local/codex-app-server");
    }
}
