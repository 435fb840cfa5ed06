// AIPanelComponent: the texts a request carries, built from the open song, the plug-in host and
// the assistant's settings just before the request starts.
#include "assistant/AIPanelComponent.h"

#include "assistant/AssistantRequestTexts.h"
#include "assistant/ConversationJob.h"
#include "main/MainComponent.h"

// Reads the applySafetyMode member as it stands, so sendPromptText refreshes it from the settings
// file before calling this.
juce::String AIPanelComponent::buildChatSystemPrompt (const juce::String& prompt) const
{
    return AssistantRequestTexts::buildChatSystemPrompt (getModeId(), prompt, mainComponent.getProject(), applySafetyMode,
                                                         buildProjectAnalysisContext(), buildAutoInstrumentContextPrompt());
}

juce::String AIPanelComponent::buildProjectAnalysisContext() const
{
    return AssistantRequestTexts::buildProjectAnalysisContext (mainComponent.getProject());
}

// Combines the song, the host's instruments, the names the assistant may see and the templates.
// sendPromptText puts the same text into the user message as well.
juce::String AIPanelComponent::buildAutoInstrumentContextPrompt() const
{
    auto& host = mainComponent.getPluginHost();
    return AssistantRequestTexts::buildInstrumentContext (mainComponent.getProject(), host.getInstrumentPlugins(),
                                                          host.getAiVisibleInstrumentNames(),
                                                          mainComponent.getTemplateManager().buildPromptSection());
}

// The result is used twice per request: sendPromptText appends it to the system prompt, and
// readEngineSetup hands it to the engine.
juce::String AIPanelComponent::buildEffectiveAiInstructions() const
{
    return AssistantRequestTexts::buildEffectiveAiInstructions (responseLanguage, customPrompt);
}

// The server address and the fallback choice are passed in because they were settled for this one
// request; the other values come from the panel and the host.
AssistantEngineSetup AIPanelComponent::readEngineSetup (const juce::String& serverBaseUrl, bool offlineFallback) const
{
    auto& host = mainComponent.getPluginHost();
    // An empty list is taken as not loaded yet. It has to be filled before the instrument names
    // are read below.
    if (host.knownPluginList.getNumTypes() == 0)
        host.loadPluginList();

    AssistantEngineSetup setup;
    setup.templates = mainComponent.getTemplateManager();
    setup.collections = mainComponent.getVstCollections();
    setup.instrumentNames = host.getAiVisibleInstrumentNames();
    setup.serverBaseUrl = serverBaseUrl;
    setup.instructions = buildEffectiveAiInstructions();
    setup.reasoningEffort = reasoningEffort;
    setup.offlineFallbackEnabled = offlineFallback;
    return setup;
}

// Without an active session the request simply goes out with no earlier turns. sendPromptText
// calls this before it adds the new prompt to the chat.
std::vector<AISuggestionEngine::ChatTurn> AIPanelComponent::collectHistoryForRequest (const juce::String& prompt) const
{
    const auto* session = sessionStore.findSession (sessionStore.activeSessionId);
    if (session == nullptr)
        return {};
    return AssistantRequestTexts::historyForRequest (session->turns, prompt);
}
