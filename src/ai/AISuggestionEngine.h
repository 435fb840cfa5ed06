#pragma once

#include "ai/AIResults.h"
#include "ai/parsing/ReplyParsers.h"
#include "ai/transport/StreamingHttpClient.h"
#include "model/MusicProject.h"
#include "model/RecentInstrumentsManager.h"

#include <functional>
#include <vector>

class InstrumentTemplateManager;
class VstCollectionManager;

/** The assistant's engine: prompts, transports, reply parsing and the offline composer.
    One engine serves one request on one worker thread. Its implementation is spread over the
    sub-folders of ai/ by concern (prompts, transport, parsing, compose). */
class AISuggestionEngine
{
public:
    using SuggestionFormat = ::SuggestionFormat;

    /** The optional callbacks of one request; an unset member is never called. */
    struct StreamCallbacks
    {
        std::function<void (const juce::String&)> onContentDelta;     // a piece of reply text
        std::function<void (const juce::String&)> onReasoningDelta;   // a piece of reasoning text
        std::function<void (const juce::String&)> onStatus;           // a one-line status text
        std::function<bool()> shouldCancel;                           // polled from any thread
    };

    /** One earlier turn of the conversation. */
    struct ChatTurn
    {
        juce::String role;      // "user" or "assistant"
        juce::String content;
    };

    /** A file attached to a request: inline text when mimeType is empty, else media bytes. */
    struct PromptAttachment
    {
        juce::String name;        // file name shown to the model
        juce::String text;        // a text file's content or a MIDI file description
        juce::String mimeType;    // "image/..." and "audio/..." travel as media
        juce::MemoryBlock data;
    };

    /** Time limits of one request. */
    struct TransportLimits
    {
        int httpConnectTimeoutMs = 120000;
        int httpIdleTimeoutMs = 600000;     // longest silence of a chat service once connected
        int localAgentTimeoutMs = 240000;   // Claude Code, Cursor Agent, and the Codex client's own limit
        int codexTimeoutMs = 260000;        // the whole Codex route
    };

    /** What one request is set up with. The caller fills it and hands it to the constructor;
        entry points never change it. */
    struct Settings
    {
        juce::String serverBaseUrl;                                   // non-empty: the vendor service route
        juce::String userInstructions;                                // appended to every system prompt
        std::vector<RecentInstrumentEntry> recentInstruments;         // newest first, offered for reuse
        juce::String reasoningEffort;
        juce::StringArray installedVstInstruments;                    // offered to the model by name
        bool offlineFallbackEnabled = false;
        bool editLock = false;                                        // the user locked the request to editing in place
        const InstrumentTemplateManager* templateManager = nullptr;   // not owned; outlives the engine; may be null
        const VstCollectionManager* trackPresetManager = nullptr;     // not owned; outlives the engine; may be null
        juce::StringPairArray rolePresetMap { true };                 // role or type -> preset, keys ignore case
        std::vector<ChatTurn> conversationHistory;
        std::vector<PromptAttachment> attachments;
        TransportLimits transportLimits;
        /** The user's own words, when the request text carries context blocks after them: the
            offline composers read these, not the context's words. Empty: the request text. */
        juce::String userWords;
    };

    /** The settings, the vendor service address without trailing slashes; without role presets
        given, those of the data folder's template file. */
    explicit AISuggestionEngine (Settings settings);
    AISuggestionEngine();

    const Settings& getSettings() const noexcept { return settings; }

    /** The name of a format in log lines (see ReplyParsers::formatLogName). */
    static juce::String formatLogName (SuggestionFormat format) { return ReplyParsers::formatLogName (format); }

    /** Fills rolePresetMap from "instrument-templates.json" in the data folder. */
    bool loadInstrumentTemplatesFromAppData();

    /** Replaces rolePresetMap with the text properties of a JSON object file; a missing file or
        other JSON leaves it as it was. True when the map then holds at least one entry. */
    bool loadInstrumentTemplates (const juce::File& file);

    //==============================================================================================
    // Request messages: history, attachments and the local agents' prompt text.

    /** The text unchanged, or its first `cap` characters followed by "…[truncated]". */
    static juce::String truncateForPromptCap (const juce::String& text, int cap);

    /** The last 12 user and assistant turns with content, each capped at 8000 characters. */
    std::vector<ChatTurn> collectCappedHistoryTurns() const;

    /** Appends {"role", "content"} objects for collectCappedHistoryTurns(). */
    void appendConversationHistoryToMessages (juce::Array<juce::var>& messages) const;

    /** The user text followed by the inline-text attachments in fenced blocks, within the caps. */
    juce::String buildUserContentWithAttachments (const juce::String& userText) const;

    /** A plain string, or an array of a text part followed by image and audio parts. */
    juce::var buildUserMessageContentVar (const juce::String& userText) const;

    /** Writes the image attachments into a fresh private folder under workspace/attachments
        (0700 folders, 0600 files), after removing folders there older than an hour. */
    juce::StringArray writeImageAttachmentsToDir (const juce::File& workspace) const;

    /** History, image file list and text attachments as plain text for a local agent. */
    juce::String buildCliContextPrefix (const juce::StringArray& imagePaths) const;

    /** buildCliContextPrefix followed by the user text. */
    juce::String buildCliUserPrompt (const juce::String& userText, const juce::StringArray& imagePaths) const;

    /** A text summary of a Standard MIDI File (header, tracks, up to 2000 note lines); empty when
        the file cannot be read. */
    static juce::String describeMidiFileForPrompt (const juce::File& midiFile);

    //==============================================================================================
    // Request intent. The tests are plain substring tests: Japanese words on the trimmed request,
    // English words on its lower-cased form; an empty request fails every test.

    /** Continue or extend the song after its end. */
    static bool promptLooksLikeAppendRequest (const juce::String& request);
    /** Start a new piece (never when the request asks to fix or rearrange). */
    static bool promptLooksLikeNewSongRequest (const juce::String& request);
    /** Change the existing music in place (never an append or new-song request). */
    static bool promptLooksLikeArrangeEditRequest (const juce::String& request);
    /** Add parts that play alongside the existing music (never an append request). */
    static bool promptLooksLikeAccompanimentRequest (const juce::String& request);

    /** The intent named on a reply's "INTENT:" line ("edit_in_place", "append_continuation",
        "add_accompaniment" or "new_song"); empty when no line declares one. */
    static juce::String parseDeclaredIntent (const juce::String& reply);

    /** The prompt section that makes the model declare its intent; empty for a song without tracks. */
    static juce::String buildIntentProtocolSection (const MusicProject& project, bool editLocked);
    /** The in-place editing rules, for an arrangement edit request (or `force`) on a song with tracks. */
    static juce::String buildArrangeEditPolicySection (const juce::String& request, const MusicProject& project, bool force);
    /** The rules for parallel new parts, for an accompaniment request (or `force`) on a song with tracks. */
    static juce::String buildAccompanimentPolicySection (const juce::String& request, const MusicProject& project, bool force);

    /** Whether parsed actions give every new track notes and cover the existing song, or the length
        `request` names (ComposeLengthTarget::requestedBars); otherwise false with an English problem
        text for the model and, when `problemForUser` is given, the same problem for the user in the
        interface language (tracks named as the user knows them). */
    static bool evaluateComposeCompleteness (const std::vector<AISuggestion>& suggestions, const MusicProject& project,
                                             const juce::String& request, juce::String& problem,
                                             juce::String* problemForUser = nullptr);

    //==============================================================================================
    // System prompts: one per reply format, built from a fixed text, the song's grid, the user's
    // libraries and instructions, and the intent and policy sections.

    /** The prompt of `format`; any value other than the blueprint, lane and compact formats gets
        the catalogue prompt. Only the policy sections read `request`. */
    juce::String buildSystemPrompt (const MusicProject& project, SuggestionFormat format, const juce::String& request) const;
    juce::String buildCatalogueSystemPrompt (const MusicProject& project, const juce::String& request) const;
    juce::String buildMarkdownBlueprintSystemPrompt (const MusicProject& project, const juce::String& request) const;
    juce::String buildLaneScoreSystemPrompt (const MusicProject& project, const juce::String& request) const;
    juce::String buildCompactPitchSystemPrompt (const MusicProject& project, const juce::String& request) const;

    /** The template library's section, else the role presets; empty when there are neither. */
    juce::String getInstrumentTemplatesPromptSection() const;

    /** Recently used and installed instruments as a choice of instruments, in lane (inst=...) or
        Markdown syntax; empty when there are neither. */
    juce::String buildInstrumentAccessPromptSection (bool laneSyntax) const;

    //==============================================================================================
    // Project context and user prompt.

    /** The "# TESK_CONTEXT v1" Markdown rendering of a (tab-scoped) song. */
    juce::String renderProjectContextMarkdown (const MusicProject& project) const;

    /** The shorter "# TESK_PROJECT_BLUEPRINT_CONTEXT v1" rendering used by the blueprint format. */
    juce::String renderProjectBlueprintContextMarkdown (const MusicProject& project) const;

    /** The user prompt of `format`: the request with the matching project description. */
    juce::String buildUserPrompt (const juce::String& request, const MusicProject& project, SuggestionFormat format) const;

    /** The request that remixes an earlier generation's prompt into a fresh arrangement. */
    static juce::String buildHistoryRemixPrompt (const juce::String& previousPrompt);

    //==============================================================================================
    // Tools offered to the model in the tool-calling modes.

    /** The fifteen function tools as an array in the chat API's function-calling form; new on every call. */
    static juce::var buildChatToolDefinitions();

    //==============================================================================================
    // Offline composer: deterministic edit actions when no model answers.

    /** A fixed arrangement for a song without tracks, else one continuation clip per track of
        notes (none for audio tracks) from the song's next bar line, in the song's metre; chosen
        from the request's words; marked "offline_fallback" with `reason`. */
    AISuggestionResult buildOfflineFallbackSuggestionResult (const juce::String& request, const MusicProject& project,
                                                             SuggestionFormat format, const juce::String& reason) const;

    /** A compose tool call for a request that asks for music (a continuation in any of its
        forms included), else an explanation only. */
    ChatToolResult buildOfflineFallbackToolResult (const juce::String& request, const juce::String& reason) const;

    /** What the offline composers read of a request: the user's own words when the settings give
        them, else the request text. */
    juce::String offlineRequest (const juce::String& request) const;

    //==============================================================================================
    // Requests. Each blocks the calling thread until the reply has ended, the cancel poll returned
    // true (every route honours it) or a time limit passed; failures come back as English error
    // texts (the vendor's rate-limit text in the interface language) in the result record, never
    // as exceptions. Callbacks run on the calling thread.


    /** The compose request: builds the prompts, sends them (once more when the reply parses to
        nothing) and parses the reply into edit actions; falls back to the offline composer when
        that is enabled and no usable reply came. `apiToken` is the vendor sign-in token or the
        user's OpenRouter key (empty for local agents); `maxTokens` 0 or less sends no limit. */
    AISuggestionResult suggest (const juce::String& apiToken, const juce::String& modelId, const juce::String& request,
                                const MusicProject& project, int maxTokens, SuggestionFormat format,
                                StreamCallbacks callbacks) const;

    /** One text completion: a local agent chosen by the model id, else the vendor's chat proxy
        (when serverBaseUrl is set) or OpenRouter, streamed as server-sent events. */
    AITextResult requestTextCompletion (const juce::String& apiToken, const juce::String& modelId,
                                        const juce::String& systemPrompt, const juce::String& userPrompt,
                                        int maxTokens, StreamCallbacks callbacks) const;

    /** A plain chat turn: requestTextCompletion with the same arguments. */
    AITextResult chat (const juce::String& apiToken, const juce::String& modelId, const juce::String& systemPrompt,
                       const juce::String& userPrompt, int maxTokens, StreamCallbacks callbacks) const;

    /** A chat turn in which the model may call `tools` (an array of function definitions). */
    ChatToolResult chatWithTools (const juce::String& apiToken, const juce::String& modelId,
                                  const juce::String& systemPrompt, const juce::String& userPrompt,
                                  const juce::var& tools, int maxTokens, StreamCallbacks callbacks) const;

    /** The tool chat's transport: the tools in the request's "tools" field over HTTP (not
        streamed), or described in the system prompt of a local agent and read back from its text. */
    ChatToolResult requestTextCompletionWithTools (const juce::String& apiToken, const juce::String& modelId,
                                                   const juce::String& systemPrompt, const juce::String& userPrompt,
                                                   const juce::var& tools, int maxTokens, StreamCallbacks callbacks) const;

    /** The OpenRouter service's origin: BRINDLESTAVE_OPENROUTER_URL when set and not blank (for
        tests and proxies), else https://openrouter.ai; never with a trailing "/". */
    static juce::String openRouterBaseUrl();

    //==============================================================================================
    // Local command-line agents. The model-id tests trim and lower-case the id; an id may carry a
    // model name after its prefix ("local/claude-cli/opus"), the agent's model override.

    static bool isLocalCodexAppServerModel (const juce::String& modelId);
    static bool isLocalClaudeCliModel (const juce::String& modelId);
    static bool isLocalCursorCliModel (const juce::String& modelId);
    /** Any of the three local agents: the request runs a program here, not a web service. */
    static bool isLocalAgentModel (const juce::String& modelId);
    static juce::String getLocalCodexAppServerModelOverride (const juce::String& modelId);
    static juce::String getLocalClaudeCliModelOverride (const juce::String& modelId);
    static juce::String getLocalCursorCliModelOverride (const juce::String& modelId);

    /** A stored model id with retired ids replaced by their successors; trimmed. */
    static juce::String migrateLegacyModelId (const juce::String& modelId);

    /** The short label of a Claude Code or Cursor Agent model button ("Claude Opus"); empty for
        any other id. */
    static juce::String getLocalCliCompactLabel (const juce::String& modelId);

    /** Whether the agent's program is installed; answered from a process-wide cache unless
        `forceRefresh` (every request searches again). */
    static bool isLocalClaudeCliAvailable (bool forceRefresh);
    static bool isLocalCursorCliAvailable (bool forceRefresh);

    /** The agent's reply to the prompts, run in the data folder's "ai-cli-workspace". */
    AITextResult requestLocalClaudeCliCompletion (const juce::String& modelId, const juce::String& systemPrompt,
                                                  const juce::String& userPrompt, StreamCallbacks callbacks) const;
    AITextResult requestLocalCursorCliCompletion (const juce::String& modelId, const juce::String& systemPrompt,
                                                  const juce::String& userPrompt, StreamCallbacks callbacks) const;

    /** The Codex CLI's reply through the generated Node.js client; `requestKind` "tool_call" asks
        for a tool-call payload, empty for music text. */
    AITextResult requestLocalCodexAppServerCompletion (const juce::String& modelId, const juce::String& systemPrompt,
                                                       const juce::String& userPrompt, int maxTokens,
                                                       StreamCallbacks callbacks, const juce::String& requestKind) const;

    //==============================================================================================
    // Reply parsing (see ReplyParsers).

    static std::vector<AISuggestion> parseAssistantContent (const juce::String& content, SuggestionFormat format, int projectPpq)
    {
        return ReplyParsers::parseAssistantContent (content, format, projectPpq);
    }
    static std::vector<AISuggestion> parseLaneScoreFormat (const juce::String& text, int projectPpq)
    {
        return ReplyParsers::parseLaneScoreFormat (text, projectPpq);
    }
    static std::vector<AISuggestion> parseCompactPitchFormat (const juce::String& text, int projectPpq)
    {
        return ReplyParsers::parseCompactPitchFormat (text, projectPpq);
    }
    static std::vector<AISuggestion> parseMarkdownSuggestions (const juce::String& text)  { return ReplyParsers::parseMarkdownSuggestions (text); }
    static std::vector<AISuggestion> parseJsonSuggestions (const juce::String& text)      { return ReplyParsers::parseJsonSuggestions (text); }

private:
    struct LocalCliRoute;

    Settings settings;

    AITextResult requestLocalCliCompletion (const LocalCliRoute& route, const juce::String& modelOverride,
                                            const juce::String& systemPrompt, const juce::String& userPrompt,
                                            const StreamCallbacks& callbacks) const;

    /** The chat-completions body shared by the text and tool routes. */
    juce::var buildChatRequestBody (const juce::String& modelId, const juce::String& systemPrompt,
                                    const juce::String& userPrompt, int maxTokens, bool stream,
                                    const juce::var& tools) const;

    /** Posts a chat body to the proxy or OpenRouter with the bearer token and this engine's limits. */
    StreamingHttpClient::Result postChatRequest (const juce::var& body, const juce::String& apiToken,
                                                 const StreamCallbacks& callbacks,
                                                 std::function<void()> onConnected,
                                                 const std::function<void (const char*, size_t)>& onData) const;

    /** The error of a transfer that was cancelled, timed out or cut off; empty for any other. */
    juce::String transferFailureText (const StreamingHttpClient::Result& transfer) const;
};
