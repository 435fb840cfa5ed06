// AIPanelComponent: the assistant's settings, the mode button and placeholder that follow the
// mode, the account line, and the model and reasoning-effort choices. Loading the settings, the
// account line and the two menus are not built yet.
#include "assistant/AIPanelComponent.h"

#include "ai/AISuggestionEngine.h"
#include "app/foundation/SettingsFile.h"
#include "app/foundation/Theme.h"
#include "assistant/AIPanelTexts.h"
#include "main/MainComponent.h"

namespace
{
    constexpr int kSettingsSaveDelayMs = 200;
}

void AIPanelComponent::loadSettings()
{
}

void AIPanelComponent::saveSettings()
{
    SettingsFile settings (kSettingsSaveDelayMs);
    if (! settings.isValidFile())
        return;
    settings.setValue ("ai.model", selectedModelId);
    settings.setValue ("ai.reasoningEffort", reasoningEffort);
    settings.save();
}

void AIPanelComponent::updateModeUiState()
{
    const auto mode = getModeId();
    const bool automatic = mode != composeMode && mode != analyzeMode && mode != arrangeMode && mode != chatMode;

    modeButton.setColour (juce::TextButton::buttonColourId, automatic ? Theme::bgPanel : juce::Colour (0xff28282c));
    modeButton.setColour (juce::TextButton::textColourOffId, automatic ? Theme::textSecondary : Theme::textBright);
    modeButton.setButtonText (AIPanelTexts::modeButtonText (mode));
    modeButton.setTooltip (AIPanelTexts::kModeTooltip.get());
    modeButton.repaint();

    sendButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2e2820));
    sendButton.setColour (juce::TextButton::textColourOffId, Theme::accentWarmBright);
    sendButton.setTooltip (AIPanelTexts::modeSendTooltip (mode));

    promptEditor.setTextToShowWhenEmpty (AIPanelTexts::modePlaceholder (mode), Theme::textDim);
    repaint();
}

void AIPanelComponent::updateAuthUi()
{
}

void AIPanelComponent::showModelSelectorPopup()
{
}

void AIPanelComponent::refreshModelSelectorBtnText()
{
}

juce::StringArray AIPanelComponent::getReasoningEffortOptions() const
{
    if (AISuggestionEngine::isLocalCursorCliModel (selectedModelId))
        return {};
    if (AISuggestionEngine::isLocalClaudeCliModel (selectedModelId))
        return { "low", "medium", "high", "xhigh", "max" };
    if (AISuggestionEngine::isLocalCodexAppServerModel (selectedModelId))
        return { "minimal", "low", "medium", "high", "xhigh" };

    for (const auto& model : mainComponent.getAuthManager().getCachedModels())
        if (model.id == selectedModelId)
            return model.supportsReasoning && ! model.reasoningEffortLocked && model.reasoningMode != "mandatory"
                       ? juce::StringArray { "low", "medium", "high" }
                       : juce::StringArray();
    return {};
}

void AIPanelComponent::showReasoningEffortPopup()
{
}
