/*
 * Turns stored assistant settings into the values a request is built from, and words the messages
 * for a local agent whose program is absent. Text settings are compared after trimming and
 * lower-casing, and an unrecognised value falls to a fixed default instead of an error. The
 * credential route takes the personal key as far as it is known at that moment, adds the stored
 * mode and the account's state, and hands them to the selection rules. For agents, the lookup
 * result carries a name and program on to the text builder. The functions keep no state of their
 * own.
 */
#include "assistant/AssistantSettingsRules.h"

#include "ai/AISuggestionEngine.h"
#include "ai/account/AuthManager.h"
#include "ai/transport/LocalAgentProcess.h"
#include "ai/secrets/SecureCredentialStore.h"
#include "app/foundation/L10n.h"

namespace AssistantSettingsRules
{
    // The fallback is the confirming mode, so a misspelt or empty setting cannot switch
    // confirmation off.
    juce::String normalizeApplySafetyMode (const juce::String& value)
    {
        const auto mode = value.trim().toLowerCase();
        if (mode == "direct" || mode == "danger" || mode == "danger_fullaccess" || mode == "danger_full_access")
            return "direct";
        return "confirm_destructive";
    }

    SuggestionFormat settingsValueToComposeFormat (const juce::String& value)
    {
        // The names below must be written in lower case, because "CompactPitch" is compared as
        // "compactpitch".
        const auto name = value.trim().toLowerCase();
        if (name == "compact_pitch" || name == "compactpitch" || name == "compact")
            return SuggestionFormat::compactPitch;
        if (name == "markdown_blueprint" || name == "blueprint" || name == "markdown_blueprint_kv")
            return SuggestionFormat::markdownBlueprint;
        if (name == "markdown_kv" || name == "markdown" || name == "legacy_markdown_kv")
            return SuggestionFormat::markdownKv;
        if (name == "json")
            return SuggestionFormat::json;
        // The lane score has no name test of its own: its stored name arrives here by the same
        // path as an unknown one.
        return SuggestionFormat::laneScore;
    }

    std::optional<juce::String> storedApiKeyWithoutWaiting (SettingsFile& settings, std::function<void()> whenKnown)
    {
        // The two kinds of empty stay apart: no value means the key is not known yet, an empty
        // string means it is known that there is none. Trimming inside the optional keeps that
        // difference.
        const auto key = SecureCredentialStore::secretWithoutWaiting (settings, "ai.apiKey", std::move (whenKnown));
        return key.has_value() ? std::optional<juce::String> (key->trim()) : std::nullopt;
    }

    AICredentialSelection::ResolvedCredential resolveAiCredentialRoute (const AuthManager& auth, SettingsFile* settings,
                                                                        std::function<void()> whenKeyKnown)
    {
        // Without a settings file these defaults go to resolve() as they are, and whenKeyKnown is
        // dropped without being called.
        juce::String key, mode { AICredentialSelection::kAuto };
        if (settings != nullptr)
        {
            // Here "not known yet" is folded into "no key", so the route returned now can differ
            // from a later one. A caller that needs the stored key has to resolve again when
            // whenKeyKnown runs.
            key = storedApiKeyWithoutWaiting (*settings, std::move (whenKeyKnown)).value_or (juce::String());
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
        // Empty is caught first because effortDisplayName() would hand it back unchanged and leave
        // the button blank. Levels without a short form fall through, so "high" shows the menu's
        // "High".
        if (effort.isEmpty())    return L10n::text ("Auto", "自動");
        if (effort == "minimal") return L10n::text ("Min", "最小");
        if (effort == "medium")  return L10n::text ("Med", "中");
        if (effort == "xhigh")   return L10n::text ("XHigh", "特高");
        return effortDisplayName (effort);
    }

    namespace
    {
        // Gives the Codex lookup the bool (bool) signature of the engine's two checks, so that
        // missingLocalAgent() can pass all three as the same kind of function pointer.
        bool codexAvailable (bool searchAgain)
        {
            return LocalAgentProcess::lookUpAgent (LocalAgentProcess::Agent::codex, searchAgain).isNotEmpty();
        }
    }

    // Matches the model against the agents in turn and probes the program of the first match. A
    // default MissingAgent has an empty program, so isMissing() is false both for an installed
    // agent and for a model that is no local agent.
    MissingAgent missingLocalAgent (const juce::String& modelId, bool searchAgain)
    {
        // A cached "installed" is trusted; a cached "missing" is searched again when asked.
        const auto check = [searchAgain] (bool (*available) (bool)) { return available (false) || (searchAgain && available (true)); };
        if (AISuggestionEngine::isLocalClaudeCliModel (modelId))
            return check (&AISuggestionEngine::isLocalClaudeCliAvailable) ? MissingAgent() : MissingAgent { "Claude Code CLI", "claude" };
        if (AISuggestionEngine::isLocalCursorCliModel (modelId))
            return check (&AISuggestionEngine::isLocalCursorCliAvailable) ? MissingAgent() : MissingAgent { "Cursor Agent CLI", "cursor-agent" };
        if (AISuggestionEngine::isLocalCodexAppServerModel (modelId))
            return check (&codexAvailable) ? MissingAgent() : MissingAgent { "Codex CLI", "codex" };
        return {};
    }

    juce::String missingAgentText (const MissingAgent& agent, MissingAgentText kind)
    {
        const auto english = agent.name + " (" + agent.program + ")";
        // The full-width brackets go through fromUTF8 because juce::String's plain char
        // constructor expects ASCII.
        const auto japanese = agent.name + juce::String::fromUTF8 ("（") + agent.program + juce::String::fromUTF8 ("）");
        switch (kind)
        {
            case MissingAgentText::refusal:
                return L10n::isJapanese()
                    ? japanese + juce::String::fromUTF8 ("が入っていないため、プロンプトは送信していません。インストールするか、"
                                                         "モデルボタンで別のモデルを選ぶか、設定でオフライン生成をオンにしてください。")
                    : english + " is not installed, so the prompt was not sent. Install it, choose another model with the model "
                                "button, or turn on offline generation in Settings.";
            case MissingAgentText::placeholder:
                return L10n::isJapanese()
                    ? japanese + juce::String::fromUTF8 ("が入っていません。別のモデルを選ぶか、設定でオフライン生成をオンにしてください。")
                    : english + " is not installed: choose another model, or turn on offline generation in Settings.";
            // Leaves for the return after the switch, which gives the function a value on every
            // path. A new kind without its own case would also end up with that offline text.
            case MissingAgentText::offlineInstead:
                break;
        }
        return L10n::isJapanese() ? japanese + juce::String::fromUTF8 ("が入っていないため、オフライン生成で応答します。")
                                  : english + " is not installed, so offline generation answers instead.";
    }
}
