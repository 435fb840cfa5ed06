/*
 * Checks how the assistant's stored settings become what the panel selects, shows and saves again.
 * The first tests call the rule and menu functions directly with plain values. The others use a
 * fixture with a settings file, a fake server and a controllable keyring. In those, a test writes
 * a setting and then builds a new panel or calls updateAuthUi, because those are the points where
 * the panel takes it up. Saved values are read back through a new SettingsFile rather than from
 * the panel. Texts depend on the interface language, so tests that compare translated ones fix it
 * with ScopedLanguage.
 */
#include "assistant/AssistantModelMenu.h"
#include "assistant/AssistantSettingsRules.h"
#include "support/ScopedLanguage.h"
#include "support/ui/UiInput.h"

#include "AssistantPanelFixture.h"

using AIPanelTestSupport::panelChild;

namespace
{
    /** Types `name` into the model-id dialog and clicks its OK button. */
    void answerModelDialog (juce::AlertWindow& alert, const juce::String& name)
    {
        // The editor is looked up by name, so the dialog must have a text field called "modelId".
        alert.getTextEditor ("modelId")->setText (name);
        AssistantPanelTestSupport::clickAlertButton (alert, "OK");
    }
}

TEST (AssistantSettingsRules, StoredValuesNormalise)
{
    // Case and surrounding blanks do not matter, and several spellings lead to "direct". The empty
    // value and "ask" give "confirm_destructive", so a setting that was never written ends there
    // too.
    const struct { const char* stored; const char* mode; } safety[] = {
        { "Danger_Full_Access", "direct" }, { " direct ", "direct" }, { "danger", "direct" }, { "danger_fullaccess", "direct" },
        { "ask", "confirm_destructive" }, { "", "confirm_destructive" }, { "confirm_destructive", "confirm_destructive" },
    };
    for (const auto& c : safety)
        EXPECT_EQ (AssistantSettingsRules::normalizeApplySafetyMode (c.stored), c.mode) << c.stored;

    // The empty value and "aimless" both give laneScore. "markdown" and "legacy_markdown_kv" share
    // one format, while the blueprint name has its own.
    const struct { const char* stored; SuggestionFormat format; } formats[] = {
        { "JSON", SuggestionFormat::json }, { "aimless", SuggestionFormat::laneScore }, { "", SuggestionFormat::laneScore },
        { " tesk_lanes ", SuggestionFormat::laneScore }, { "Compact", SuggestionFormat::compactPitch },
        { "markdown_blueprint_kv", SuggestionFormat::markdownBlueprint }, { "legacy_markdown_kv", SuggestionFormat::markdownKv },
        { "markdown", SuggestionFormat::markdownKv },
    };
    for (const auto& c : formats)
        EXPECT_EQ (AssistantSettingsRules::settingsValueToComposeFormat (c.stored), c.format) << c.stored;
}

TEST (AssistantModelMenu, RowsPutTheAgentsInSubmenusAndTheCatalogueInTheMainList)
{
    // claudeEntry carries the same id as the current model passed to buildRows below, which sets
    // up the duplicate that must collapse into one row.
    ModelInfo codex, remote, claudeEntry;
    codex.id = "local/codex-app-server";
    codex.displayName = "Codex (local)";
    remote.id = "vendor/open";
    remote.displayName = "Open Reasoner";
    claudeEntry.id = "local/claude-cli/opus";
    const std::vector<ModelInfo> catalogue { codex, remote, claudeEntry };

    // The two flags say that Claude is available and Cursor is not; the enabled checks further
    // down depend on them.
    const auto rows = AssistantModelMenu::buildRows (catalogue, "local/claude-cli/opus", true, false);
    ASSERT_FALSE (rows.empty());
    EXPECT_EQ (rows[0].id, "local/claude-cli/opus") << "a custom Claude name comes first";
    // A custom name has no display name to show, so the label is the part of the id after
    // "local/claude-cli/".
    EXPECT_EQ (rows[0].label, "opus");
    EXPECT_TRUE (rows[0].isCurrent && rows[0].isLocal && rows[0].enabled);
    EXPECT_EQ (rows[1].label, "Default");
    EXPECT_EQ (std::count_if (rows.begin(), rows.end(), [] (const auto& row) { return row.id == "local/claude-cli/opus"; }), 1)
        << "the catalogue's entry for the same id keeps the first row";

    const auto find = [&] (const juce::String& id)
    {
        return std::find_if (rows.begin(), rows.end(), [&] (const auto& row) { return row.id == id; });
    };
    ASSERT_NE (find ("local/codex-app-server"), rows.end());
    EXPECT_FALSE (find ("local/codex-app-server")->isLocal) << "the Codex agent sits in the main list";
    EXPECT_FALSE (find (AssistantModelMenu::kCursorCustomId)->enabled) << "Cursor Agent is not installed";
    EXPECT_TRUE (find (AssistantModelMenu::kClaudeCustomId)->enabled);

    // The menu does not keep the order of the rows. Rows begin with the Claude entries, but the
    // ids begin with the main list, here Codex and the vendor model, and the submenu entries
    // follow.
    const auto menu = AssistantModelMenu::buildMenu (rows, true, false);
    EXPECT_EQ (menu.ids[0], "local/codex-app-server");
    EXPECT_EQ (menu.ids[1], "vendor/open");
    EXPECT_EQ (menu.ids[2], "local/claude-cli/opus") << "then the Claude Code submenu";
    // Each row must get exactly one id: a smaller count would mean a row was lost on the way into
    // the menu.
    EXPECT_EQ (menu.ids.size(), (int) rows.size());

    // An empty catalogue: the main list is empty, the two submenus remain.
    const auto agentsOnly = AssistantModelMenu::buildMenu (AssistantModelMenu::buildRows ({}, "local/codex-app-server", false, false), false, false);
    EXPECT_TRUE (agentsOnly.ids[0].startsWith ("local/claude-cli"));
    int topLevelItems = 0, submenus = 0, enabledSubmenus = 0;
    // The iterator stays on the top level and does not enter submenus, so the two items counted
    // are the submenus themselves. Both are disabled because neither agent is available in this
    // call.
    for (juce::PopupMenu::MenuItemIterator it (agentsOnly.menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        ++topLevelItems;
        if (item.subMenu != nullptr)
        {
            ++submenus;
            enabledSubmenus += item.isEnabled ? 1 : 0;
        }
    }
    EXPECT_EQ (topLevelItems, 2);
    EXPECT_EQ (submenus, 2);
    EXPECT_EQ (enabledSubmenus, 0);
}

TEST (AssistantModelMenu, ButtonTextForOtherModels)
{
    ModelInfo deep;
    deep.id = "vendor/deep";
    deep.displayName = "Deep Thinker";
    // The last argument chooses between the catalogue's display name and the tail of the id:
    // "vendor/deep" gives "Deep Thinker" or "deep".
    EXPECT_EQ (AssistantModelMenu::fallbackButtonText ("vendor/deep", { deep }, true), "Deep Thinker");
    EXPECT_EQ (AssistantModelMenu::fallbackButtonText ("vendor/deep", { deep }, false), "deep");
    // The 25 letters are cut to 17 plus three dots, 20 characters in all.
    EXPECT_EQ (AssistantModelMenu::fallbackButtonText ("abcdefghijklmnopqrstuvwxy", {}, true), "abcdefghijklmnopq...");
    // The part before the slash is removed before the length is judged. The whole id has 22
    // characters, but the 18 that remain are shown uncut.
    EXPECT_EQ (AssistantModelMenu::fallbackButtonText ("org/abcdefghijklmnopqr", {}, true), "abcdefghijklmnopqr");
}

TEST_F (AssistantPanelTest, SettingsLoadMigratedModelsFittingEffortsAndBoundedFonts)
{
    ScopedLanguage english (false);
    start();
    // A stored effort is fitted to its model. For the Cursor entry it moves into the model id as
    // "-high" and the effort becomes empty. Codex keeps "xhigh" but not "max", which falls back to
    // empty and shows as "Auto". "vendor/deep" turns an empty effort into "medium", and
    // "vendor/locked" turns "high" into "low".
    const struct
    {
        const char* model;
        const char* effort;
        const char* expectedModel;
        const char* expectedEffort;
        const char* effortButton;   // empty: not checked (the model offers no efforts)
    } cases[] = {
        { "local/cursor-cli/grok", "high", "local/cursor-cli/cursor-grok-4.5-high", "", "" },
        { "local/codex-app-server", "max", "local/codex-app-server", "", "Auto" },
        { "local/codex-app-server", "xhigh", "local/codex-app-server", "xhigh", "XHigh" },
        { "vendor/deep", "", "vendor/deep", "medium", "" },
        { "vendor/locked", "high", "vendor/locked", "low", "" },
        { "vendor/open", "minimal", "vendor/open", "", "Auto" },
    };
    for (const auto& c : cases)
    {
        // Both settings must be in place before the panel is built, since it loads them while it
        // is constructed.
        setSetting ("ai.model", c.model);
        setSetting ("ai.reasoningEffort", c.effort);
        AIPanelComponent panel (main());
        SCOPED_TRACE (c.model);
        EXPECT_EQ (panel.getSelectedModelId(), c.expectedModel);
        EXPECT_EQ (panel.getReasoningEffort(), c.expectedEffort);
        if (juce::String (c.effortButton).isNotEmpty())
        {
            EXPECT_EQ (panelChild<juce::TextButton> (panel, "effortSelectorBtn").getButtonText(), c.effortButton);
        }
    }

    setSetting ("ai.model", "local/cursor-cli/grok");
    AIPanelComponent cursor (main());
    EXPECT_TRUE (panelChild<juce::TextButton> (cursor, "modelSelectorBtn").getButtonText().startsWith ("Cursor"));

    // The rows build on each other, because no key is cleared between them, so their order
    // matters. The chat size stays 24 in the third row since "30" is still stored, and in the last
    // two rows the keys ending in 2 win over the older ones. Under the old key 12 comes out as 16,
    // yet under the new key 15 stays 15.
    const struct { const char* key; const char* value; float chat, prompt; } fonts[] = {
        { "ui.chatFontSize", "12", 16.0f, 14.0f },
        { "ui.chatFontSize", "30", 24.0f, 14.0f },
        { "ui.promptFontSize", "10", 24.0f, 13.0f },
        { "ui.promptFontSize2", "40", 24.0f, 16.0f },
        { "ui.chatFontSize2", "15", 15.0f, 16.0f },
    };
    for (const auto& c : fonts)
    {
        setSetting (c.key, c.value);
        AIPanelComponent panel (main());
        EXPECT_FLOAT_EQ (AIPanelTestAccess::chatFontSize (panel), c.chat) << c.key << "=" << c.value;
        EXPECT_FLOAT_EQ (AIPanelTestAccess::promptFontSize (panel), c.prompt) << c.key << "=" << c.value;
    }
}

TEST_F (AssistantPanelTest, AStoredEffortOfACatalogueModelOutlastsTheStartAndShowsWhenTheCatalogueArrives)
{
    for (const bool japanese : { false, true })
    {
        ScopedLanguage language (japanese);
        SCOPED_TRACE (japanese ? "Japanese" : "English");
        // The catalogue answers late, as a real service does.
        auto catalogue = Response::json (R"json({"models":[{"id":"vendor/open","displayName":"Open Reasoner","supportsReasoning":true,"reasoningMode":"optional"}]})json");
        // The delay lets the panel come up before the models are known. That is the moment when a
        // stored effort could be discarded as not offered.
        catalogue.delayMs = 400;
        server.setResponse ("/api/ai-proxy/models", catalogue);

        juce::StringPairArray settings;
        settings.set ("ai.model", "vendor/open");
        settings.set ("ai.reasoningEffort", "high");
        // The old hub goes before the new start, so each language gets its own run with these
        // settings and the delayed catalogue.
        hub.reset();
        auto& panel = start (settings);
        // The checks below are about the state after the catalogue has arrived; without this they
        // could pass while it was still on its way.
        ASSERT_TRUE (main().getAuthManager().hasModelCache());

        EXPECT_EQ (panel.getReasoningEffort(), "high");
        auto& button = panelChild<juce::TextButton> (panel, "effortSelectorBtn");
        EXPECT_EQ (button.getButtonText(), japanese ? juce::String::fromUTF8 ("高") : juce::String ("High")) << "never drawn empty";
        EXPECT_TRUE (button.isVisible());
        // Saving writes back what the panel holds now, so an effort lost while the catalogue was
        // missing would replace the stored "high" here.
        panel.saveSettings();
        SettingsFile stored (0);
        EXPECT_EQ (stored.getValue ("ai.reasoningEffort"), "high") << "the next start finds it too";
    }
}

TEST_F (AssistantPanelTest, ModelAndEffortChoicesRoundTripThroughTheSettingsFile)
{
    auto& panel = start();
    panel.setSelectedModel ("local/claude-cli/claude-opus-5");
    panel.saveSettings();
    {
        SettingsFile settings (0);
        EXPECT_EQ (settings.getValue ("ai.model"), "local/claude-cli/claude-opus-5");
    }
    // A second panel over the same main() stands for reopening: it can know the model only from
    // what the first one saved.
    AIPanelComponent reopened (main());
    EXPECT_EQ (reopened.getSelectedModelId(), "local/claude-cli/claude-opus-5");
    EXPECT_EQ (reopened.getReasoningEffortOptions(), (juce::StringArray { "low", "medium", "high", "xhigh", "max" }));

    // Blanks are trimmed first, so three spaces count as an empty id.
    panel.setSelectedModel ("   ");
    EXPECT_EQ (panel.getSelectedModelId(), "local/codex-app-server") << "an empty id selects the Codex agent";
}

TEST_F (AssistantPanelTest, CustomAgentModelNamesAreTrimmedAndCheckedBeforeTheyAreSaved)
{
    auto& panel = start ({}, true);
    // An empty name gives the bare agent id without a trailing slash. The last entry shows that
    // digits and - @ : / _ . are all accepted within a name.
    const struct { const char* typed; const char* model; } cases[] = {
        { "", "local/claude-cli" },
        { " opus ", "local/claude-cli/opus" },
        { "claude-opus-5@2026:beta/x_y.z", "local/claude-cli/claude-opus-5@2026:beta/x_y.z" },
    };
    for (const auto& c : cases)
    {
        panel.promptForCliModelId ("local/claude-cli", "Claude Code", "claude", "claude-opus-5, claude-fable-5, opus");
        // The dialog is waited for by its title, which is the second argument of the prompt call.
        auto* alert = AssistantPanelTestSupport::waitForAlert ("Claude Code");
        ASSERT_NE (alert, nullptr);
        EXPECT_TRUE (UiInput::messageOf (*alert).contains ("`claude --model`"));
        answerModelDialog (*alert, c.typed);
        EXPECT_EQ (panel.getSelectedModelId(), c.model) << "'" << c.typed << "'";
        // The test never calls saveSettings here, so the file shows that OK itself stores the
        // choice.
        SettingsFile settings (0);
        EXPECT_EQ (settings.getValue ("ai.model"), c.model);
    }

    // A name the agent would refuse comes back in the dialog with a note; nothing is saved.
    panel.promptForCliModelId ("local/claude-cli", "Claude Code", "claude", "opus");
    auto* alert = AssistantPanelTestSupport::waitForAlert ("Claude Code");
    ASSERT_NE (alert, nullptr);
    // The field holds only the custom name, without the "local/claude-cli/" in front of it.
    EXPECT_EQ (alert->getTextEditorContents ("modelId"), "claude-opus-5@2026:beta/x_y.z") << "the current name is offered";
    // The spaces and the semicolon make this name unacceptable. The blanks are inside the text, so
    // trimming cannot rescue it as it did " opus ".
    answerModelDialog (*alert, "opus; rm -rf ~");
    auto* again = AssistantPanelTestSupport::waitForAlert ("Claude Code");
    ASSERT_NE (again, nullptr);
    // The refused text is offered again as typed, so it can be corrected instead of entered anew.
    EXPECT_EQ (again->getTextEditorContents ("modelId"), "opus; rm -rf ~");
    EXPECT_EQ (panel.getSelectedModelId(), "local/claude-cli/claude-opus-5@2026:beta/x_y.z");
    {
        SettingsFile settings (0);
        EXPECT_EQ (settings.getValue ("ai.model"), "local/claude-cli/claude-opus-5@2026:beta/x_y.z");
    }
    UiInput::closeAlerts();
    EXPECT_EQ (panel.getSelectedModelId(), "local/claude-cli/claude-opus-5@2026:beta/x_y.z") << "Cancel changes nothing";
}

TEST_F (AssistantPanelTest, AccountLineFollowsTheCredentialAndTheModelButtonStaysUsable)
{
    ScopedLanguage english (false);
    auto& panel = start();
    panel.setSelectedModel ("vendor/open");
    auto& label = panelChild<juce::Label> (panel, "accountLabel");
    auto& modelButton = panelChild<juce::TextButton> (panel, "modelSelectorBtn");
    auto& modeButton = panelChild<juce::TextButton> (panel, "modeButton");

    // The line is rebuilt by this call, so it is repeated after each settings change that the test
    // makes itself.
    panel.updateAuthUi();
    EXPECT_EQ (label.getText(), "Sign in or add an API key in Settings");
    EXPECT_FALSE (modeButton.isEnabled());
    EXPECT_TRUE (modelButton.isEnabled()) << "the way back to a local agent stays open";
    EXPECT_EQ (panelChild<juce::TextEditor> (panel, "promptEditor").getTextToShowWhenEmpty(), "Sign in or add an API key in Settings to use AI.");

    setSetting ("ai.offlineFallbackEnabled", "1");
    panel.updateAuthUi();
    EXPECT_EQ (label.getText(), "Using offline generation");
    EXPECT_TRUE (modeButton.isEnabled() && modelButton.isEnabled());

    // Offline generation is switched off again first, so the next text comes from the account
    // alone.
    setSetting ("ai.offlineFallbackEnabled", "0");
    signIn ("", "ann@example.com");
    main().getAuthManager().updateUsageWindows (5, 0, 40, 100);
    // There is no updateAuthUi here: the sign-in and the new usage must reach the label by
    // themselves through the message loop. Only the second pair of numbers appears, as 40/100; the
    // 5 and 0 leave no trace in the line.
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&label] { return label.getText() == "ann@example.com | wk 40/100"; }, 10000));
    EXPECT_EQ (label.getText(), "ann@example.com | wk 40/100");
    EXPECT_TRUE (modelButton.isEnabled());
    {
        // The label keeps its text until it is rebuilt, so the call is needed for the new
        // language. The scope ends before the English checks that follow.
        ScopedLanguage japanese (true);
        panel.updateAuthUi();
        EXPECT_EQ (label.getText(), juce::String::fromUTF8 ("ann@example.com | 週 40/100"));
    }

    storeApiKey ("sk-personal");
    // The account is still signed in at this point, so the personal key has to take precedence in
    // the line.
    setSetting ("ai.credentialMode", "byok");
    panel.updateAuthUi();
    EXPECT_EQ (label.getText(), "Using personal API key (direct)");
    EXPECT_TRUE (modeButton.isEnabled() && modelButton.isEnabled());
}

TEST_F (AssistantPanelTest, WhileTheKeyringIsAskedTheAccountRowAndSendSaySoAndNothingWaits)
{
    // A key kept in the keyring by an earlier run, and a keyring slow to answer.
    auto& panel = start ({}, true);
    panel.setSelectedModel ("vendor/open");
    ASSERT_TRUE (secrets->store ("ai.apiKey", "sk-kept"));
    // The settings hold only a marker saying that the key is in the keyring; the key itself lies
    // in `secrets`.
    setSetting ("ai.apiKey.secure", SecureCredentialStore::kKeychainMarker);
    // Must be on before updateAuthUi, which starts the read. Otherwise the answer could arrive
    // before the waiting text is seen.
    secrets->setHoldingCalls (true);
    panel.updateAuthUi();
    auto& label = panelChild<juce::Label> (panel, "accountLabel");
    EXPECT_EQ (label.getText(), "Reading the API key from the keyring...");

    // Sending now keeps the prompt and says why nothing went out.
    panelChild<juce::TextEditor> (panel, "promptEditor").setText ("a bass line", false);
    auto& send = panelChild<juce::TextButton> (panel, "sendButton");
    UiInput::click (send, send.getLocalBounds().getCentre());
    EXPECT_TRUE (panel.getTranscriptText().contains ("The API key is still being read from the keyring"));
    EXPECT_EQ (AIPanelTestAccess::promptText (panel), "a bass line");

    // Lets the held read finish. Its result reaches the label through the message loop, hence the
    // pumping with a limit of ten seconds.
    secrets->setHoldingCalls (false);
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&label] { return label.getText() == "Using personal API key (direct)"; }, 10000))
        << label.getText();

    // A keyring that does not answer at all is named.
    SecureCredentialStore::ScopedBackendOverride freshRun { secrets };
    secrets->setSilent (true);
    panel.updateAuthUi();
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&label] { return label.getText() == "The keyring did not answer: API key unread"; }, 10000))
        << label.getText();
    // Asked last, so that the answer covers both the slow and the silent keyring.
    EXPECT_FALSE (secrets->heldTheMessageThread());
}

TEST_F (AssistantPanelTest, SignedOutTheAccountRowSaysWhichCredentialTheRequestsUse)
{
    auto& panel = start();
    panel.setSelectedModel ("vendor/open");
    auto& label = panelChild<juce::Label> (panel, "accountLabel");
    auto& login = panelChild<juce::TextButton> (panel, "loginButton");

    // Each row is one way to work while signed out, run in both languages because the length of
    // the text differs too.
    const struct { bool key, offline; const char* english; const char* japanese; } cases[] = {
        { true, false, "Using personal API key (direct)", "個人APIキーで直接接続中" },
        { false, true, "Using offline generation", "オフライン生成を使用中" },
    };
    for (const auto& c : cases)
        for (const bool japanese : { false, true })
        {
            SCOPED_TRACE (juce::String (c.english) + (japanese ? " (Japanese)" : ""));
            ScopedLanguage language (japanese);
            {
                // The panel and the settings last for all four passes. Without the removal, the
                // key stored for the first row would still be there when the offline row is
                // checked. The braces end this use of the settings before storeApiKey runs.
                SettingsFile settings (0);
                SecureCredentialStore::removeSecret (settings, "ai.apiKey");
            }
            if (c.key)
                storeApiKey ("sk-personal");
            setSetting ("ai.offlineFallbackEnabled", c.offline ? "1" : "0");
            panel.updateAuthUi();

            EXPECT_EQ (label.getText(), japanese ? juce::String::fromUTF8 (c.japanese) : juce::String (c.english));
            EXPECT_TRUE (login.isVisible()) << "signed out, the way to sign in stays";
            ASSERT_TRUE (label.isVisible());
            // The line and the sign-in button share the row, so both must fit side by side inside
            // the panel.
            EXPECT_FALSE (label.getBounds().intersects (login.getBounds()));
            EXPECT_TRUE (panel.getLocalBounds().contains (label.getBounds()));
            const auto textWidth = label.getFont().getStringWidthFloat (label.getText());
            // The left border is subtracted twice, once for each side. With a border of 5, a label
            // 200 wide leaves 190 for the text.
            EXPECT_LE (textWidth, (float) label.getWidth() - 2.0f * (float) label.getBorderSize().getLeft()) << "the line is not cut";
        }
}
