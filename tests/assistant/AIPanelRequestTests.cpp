#include "assistant/AIPanelTexts.h"
#include "assistant/AssistantRequestTexts.h"
#include "audio/PluginTestSupport.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/UiInput.h"

#include "AssistantPanelFixture.h"

#include <cmath>

using AIPanelTestSupport::panelChild;

namespace
{
    juce::TextEditor& promptEditorOf (AIPanelComponent& panel) { return panelChild<juce::TextEditor> (panel, "promptEditor"); }

    size_t sessionTurns (const AIPanelComponent& panel)
    {
        const auto& store = panel.getSessionStore();
        const auto* session = store.findSession (store.activeSessionId);
        return session != nullptr ? session->turns.size() : 0;
    }

    juce::String requestSystemLine (const juce::String& text) { return juce::String::fromUTF8 ("\xc2\xb7\xc2\xa0") + text; }
    juce::String requestErrorLine (const juce::String& text) { return juce::String::fromUTF8 ("\xe2\x9c\x95\xc2\xa0") + text; }
}

TEST_F (AssistantPanelTest, RefusalsKeepThePromptTheSessionAndThePendingFiles)
{
    ScopedLanguage english (false);
    auto& panel = start();
    const auto attachment = hub->root.getChildFile ("notes.txt");
    attachment.replaceWithText ("riff ideas");
    AIPanelTestAccess::pendingAttachments (panel).push_back (attachment);
    panel.addChatMessage ("user", "an earlier question");
    const auto turnsBefore = sessionTurns (panel);

    const auto expectRefused = [&] (const juce::String& lastMessage, const char* label)
    {
        SCOPED_TRACE (label);
        EXPECT_TRUE (panel.getTranscriptText().endsWith (lastMessage)) << panel.getTranscriptText();
        EXPECT_EQ (promptEditorOf (panel).getText(), "write a waltz");
        EXPECT_EQ (sessionTurns (panel), turnsBefore);
        EXPECT_EQ (AIPanelTestAccess::pendingAttachments (panel).size(), 1u);
        EXPECT_TRUE (jobs.empty());
        EXPECT_FALSE (panel.isRequestBusy());
    };

    promptEditorOf (panel).setText ("write a waltz");
    panel.selectAssistantTab (AIPanelComponent::AssistantTab::History);
    AIPanelTestAccess::setRequestBusy (panel, true);
    panel.sendPromptText ("write a waltz", false);
    AIPanelTestAccess::setRequestBusy (panel, false);
    expectRefused (requestSystemLine ("AI generation is already running."), "busy");
    EXPECT_EQ (panel.getCurrentTab(), AIPanelComponent::AssistantTab::Chat);

    const auto transcript = panel.getTranscriptText();
    promptEditorOf (panel).setText ("   ");
    panel.sendPrompt();
    EXPECT_EQ (panel.getTranscriptText(), transcript) << "an empty prompt says nothing";
    promptEditorOf (panel).setText ("write a waltz");

    // A remote model without a credential; an explicit account mode does not fall back to the key.
    panel.setSelectedModel ("vendor/open");
    panel.sendPrompt();
    expectRefused (requestSystemLine ("AI is not ready: sign in or add an API key in Settings. Your prompt was kept."), "no credential");
    storeApiKey ("sk-personal");
    setSetting ("ai.credentialMode", "account");
    panel.sendPrompt();
    expectRefused (requestSystemLine ("AI is not ready: sign in or add an API key in Settings. Your prompt was kept."), "account mode");

    panel.setSelectedModel ("local/cursor-cli");
    panel.sendPrompt();
    expectRefused (requestErrorLine ("Cursor Agent CLI (cursor-agent) is not installed, so the prompt was not sent. Install it, choose another "
                              "model with the model button, or turn on offline generation in Settings."),
                   "Cursor Agent missing");

    panel.setSelectedModel ("local/claude-cli");
    panel.sendPrompt();
    expectRefused (requestErrorLine ("Claude Code CLI (claude) is not installed, so the prompt was not sent. Install it, choose another "
                              "model with the model button, or turn on offline generation in Settings."),
                   "Claude Code missing");

    // Installed after the cached answer said no: the fresh search finds it and the request starts.
    ASSERT_FALSE (AISuggestionEngine::isLocalClaudeCliAvailable (false));
    bin->add ("claude", "exit 0");
    panel.sendPrompt();
    ASSERT_EQ (jobs.size(), 1u);
    EXPECT_TRUE (panel.isRequestBusy());
    EXPECT_EQ (promptEditorOf (panel).getText(), "");
}

TEST_F (AssistantPanelTest, ALaunchWritesTheTurnTheScopeAndTheOpenReplyThenFillsTheJob)
{
    ScopedLanguage english (false);
    bin->add ("claude", "exit 0");
    bin->add ("cursor-agent", "exit 0");
    refreshAgents();
    auto& panel = start();
    UiTestSupport::openSong (main(), SongBuilders::twoTabSong());
    storeApiKey ("sk-personal");
    setSetting ("ai.composeFormat", "json");
    setSetting ("ai.maxTokens", " 900 ");
    setSetting ("ai.customPrompt", "Prefer warm sounds.");
    panel.setComposeMode();

    const struct { const char* model; const char* offline; const char* status; const char* token; } cases[] = {
        { "local/cursor-cli/cursor-grok-4.5-low", "0", "Running Cursor Agent CLI...", "sk-personal" },
        { "local/claude-cli", "0", "Running Claude Code CLI...", "sk-personal" },
        { "local/codex-app-server", "0", "Running local Codex composer...", "sk-personal" },
        { "vendor/open", "0", "Connecting to model...", "sk-personal" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.model);
        panel.setSelectedModel (c.model);
        promptEditorOf (panel).setText ("16 bars of bossa nova");
        jobs.clear();
        panel.sendPrompt();
        ASSERT_EQ (jobs.size(), 1u);

        const auto transcript = panel.getTranscriptText();
        const auto userAt = transcript.lastIndexOf ("16 bars of bossa nova");
        const auto scopeAt = transcript.lastIndexOf (requestSystemLine ("Scope: tab \"B\" (2 tracks, 3 notes)"));
        EXPECT_GE (userAt, 0);
        EXPECT_GT (scopeAt, userAt) << "the scope message follows the user's turn";
        EXPECT_TRUE (panel.isStreamingReply());
        EXPECT_EQ (AIPanelTestAccess::streamStatus (panel), c.status);
        EXPECT_EQ (panelChild<juce::TextButton> (panel, "sendButton").getButtonText(), juce::String::fromUTF8 ("\xe2\x96\xa0"));

        const auto& job = jobs.front();
        EXPECT_EQ (job.kind, ConversationJob::Kind::compose);
        EXPECT_EQ (job.format, SuggestionFormat::json);
        EXPECT_EQ (job.token, c.token);
        EXPECT_EQ (job.setup.serverBaseUrl, "");
        EXPECT_EQ (job.maxTokens, 900);
        EXPECT_EQ (job.promptText, "16 bars of bossa nova");
        EXPECT_TRUE (job.userMessage.startsWith ("16 bars of bossa nova\n\nCOMPOSE_TARGET\n"));
        EXPECT_TRUE (job.userMessage.contains ("\n\n### Instrument availability and track control\n"));
        EXPECT_TRUE (job.history.empty()) << "compose sends no history";
        EXPECT_EQ (job.project.tracks.size(), 2u) << "scoped to the active tab";
        EXPECT_EQ (job.setup.instructions, "Prefer warm sounds.");
        EXPECT_TRUE (job.systemPrompt.endsWith ("\n\n# User Instructions\nPrefer warm sounds.\n"));
        EXPECT_EQ (job.generation, panel.getRequestGeneration());
        EXPECT_EQ (job.cancelFlag, AIPanelTestAccess::cancelFlag (panel));
        ASSERT_NE (job.receivedChars, nullptr);
        EXPECT_EQ (job.receivedChars->load(), 0);
        panel.cancelAIRequest();
    }

    // Without credentials a remote model goes only with the offline fallback.
    {
        SettingsFile settings (0);
        SecureCredentialStore::removeSecret (settings, "ai.apiKey");
    }
    setSetting ("ai.offlineFallbackEnabled", "1");
    panel.setSelectedModel ("vendor/open");
    panel.sendPromptText ("a tune", false);
    ASSERT_EQ (jobs.size(), 2u);
    EXPECT_EQ (AIPanelTestAccess::streamStatus (panel), "Using offline generation...");
    EXPECT_TRUE (jobs.back().setup.offlineFallbackEnabled);
    EXPECT_EQ (jobs.back().token, "");
    panel.cancelAIRequest();
}

TEST_F (AssistantPanelTest, ToolChatsCarryTheSnapshotAndTheSessionAndFollowUpsAddNoTurn)
{
    ScopedLanguage english (false);
    auto& panel = start();
    UiTestSupport::openSong (main(), SongBuilders::twoTabSong());
    signIn ("Ann", "ann@example.com");

    panel.addChatMessage ("user", "what key is this in?");
    panel.addChatMessage ("assistant", "G major.");
    panel.selectAssistantTab (AIPanelComponent::AssistantTab::History);
    panel.setSelectedModel ("vendor/open");
    promptEditorOf (panel).setText ("make the bass busier");
    panel.sendPrompt();
    ASSERT_EQ (jobs.size(), 1u);
    EXPECT_EQ (panel.getCurrentTab(), AIPanelComponent::AssistantTab::Chat);
    EXPECT_EQ (AIPanelTestAccess::streamStatus (panel), "Connecting to server...");

    const auto& job = jobs.front();
    EXPECT_EQ (job.kind, ConversationJob::Kind::toolChat);
    EXPECT_EQ (job.format, SuggestionFormat::markdownKv);
    EXPECT_EQ (job.token, "token-1");
    EXPECT_EQ (job.setup.serverBaseUrl, server.baseUrl());
    EXPECT_EQ (job.project.tracks.size(), 3u) << "a tool chat sees the whole song";
    EXPECT_TRUE (job.userMessage.startsWith ("make the bass busier\n\n### Project Snapshot\n"));
    ASSERT_EQ (job.history.size(), 2u) << "the session's turns before this prompt";
    EXPECT_EQ (job.history[1].content, "G major.");
    EXPECT_FALSE (panel.getTranscriptText().contains ("Scope: tab"));
    EXPECT_EQ (AIPanelTestAccess::agentOriginalRequest (panel), "make the bass busier");

    // The assistant's own follow-up: no user turn, the editor's text stays, the chain goes on.
    panel.cancelAIRequest();
    promptEditorOf (panel).setText ("half-typed idea");
    const auto turns = sessionTurns (panel);
    panel.sendPromptText ("Tool results: bass track updated.", true);
    ASSERT_EQ (jobs.size(), 2u);
    EXPECT_EQ (sessionTurns (panel), turns);
    EXPECT_FALSE (panel.getTranscriptText().contains ("Tool results: bass track updated."));
    EXPECT_EQ (promptEditorOf (panel).getText(), "half-typed idea");
    EXPECT_EQ (AIPanelTestAccess::agentOriginalRequest (panel), "make the bass busier");
    panel.cancelAIRequest();
}

TEST_F (AssistantPanelTest, ALengthThatCannotBeReadSendsTheComposeRequestWithoutATarget)
{
    ScopedLanguage english (false);
    auto& panel = start ({}, true);
    storeApiKey ("sk-personal");
    panel.setSelectedModel ("vendor/open");
    panel.setComposeMode();

    const struct { juce::String prompt; const char* target; const char* notice = nullptr; } cases[] = {
        { "a song of 1" + juce::String::repeatedString ("0", 400) + " bars", nullptr },
        { "a song of 1" + juce::String::repeatedString (" ", 30000) + "bars", "targetBars=1\n" },
        { "5 minor chords over 3 sections", nullptr },
        { "12 bars in D minor", "targetBars=12\n" },
        // Japanese lengths as people write them: "N分の" before the piece, kanji numerals; a note value is no length.
        { juce::String::fromUTF8 ("2分のピアノ曲を作曲して"), "requestedSeconds=120.00\n" },
        { juce::String::fromUTF8 ("八小節のベースを作曲して"), "targetBars=8\n" },
        { juce::String::fromUTF8 ("三分の曲を作って"), "requestedSeconds=180.00\n" },
        { juce::String::fromUTF8 ("4分音符で刻むベース"), nullptr },
        { juce::String::fromUTF8 ("16分のメロディを追加して"), nullptr },
        { juce::String::fromUTF8 ("8分の演奏を作って"), nullptr },
        // A length past what one request composes is asked for capped, and the chat says so.
        { juce::String::fromUTF8 ("十分くらいのBGMを作って"), "requestedSeconds=600.00\n",
          "The request names 10 minutes; one request composes at most 4 minutes, so the assistant asks for 120 bars." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.prompt.substring (0, 40));
        jobs.clear();
        auto& prompt = promptEditorOf (panel);
        prompt.setText (c.prompt);
        prompt.grabKeyboardFocus();
        ASSERT_TRUE (UiInput::pressKey (prompt, juce::KeyPress (juce::KeyPress::returnKey)));
        ASSERT_EQ (jobs.size(), 1u);
        EXPECT_EQ (jobs[0].kind, ConversationJob::Kind::compose);
        if (c.target == nullptr)
            EXPECT_FALSE (jobs[0].userMessage.contains ("COMPOSE_TARGET"));
        else
            EXPECT_TRUE (jobs[0].userMessage.contains (c.target));
        const auto transcript = panel.getTranscriptText();
        if (c.notice == nullptr)
            EXPECT_FALSE (transcript.fromLastOccurrenceOf (c.prompt, false, false).contains ("one request composes"));
        else
            EXPECT_TRUE (transcript.fromLastOccurrenceOf (c.prompt, false, false).contains (requestSystemLine (c.notice))) << transcript;
        panel.cancelAIRequest();
    }

    ScopedLanguage japanese (true);
    jobs.clear();
    panel.sendPromptText (juce::String::fromUTF8 ("十分くらいのBGMを作って"), false);
    ASSERT_EQ (jobs.size(), 1u);
    EXPECT_TRUE (panel.getTranscriptText().contains (
        requestSystemLine (juce::String::fromUTF8 ("リクエストの長さ（10分）は1回で作曲できる4分を超えるため、120小節で作曲します。"))))
        << panel.getTranscriptText();
    panel.cancelAIRequest();
}

TEST_F (AssistantPanelTest, AMissingAgentIsNamedWithWhatToDoAndThePromptBoxSaysWhatWillRun)
{
    // Out of the box: the default model's agent is not installed and offline generation is off.
    ASSERT_TRUE (bin->path().getChildFile ("codex").deleteFile());
    refreshAgents();
    for (const bool japanese : { false, true })
    {
        SCOPED_TRACE (japanese ? "Japanese" : "English");
        ScopedLanguage language (japanese);
        const auto pick = [japanese] (const char* english, const char* japaneseText)
        {
            return japanese ? juce::String::fromUTF8 (japaneseText) : juce::String (english);
        };
        hub.reset();
        auto& panel = start ({}, true);
        ASSERT_EQ (panel.getSelectedModelId(), "local/codex-app-server");
        auto& prompt = promptEditorOf (panel);
        EXPECT_EQ (prompt.getTextToShowWhenEmpty(),
                   pick ("Codex CLI (codex) is not installed: choose another model, or turn on offline generation in Settings.",
                         "Codex CLI（codex）が入っていません。別のモデルを選ぶか、設定でオフライン生成をオンにしてください。"));

        // It reads whole in the box at the panel widths a user has in a 1400-pixel window: it
        // needs more than one line there, and every line it needs is drawn inside the box.
        for (const int width : { 320, 380, 560 })
        {
            SCOPED_TRACE (width);
            main().setAIPanelWidth (width);
            prompt.giveAwayKeyboardFocus();   // the placeholder shows while the box is not being typed in
            const auto font = prompt.getFont();
            const auto room = (float) (prompt.getWidth() - 2 * prompt.getLeftIndent());
            const auto lineHeight = (int) std::ceil (font.getHeight());
            const auto needed = (int) std::ceil (font.getStringWidthFloat (prompt.getTextToShowWhenEmpty()) / room);
            if (width <= 380)
            {
                EXPECT_GT (needed, 1) << "the panel's own width is too narrow for one line";
            }
            EXPECT_LE (prompt.getTopIndent() + (needed + 1) * lineHeight, prompt.getHeight()) << "room for every line, and one for words that move down";
            const auto image = UiInput::paintEntire (prompt);
            int drawn = 0;
            for (int line = 0; line * lineHeight + prompt.getTopIndent() < prompt.getHeight(); ++line)
                if (UiInput::brightestIn (image, { prompt.getLeftIndent(), prompt.getTopIndent() + line * lineHeight, (int) room, lineHeight }) > 0.5f)
                    ++drawn;
            EXPECT_GE (drawn, needed);
        }

        const auto send = [&]
        {
            prompt.setText ("a waltz");
            prompt.grabKeyboardFocus();
            return UiInput::pressKey (prompt, juce::KeyPress (juce::KeyPress::returnKey));
        };
        ASSERT_TRUE (send());
        EXPECT_TRUE (jobs.empty());
        EXPECT_TRUE (panel.getTranscriptText().endsWith (requestErrorLine (pick (
            "Codex CLI (codex) is not installed, so the prompt was not sent. Install it, choose another model with the model button, "
            "or turn on offline generation in Settings.",
            "Codex CLI（codex）が入っていないため、プロンプトは送信していません。インストールするか、モデルボタンで別のモデルを選ぶか、"
            "設定でオフライン生成をオンにしてください。")))) << panel.getTranscriptText();
        EXPECT_FALSE (panel.getTranscriptText().contains ("ENOENT"));
        EXPECT_EQ (prompt.getText(), "a waltz") << "the prompt is kept";

        // With offline generation on, the box says so, and the offline composer answers.
        setSetting ("ai.offlineFallbackEnabled", "1");
        panel.updateAuthUi();
        // It promises only what offline generation does: continue the tab's song or start one; no answers.
        const auto fits = [&prompt]
        {
            return prompt.getFont().getStringWidthFloat (prompt.getTextToShowWhenEmpty()) <= (float) (prompt.getWidth() - 2 * prompt.getLeftIndent());
        };
        EXPECT_EQ (prompt.getTextToShowWhenEmpty(), pick ("Offline: continues the song, or starts one...", "オフライン: 曲の続きか短い曲を作ります..."));
        EXPECT_TRUE (fits()) << "the placeholder is not cut short";
        panel.handleModeMenuResult (AIPanelComponent::chatMode);
        EXPECT_EQ (prompt.getTextToShowWhenEmpty(), pick ("Offline: answers need an AI model.", "オフライン: 回答にはAIモデルが必要です。"));
        EXPECT_TRUE (fits()) << "the placeholder is not cut short";
        panel.handleModeMenuResult (AIPanelComponent::autoMode);
        ASSERT_TRUE (send());
        ASSERT_EQ (jobs.size(), 1u);
        EXPECT_EQ (jobs[0].modelId, "") << "no agent is started";
        EXPECT_EQ (jobs[0].token, "");
        EXPECT_TRUE (jobs[0].setup.offlineFallbackEnabled);
        EXPECT_TRUE (panel.getTranscriptText().contains (requestSystemLine (pick ("Codex CLI (codex) is not installed, so offline generation answers instead.",
                                                                           "Codex CLI（codex）が入っていないため、オフライン生成で応答します。"))));
        EXPECT_EQ (AIPanelTestAccess::streamStatus (panel), pick ("Using offline generation...", "オフライン生成を使用中..."));
        panel.cancelAIRequest();
        setSetting ("ai.offlineFallbackEnabled", "0");
        jobs.clear();
    }
}

TEST_F (AssistantPanelTest, StopThenSendAtOnceGivesTheNewRequestItsOwnState)
{
    auto& panel = start();
    panel.sendPromptText ("first idea", false);
    ASSERT_EQ (jobs.size(), 1u);
    const auto firstFlag = jobs[0].cancelFlag;
    const auto firstCounter = jobs[0].chunkCount;
    EXPECT_TRUE (AIPanelTestAccess::tickRunning (panel));

    panelChild<juce::TextButton> (panel, "sendButton").triggerClick();
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&panel] { return ! panel.isRequestBusy(); }, 10000)) << "the click did not stop the request";
    EXPECT_FALSE (panel.isRequestBusy());
    EXPECT_TRUE (firstFlag->load()) << "the running request is told to stop";
    EXPECT_FALSE (panel.isStreamingReply());
    EXPECT_TRUE (panel.getTranscriptText().endsWith (requestSystemLine ("Generation stopped by user.")));
    EXPECT_EQ (panelChild<juce::TextButton> (panel, "sendButton").getButtonText(), juce::String::fromUTF8 ("\xe2\x9e\xa4"));

    panel.sendPromptText ("second idea", false);
    ASSERT_EQ (jobs.size(), 2u);
    EXPECT_EQ (jobs[1].generation, jobs[0].generation + 2);
    EXPECT_NE (jobs[1].cancelFlag, firstFlag);
    EXPECT_FALSE (jobs[1].cancelFlag->load());
    EXPECT_NE (jobs[1].chunkCount, firstCounter);
    panel.cancelAIRequest();
}

TEST_F (AssistantPanelTest, DestructiveActionsAskUnlessTheSafetyModeIsDirect)
{
    ScopedLanguage english (false);
    {
        juce::StringPairArray settings;
        settings.set ("ai.applySafetyMode", "danger");
        auto& panel = start (settings);
        int runs = 0;
        panel.confirmDestructiveAiAction ("Delete track", "Delete \"Bass\"?", [&] { ++runs; });
        EXPECT_EQ (runs, 1) << "danger means direct: no box";
        EXPECT_EQ (UiInput::findAlert ("Delete track"), nullptr);
    }

    hub.reset();
    auto& panel = start ({}, true);
    ASSERT_EQ (AIPanelTestAccess::applySafetyMode (panel), "confirm_destructive");
    int runs = 0;
    panel.confirmDestructiveAiAction ("Delete track", "Delete \"Bass\"?", [&] { ++runs; });
    EXPECT_EQ (runs, 0);
    auto* box = AssistantPanelTestSupport::waitForAlert ("Delete track");
    ASSERT_NE (box, nullptr);
    AssistantPanelTestSupport::clickAlertButton (*box, "Apply");
    EXPECT_EQ (runs, 1);
    EXPECT_FALSE (panel.getTranscriptText().contains ("cancelled"));

    panel.confirmDestructiveAiAction ("Delete track", "Delete \"Bass\"?", [&] { ++runs; });
    box = AssistantPanelTestSupport::waitForAlert ("Delete track");
    ASSERT_NE (box, nullptr);
    AssistantPanelTestSupport::clickAlertButton (*box, "Cancel");
    EXPECT_EQ (runs, 1);
    EXPECT_TRUE (panel.getTranscriptText().endsWith (requestSystemLine ("AI destructive action was cancelled.")));
}

TEST_F (AssistantPanelTest, InstrumentContextNamesScannedPluginsByFileNameOnly)
{
    auto& panel = start();
    UiTestSupport::openSong (main(), SongBuilders::twoTabSong());
    const auto bundle = PluginTestSupport::synthBundle();
    const auto description = PluginTestSupport::describe (main().getPluginHost(), bundle);

    const auto context = panel.buildAutoInstrumentContextPrompt();
    EXPECT_TRUE (context.contains ("Configured track instruments in the active tab only:\n"));
    EXPECT_TRUE (context.contains ("- trackId=" + main().getProject().tracks[1].id + " name=Bass "));
    EXPECT_FALSE (context.contains (" name=Keys ")) << "only the active tab's tracks";
    EXPECT_TRUE (context.contains ("- name=" + description.name)) << context;
    EXPECT_TRUE (context.contains ("| pluginId=" + juce::File (description.fileOrIdentifier).getFileName() + "\n"));
    EXPECT_FALSE (context.contains (bundle.getParentDirectory().getFullPathName())) << "no folder of the machine";
}

TEST (AssistantRequestTexts, InstrumentContextWithoutPluginsSaysNoneScanned)
{
    const auto song = SongBuilders::emptySong();
    const auto none = AssistantRequestTexts::buildInstrumentContext (song, {}, {}, {});
    EXPECT_TRUE (none.contains ("Configured tracks: none.\n"));
    EXPECT_TRUE (none.endsWith ("Available plugin instruments: none scanned. Use existing presets or Built-in Synth.\n"));

    const auto byName = AssistantRequestTexts::buildInstrumentContext (SongBuilders::twoTabSong(), {}, { "Pianoteq", "Surge XT" },
                                                                       "## Available Instrument Templates\n");
    EXPECT_TRUE (byName.contains ("(by name; set instrumentKind=vst3 and pluginId=<exact name>):\n- Pianoteq\n- Surge XT\n"));
    EXPECT_TRUE (byName.endsWith ("\n\n## Available Instrument Templates\n"));
}
