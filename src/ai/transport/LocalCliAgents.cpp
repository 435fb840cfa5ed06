#include "ai/AISuggestionEngine.h"

#include "ai/transport/LocalAgentProcess.h"
#include "app/foundation/AppBrand.h"
#include "app/foundation/L10n.h"

#include <cstring>
#include <vector>

namespace
{
    struct AgentIds
    {
        std::vector<const char*> exact;
        const char* prefix;
    };

    const AgentIds kCodexIds { { "local/codex-app-server", "codex-app-server", "codex/app-server" }, "local/codex-app-server/" };
    const AgentIds kClaudeIds { { "local/claude-cli", "claude-cli" }, "local/claude-cli/" };
    const AgentIds kCursorIds { { "local/cursor-cli", "cursor-cli" }, "local/cursor-cli/" };

    constexpr const char* kLegacyModelIds[][2] = {
        { "local/cursor-cli/grok", "local/cursor-cli/cursor-grok-4.5-high" },
        { "local/cursor-cli/grok-4.5", "local/cursor-cli/cursor-grok-4.5-high" },
    };

    bool matches (const AgentIds& ids, const juce::String& modelId)
    {
        const auto id = modelId.trim().toLowerCase();
        for (const auto* exact : ids.exact)
            if (id == exact)
                return true;
        return id.startsWith (ids.prefix);
    }

    juce::String overrideOf (const AgentIds& ids, const juce::String& modelId)
    {
        const auto id = modelId.trim().toLowerCase();
        return id.startsWith (ids.prefix) ? id.substring ((int) std::strlen (ids.prefix)).trim() : juce::String();
    }

    juce::String afterLast (const juce::String& text, const char* marker)
    {
        return text.contains (marker) ? text.fromLastOccurrenceOf (marker, false, false) : text;
    }

    // The agents have always been given their prompt file with CRLF line breaks.
    juce::String withCrLfLineBreaks (const juce::String& text)
    {
        return text.replace ("\r\n", "\n").replace ("\r", "\n").replace ("\n", "\r\n");
    }
}

// The texts and settings in which the two agents' routes differ.
struct AISuggestionEngine::LocalCliRoute
{
    LocalAgentProcess::Agent agent;
    const char* displayName;        // "Claude Code CLI"
    const char* shortName;          // "Claude CLI", in the prompt-file error
    const char* fileStem;           // "brindlestave-claude"
    const char* logName;            // "claude"
    const char* programName;        // "claude"
    bool passesEffort;
};

bool AISuggestionEngine::isLocalCodexAppServerModel (const juce::String& modelId) { return matches (kCodexIds, modelId); }
bool AISuggestionEngine::isLocalClaudeCliModel (const juce::String& modelId)      { return matches (kClaudeIds, modelId); }
bool AISuggestionEngine::isLocalCursorCliModel (const juce::String& modelId)      { return matches (kCursorIds, modelId); }

bool AISuggestionEngine::isLocalAgentModel (const juce::String& modelId)
{
    return isLocalCodexAppServerModel (modelId) || isLocalClaudeCliModel (modelId) || isLocalCursorCliModel (modelId);
}

juce::String AISuggestionEngine::getLocalCodexAppServerModelOverride (const juce::String& modelId) { return overrideOf (kCodexIds, modelId); }
juce::String AISuggestionEngine::getLocalClaudeCliModelOverride (const juce::String& modelId)      { return overrideOf (kClaudeIds, modelId); }
juce::String AISuggestionEngine::getLocalCursorCliModelOverride (const juce::String& modelId)      { return overrideOf (kCursorIds, modelId); }

juce::String AISuggestionEngine::migrateLegacyModelId (const juce::String& modelId)
{
    const auto id = modelId.trim();
    for (const auto& entry : kLegacyModelIds)
        if (id == entry[0])
            return entry[1];
    return id;
}

juce::String AISuggestionEngine::getLocalCliCompactLabel (const juce::String& modelId)
{
    if (isLocalClaudeCliModel (modelId))
    {
        const auto model = getLocalClaudeCliModelOverride (modelId);
        if (model.isEmpty())
            return "Claude Code";
        auto name = afterLast (model, "claude-");
        if (! name.containsAnyOf ("-._"))
            name = name.substring (0, 1).toUpperCase() + name.substring (1).toLowerCase();
        return "Claude " + name;
    }
    if (isLocalCursorCliModel (modelId))
    {
        const auto model = getLocalCursorCliModelOverride (modelId);
        return model.isEmpty() ? juce::String ("Cursor Agent") : "Cursor " + afterLast (model, "cursor-");
    }
    return {};
}

bool AISuggestionEngine::isLocalClaudeCliAvailable (bool forceRefresh)
{
    return LocalAgentProcess::lookUpAgent (LocalAgentProcess::Agent::claude, forceRefresh).isNotEmpty();
}

bool AISuggestionEngine::isLocalCursorCliAvailable (bool forceRefresh)
{
    return LocalAgentProcess::lookUpAgent (LocalAgentProcess::Agent::cursor, forceRefresh).isNotEmpty();
}

AITextResult AISuggestionEngine::requestLocalClaudeCliCompletion (const juce::String& modelId, const juce::String& systemPrompt,
                                                                  const juce::String& userPrompt, StreamCallbacks callbacks) const
{
    static const LocalCliRoute route { LocalAgentProcess::Agent::claude, "Claude Code CLI", "Claude CLI",
                                       "brindlestave-claude", "claude", "claude", true };
    return requestLocalCliCompletion (route, getLocalClaudeCliModelOverride (modelId), systemPrompt, userPrompt, callbacks);
}

AITextResult AISuggestionEngine::requestLocalCursorCliCompletion (const juce::String& modelId, const juce::String& systemPrompt,
                                                                  const juce::String& userPrompt, StreamCallbacks callbacks) const
{
    static const LocalCliRoute route { LocalAgentProcess::Agent::cursor, "Cursor Agent CLI", "Cursor CLI",
                                       "brindlestave-cursor", "cursor", "cursor-agent", false };
    return requestLocalCliCompletion (route, getLocalCursorCliModelOverride (modelId), systemPrompt, userPrompt, callbacks);
}

AITextResult AISuggestionEngine::requestLocalCliCompletion (const LocalCliRoute& route, const juce::String& modelOverride,
                                                            const juce::String& systemPrompt, const juce::String& userPrompt,
                                                            const StreamCallbacks& callbacks) const
{
    AITextResult result;
    const juce::String name (route.displayName);
    if (callbacks.onStatus)
        callbacks.onStatus ("Running " + name + "...");

    auto workspace = AppBrand::appDataRoot().getChildFile ("ai-cli-workspace");
    workspace.createDirectory();
    const auto imagePaths = writeImageAttachmentsToDir (workspace);

    auto promptText = systemPrompt.trim().isNotEmpty() ? systemPrompt + "\n\n---\n\n" : juce::String();
    promptText += buildCliUserPrompt (userPrompt, imagePaths);

    // The prompt holds the user's song: it goes to the private folder, never to the shared /tmp.
    const auto folder = AppBrand::privateTempFolder();
    const auto stem = juce::String (route.fileStem);
    const auto promptFile = LocalAgentProcess::writeNewPrivateFile (folder, stem + "-prompt", ".txt", withCrLfLineBreaks (promptText));
    if (promptFile == juce::File())
    {
        result.error = L10n::text ("Failed to write the ", "") + juce::String (route.shortName)
                     + L10n::text (" prompt file.", " のプロンプトファイルを書き込めませんでした。");
        return result;
    }
    // Without its own error file the agent's diagnostics are dropped; the request still runs.
    const auto stderrFile = LocalAgentProcess::writeNewPrivateFile (folder, stem + "-stderr", ".txt", {});

    const auto executable = LocalAgentProcess::lookUpAgent (route.agent, true);
    ChildProcessGroup process;
    if (executable.isEmpty()
        || ! LocalAgentProcess::startLocalCliProcess (process, workspace, executable, modelOverride, promptFile,
                                                      route.passesEffort ? settings.reasoningEffort : juce::String(), stderrFile))
    {
        promptFile.deleteFile();
        stderrFile.deleteFile();
        result.error = L10n::isJapanese()
                         ? name + juce::String::fromUTF8 (" を起動できませんでした。`") + route.programName
                               + juce::String::fromUTF8 ("` がインストールされ、PATH に入っているか確かめてください。")
                         : "Could not launch the " + name + ". Is `" + route.programName + "` installed and on PATH?";
        return result;
    }

    const auto outcome = LocalAgentProcess::readLocalCliProcessOutput (process, callbacks.onContentDelta,
                                                                       callbacks.shouldCancel,
                                                                       settings.transportLimits.localAgentTimeoutMs);
    promptFile.deleteFile();
    const auto errorText = stderrFile.loadFileAsString().trim();
    stderrFile.deleteFile();

    const auto output = outcome.output.trim();
    const auto exitCode = process.exitCode();
    if (outcome.cancelled)
    {
        result.error = name + L10n::text (" request was cancelled.", " のリクエストを取り消しました。");
    }
    else if (outcome.timedOut)
    {
        result.error = name + L10n::text (" timed out (", " が時間内に応答しませんでした（")
                     + juce::String ((settings.transportLimits.localAgentTimeoutMs + 999) / 1000) + L10n::text ("s).", "秒）。");
    }
    else if (exitCode != 0)
    {
        juce::Logger::writeToLog ("[AI] " + juce::String (route.logName) + " CLI exit=" + juce::String (exitCode)
                                  + " stdoutChars=" + juce::String (output.length())
                                  + " stderr=" + errorText.substring (0, 600));
        result.error = name + L10n::text (" failed (exit code ", " が失敗しました（終了コード ") + juce::String (exitCode)
                     + L10n::text (")", "）");
        const auto& detail = errorText.isNotEmpty() ? errorText : output;
        if (detail.isNotEmpty())
            result.error << ": " << detail.substring (0, 300);
    }
    else if (output.isNotEmpty())
    {
        result.content = result.rawResponse = output;
    }
    else
    {
        result.error = name + L10n::text (" returned no output (exit code 0)", " の出力がありませんでした（終了コード 0）");
        if (errorText.isNotEmpty())
            result.error << ": " << errorText.substring (0, 300);
    }
    return result;
}
