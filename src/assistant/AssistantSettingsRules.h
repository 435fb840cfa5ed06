#pragma once

#include "ai/AISuggestion.h"
#include "ai/secrets/AICredentialSelection.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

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

    /** The personal API key stored under "ai.apiKey", trimmed (empty when there is none), as far
        as the message thread knows it without waiting on the keyring: nothing while the keyring
        is asked, and `whenKnown` then runs on the message thread. */
    std::optional<juce::String> storedApiKeyWithoutWaiting (SettingsFile& settings, std::function<void()> whenKnown);

    /** The credential of a request: the stored "ai.credentialMode" and key (mode "auto" and no
        key without a settings file) against the account's state. A key the keyring is still
        asked for counts as none; `whenKeyKnown` runs once it is known. */
    AICredentialSelection::ResolvedCredential resolveAiCredentialRoute (const AuthManager& auth, SettingsFile* settings,
                                                                        std::function<void()> whenKeyKnown);

    /** The name of a reasoning-effort level in menus ("xhigh" is "Extra High"); unknown values
        unchanged. */
    juce::String effortDisplayName (const juce::String& effort);

    /** The effort button's short text: "Auto" for none, "Min", "Med", "XHigh", else the menu name. */
    juce::String effortButtonText (const juce::String& effort);

    /** The chosen local agent when its program is not installed: its name and program ("Codex",
        "codex"); empty when the model is no local agent or its program is there. The agents'
        cache answers unless `searchAgain` (a request searches again before it refuses). */
    struct MissingAgent
    {
        juce::String name, program;
        bool isMissing() const { return program.isNotEmpty(); }
    };
    MissingAgent missingLocalAgent (const juce::String& modelId, bool searchAgain);

    /** What the user reads about a missing agent, in the interface's language, with what to do:
        the refusal of a prompt, the prompt box's text, or the note that offline generation answers. */
    enum class MissingAgentText { refusal, placeholder, offlineInstead };
    juce::String missingAgentText (const MissingAgent& agent, MissingAgentText kind);
}
