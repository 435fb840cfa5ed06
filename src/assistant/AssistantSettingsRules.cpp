#include "assistant/AssistantSettingsRules.h"

#include "ai/account/AuthManager.h"
#include "ai/secrets/SecureCredentialStore.h"
#include "app/foundation/L10n.h"

namespace AssistantSettingsRules
{
    juce::String normalizeApplySafetyMode (const juce::String& value)
    {
        const auto mode = value.trim().toLowerCase();
        if (mode == "direct" || mode == "danger" || mode == "danger_fullaccess" || mode == "danger_full_access")
            return "direct";
        return "confirm_destructive";
    }

    SuggestionFormat settingsValueToComposeFormat (const juce::String& value)
    {
        const auto name = value.trim().toLowerCase();
        if (name == "compact_pitch" || name == "compactpitch" || name == "compact")
            return SuggestionFormat::compactPitch;
        if (name == "markdown_blueprint" || name == "blueprint" || name == "markdown_blueprint_kv")
            return SuggestionFormat::markdownBlueprint;
        if (name == "markdown_kv" || name == "markdown" || name == "legacy_markdown_kv")
            return SuggestionFormat::markdownKv;
        if (name == "json")
            return SuggestionFormat::json;
        return SuggestionFormat::laneScore;
    }

    juce::String loadStoredApiKey (SettingsFile& settings)
    {
        return SecureCredentialStore::loadSecret (settings, "ai.apiKey").trim();
    }

    AICredentialSelection::ResolvedCredential resolveAiCredentialRoute (const AuthManager& auth, SettingsFile* settings)
    {
        juce::String key, mode { AICredentialSelection::kAuto };
        if (settings != nullptr)
        {
            key = loadStoredApiKey (*settings);
            mode = settings->getValue ("ai.credentialMode", AICredentialSelection::kAuto).trim();
        }
        return AICredentialSelection::resolve (mode, auth.canUseAccountProxy(), auth.getJwt(), auth.getServerBaseUrl(), key);
    }

    juce::String effortDisplayName (const juce::String& effort)
    {
        if (effort == "minimal") return L10n::text ("Minimal", "最小");
        if (effort == "low")     return L10n::text ("Low", "低");
        if (effort == "medium")  return L10n::text ("Medium", "中");
        if (effort == "high")    return L10n::text ("High", "高");
        if (effort == "xhigh")   return L10n::text ("Extra High", "特高");
        if (effort == "max")     return L10n::text ("Max", "最大");
        return effort;
    }

    juce::String effortButtonText (const juce::String& effort)
    {
        if (effort.isEmpty())    return L10n::text ("Auto", "自動");
        if (effort == "minimal") return L10n::text ("Min", "最小");
        if (effort == "medium")  return L10n::text ("Med", "中");
        if (effort == "xhigh")   return L10n::text ("XHigh", "特高");
        return effortDisplayName (effort);
    }
}
