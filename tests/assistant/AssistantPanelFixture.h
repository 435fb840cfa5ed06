#pragma once

#include "ai/AISuggestionEngine.h"
#include "ai/FakeAgents.h"
#include "ai/secrets/InMemorySecretBackend.h"
#include "ai/secrets/SecureCredentialStore.h"
#include "ai/transport/LocalAgentProcess.h"
#include "app/foundation/AppBrand.h"
#include "app/foundation/SettingsFile.h"
#include "support/LocalHttpServer.h"
#include "support/ui/UiInput.h"

#include "AIPanelTestAccess.h"

#include <gtest/gtest.h>

namespace AssistantPanelTestSupport
{
    /** The alert box with that title, waiting up to 10 s for it to open; null when none did. */
    inline juce::AlertWindow* waitForAlert (const juce::String& title)
    {
        return UiInput::waitForAlert (title, 10000);
    }

    /** Clicks the box's button with that text and lets its follow-up run: waits until the box has
        left its modal state, then delivers the calls that posted. */
    inline void clickAlertButton (juce::AlertWindow& alert, const juce::String& text)
    {
        juce::Component::SafePointer<juce::AlertWindow> box (&alert);
        for (auto* item : alert.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (item); button != nullptr && button->getButtonText() == text)
                UiInput::click (alert, button->getBounds().getCentre());
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&box] { return box == nullptr || ! box->isCurrentlyModal(); }, 10000))
            << "the box stayed open after its button " << text << " was clicked";
        EXPECT_TRUE (TestSupport::deliverPostedCalls()) << "the box's follow-up did not run";
    }
}

// The assistant panel of a real main window with the user's surroundings in the test's hands: the
// settings file, the secrets (in memory), the vendor's service (catalogue and sign-in) on
// 127.0.0.1 and the local agents (fake programs first on PATH). Jobs the panel launches are kept.
class AssistantPanelTest : public ::testing::Test
{
protected:
    using Response = TestSupport::LocalHttpServer::Response;

    AssistantPanelTest()
    {
        server.setResponse ("/api/ai-proxy/models", Response::json (R"json({"models":[
            {"id":"local/codex-app-server","displayName":"Codex (local)"},
            {"id":"vendor/deep","displayName":"Deep Thinker","supportsReasoning":true,"reasoningMode":"mandatory","defaultReasoningEffort":"medium"},
            {"id":"vendor/locked","displayName":"Locked Reasoner","supportsReasoning":true,"reasoningEffortLocked":true,"defaultReasoningEffort":"low"},
            {"id":"vendor/open","displayName":"Open Reasoner","supportsReasoning":true,"reasoningMode":"optional"}]})json"));
        // The default model's agent is installed, as on a machine set up for it.
        bin->add ("codex", "exit 0");
        refreshAgents();
    }

    ~AssistantPanelTest() override
    {
        hub.reset();
        bin.reset();
        refreshAgents();
    }

    /** The engine's cached answers, searched again (the fakes come and go between tests). */
    static void refreshAgents()
    {
        AISuggestionEngine::isLocalClaudeCliAvailable (true);
        AISuggestionEngine::isLocalCursorCliAvailable (true);
        LocalAgentProcess::lookUpAgent (LocalAgentProcess::Agent::codex, true);
    }

    /** A main window with these settings, its panel settled and the catalogue fetched. */
    AIPanelComponent& start (const juce::StringPairArray& settings = {}, bool inWindow = false)
    {
        UiTestSupport::HeadlessMain::Setup setup;
        setup.settings = settings;
        setup.inWindow = inWindow;
        hub = std::make_unique<UiTestSupport::HeadlessMain> (setup);
        auto& panel = AIPanelTestSupport::settledPanel (*hub);
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([this] { return main().getAuthManager().hasModelCache(); }, 10000));
        EXPECT_TRUE (TestSupport::deliverPostedCalls());   // the panel hears of the catalogue
        AIPanelTestAccess::captureJobs (panel, jobs);
        return panel;
    }

    MainComponent& main() { return hub->main(); }

    static void storeApiKey (const juce::String& key)
    {
        SettingsFile settings (0);
        SecureCredentialStore::storeSecret (settings, "ai.apiKey", key);
    }

    static void setSetting (const juce::String& key, const juce::String& value)
    {
        SettingsFile settings (0);
        settings.setValue (key, value);
    }

    /** Signs in through the service with an account of that name and e-mail address. */
    void signIn (const juce::String& name, const juce::String& email)
    {
        server.setResponse ("/api/auth/verify", Response::json (R"({"ok":true,"user":{"id":"user-1","email":")" + email
                                                                + R"(","name":")" + name + R"("}})"));
        ASSERT_TRUE (main().getAuthManager().adoptWebAuthToken ("token-1").success);
        ASSERT_TRUE (TestSupport::deliverPostedCalls());   // the listeners hear of the account
    }

    std::shared_ptr<InMemorySecretBackend> secrets = std::make_shared<InMemorySecretBackend>();
    SecureCredentialStore::ScopedBackendOverride useSecrets { secrets };
    TestSupport::LocalHttpServer server;
    TestSupport::ScopedEnvironmentVariable serviceUrl { AppBrand::kServiceUrlVariable, server.baseUrl() };
    std::unique_ptr<FakeAgents::ScopedBin> bin = std::make_unique<FakeAgents::ScopedBin>();
    std::unique_ptr<UiTestSupport::HeadlessMain> hub;
    std::vector<ConversationJob> jobs;
};
