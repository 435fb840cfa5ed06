#pragma once

#include "ai/AISuggestion.h"
#include "ai/secrets/AICredentialSelection.h"

#include <juce_core/juce_core.h>

class AuthManager;
class SettingsFile;

// How the assistant reads its "ai." settings: the stored values' meanings, the personal key and
// the credential a request goes out with.
namespace AssistantSettingsRules
{
    /** "direct" for "direct", "danger", "danger_fullaccess" and "danger_full_access" (trimmed, any
        letter case); "confirm_destructive" for anything else. */
    juce::String normalizeApplySafetyMode (const juce::String& value);

    /** The compose reply format a stored "ai.composeFormat" names; the lane score for anything
        unknown or empty. */
    SuggestionFormat settingsValueToComposeFormat (const juce::String& value);

    /** The personal API key stored under "ai.apiKey", trimmed; empty when there is none. */
    juce::String loadStoredApiKey (SettingsFile& settings);

    /** The credential of a request: the stored "ai.credentialMode" and key (mode "auto" and no
        key without a settings file) against the account's state. */
    AICredentialSelection::ResolvedCredential resolveAiCredentialRoute (const AuthManager& auth, SettingsFile* settings);

    /** The name of a reasoning-effort level in menus ("xhigh" is "Extra High"); unknown values
        unchanged. */
    juce::String effortDisplayName (const juce::String& effort);

    /** The effort button's short text: "Auto" for none, "Min", "Med", "XHigh", else the menu name. */
    juce::String effortButtonText (const juce::String& effort);
}
