/*
 * Drives the suggestion engine with local command-line agents, from the model id to the result or
 * error the caller gets. Ids are first sorted by agent and split into an override and a label. The
 * request tests then put a script named like the agent into a temporary bin folder, call the
 * engine and compare the result, and in places the status and the streamed text. A request keeps
 * its prompt and error output in files while it runs, so some tests end by checking that these are
 * gone.
 */
#include "ai/FakeAgents.h"
#include "ai/EngineSettings.h"
#include "ai/TransportTestSupport.h"
#include "app/foundation/AppBrand.h"

#include <gtest/gtest.h>

using namespace TransportTestSupport;

namespace
{
    // A fake agent that reports how it was run, then echoes the prompt it read.
    constexpr const char* kReportingAgent =
        "printf 'ARGS:%s\\n' \"$*\"\n"
        "stat -c 'FOLDER:%a' \"$XDG_RUNTIME_DIR/brindlestave\"\n"
        "for f in \"$XDG_RUNTIME_DIR\"/brindlestave/brindlestave-*; do stat -c 'FILE:%a:%n' \"$f\"; done\n"
        "echo \"PWD:$(pwd)\"\n"
        "echo PROMPT:\n"
        "cat";

    juce::File workspace() { return AppBrand::appDataRoot().getChildFile ("ai-cli-workspace"); }

    // Looks in the private folder and in the system's temporary folder, so a request file left in
    // either place shows up. Names are matched by prefix and subfolders are not entered.
    juce::StringArray leftoverRequestFiles()
    {
        juce::StringArray names;
        for (const auto& folder : { AppBrand::privateTempFolder(), juce::File::getSpecialLocation (juce::File::tempDirectory) })
            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "brindlestave-*"))
                names.add (entry.getFile().getFileName());
        return names;
    }
}

TEST (LocalCliAgents, ModelIdsAndTheirOverrides)
{
    struct Case { const char* id; bool codex, claude, cursor; const char* override; const char* label; };
    // Case and outer blanks do not count, and the override comes back in lower case: "
    // Local/Claude-CLI/Opus " gives opus. The agent's name must be whole, so local/claude-clix
    // belongs to none. The label drops a leading claude- or cursor- from the override, as in
    // "Claude opus-5", and is empty for codex ids.
    const Case cases[] = {
        { " Local/Claude-CLI/Opus ", false, true, false, "opus", "Claude Opus" },
        { "local/claude-cli/claude-opus-5", false, true, false, "claude-opus-5", "Claude opus-5" },
        { "local/claude-cli/claude-sonnet", false, true, false, "claude-sonnet", "Claude Sonnet" },
        { "claude-cli", false, true, false, "", "Claude Code" },
        { "local/claude-cli", false, true, false, "", "Claude Code" },
        { "local/cursor-cli/cursor-grok-4.5-high", false, false, true, "cursor-grok-4.5-high", "Cursor grok-4.5-high" },
        { "cursor-cli", false, false, true, "", "Cursor Agent" },
        { "local/cursor-cli/GPT-5", false, false, true, "gpt-5", "Cursor gpt-5" },
        { "local/codex-app-server", true, false, false, "", "" },
        { "codex/app-server", true, false, false, "", "" },
        { "CODEX-APP-SERVER", true, false, false, "", "" },
        { "local/codex-app-server/gpt-5.5-mini ", true, false, false, "gpt-5.5-mini", "" },
        { "local/claude-clix", false, false, false, "", "" },
        { "anthropic/claude-3.5-sonnet", false, false, false, "", "" },
        { "", false, false, false, "", "" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (AISuggestionEngine::isLocalCodexAppServerModel (c.id), c.codex) << c.id;
        EXPECT_EQ (AISuggestionEngine::isLocalClaudeCliModel (c.id), c.claude) << c.id;
        EXPECT_EQ (AISuggestionEngine::isLocalCursorCliModel (c.id), c.cursor) << c.id;
        // Ids that belong to no agent fall through to the Cursor getter, which must give empty
        // text for them.
        const auto override = c.codex ? AISuggestionEngine::getLocalCodexAppServerModelOverride (c.id)
                            : c.claude ? AISuggestionEngine::getLocalClaudeCliModelOverride (c.id)
                                       : AISuggestionEngine::getLocalCursorCliModelOverride (c.id);
        EXPECT_EQ (override, c.override) << c.id;
        EXPECT_EQ (AISuggestionEngine::getLocalCliCompactLabel (c.id), c.label) << c.id;
    }
}

TEST (LocalCliAgents, RetiredModelIdsAreMigrated)
{
    struct Case { const char* stored; const char* migrated; };
    // Retired names are matched exactly, so Grok with a capital stays. Outer blanks are trimmed
    // even when nothing is migrated.
    const Case cases[] = {
        { "local/cursor-cli/grok", "local/cursor-cli/cursor-grok-4.5-high" },
        { " local/cursor-cli/grok-4.5 ", "local/cursor-cli/cursor-grok-4.5-high" },
        { "local/cursor-cli/Grok", "local/cursor-cli/Grok" },
        { " openai/gpt-5 ", "openai/gpt-5" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (AISuggestionEngine::migrateLegacyModelId (c.stored), c.migrated) << c.stored;
}

TEST (LocalCliAgents, ClaudeRunsInTheWorkspaceWithAPrivatePromptFile)
{
    FakeAgents::ScopedBin bin;
    bin.add ("claude", kReportingAgent);
    AISuggestionEngine engine;
    // The capital and the blank must be gone when the effort reaches the command line as high.
    engine = reconfigured (engine, [&] (auto& s) { s.reasoningEffort = "High "; });
    CallbackLog log;

    const auto result = engine.requestLocalClaudeCliCompletion ("local/claude-cli/Opus", "SYSTEM\nRULES", "USER", log.callbacks());

    ASSERT_EQ (result.error, "");
    const auto& output = result.content;
    EXPECT_TRUE (output.contains ("ARGS:-p --output-format text --model opus --effort high\n")) << output;
    // The script reads these modes while the request is still running. 700 on the folder and 600
    // on the files keep the prompt from other ordinary users.
    EXPECT_TRUE (output.contains ("FOLDER:700\n")) << output;
    EXPECT_TRUE (output.contains ("FILE:600:" + AppBrand::privateTempFolder().getChildFile ("brindlestave-claude-prompt.txt").getFullPathName()))
        << output;
    EXPECT_TRUE (output.contains ("FILE:600:" + AppBrand::privateTempFolder().getChildFile ("brindlestave-claude-stderr.txt").getFullPathName()))
        << output;
    EXPECT_TRUE (output.contains ("PWD:" + workspace().getFullPathName() + "\n")) << output;
    // A line of three dashes parts the system text from the user text, and line feeds reach the
    // agent as carriage return plus line feed, even the one inside the system text.
    EXPECT_TRUE (output.endsWith ("PROMPT:\nSYSTEM\r\nRULES\r\n\r\n---\r\n\r\nUSER")) << output;
    EXPECT_EQ (result.rawResponse, result.content);
    // The streamed pieces may carry outer blanks that the result has lost, hence the trim.
    EXPECT_EQ (log.allContent().trim(), output);
    EXPECT_EQ (log.status, juce::StringArray ({ "Running Claude Code CLI..." }));
    EXPECT_TRUE (leftoverRequestFiles().isEmpty()) << leftoverRequestFiles().joinIntoString (", ");
}

TEST (LocalCliAgents, CursorAgentGetsNoEffortAndOnlySafeModelNames)
{
    FakeAgents::ScopedBin bin;
    // One model id below holds a command substitution that would create this file if a shell ran
    // it.
    const auto marker = bin.path().getChildFile ("pwned");
    bin.add ("cursor-agent", "printf 'ARGS:%s' \"$*\"");
    AISuggestionEngine engine;
    engine = reconfigured (engine, [&] (auto& s) { s.reasoningEffort = "high"; });

    struct Case { juce::String modelId; const char* args; };
    // A model name that is not accepted is left out and the request still runs. The effort is set
    // to high in the engine, yet must not appear among the arguments.
    const Case cases[] = {
        { "local/cursor-cli/gpt-5", "ARGS:-p --output-format text --model gpt-5" },
        { "local/cursor-cli", "ARGS:-p --output-format text" },
        { "local/cursor-cli/x$(touch " + marker.getFullPathName() + ")", "ARGS:-p --output-format text" },
        { "local/cursor-cli/two words", "ARGS:-p --output-format text" },
    };
    for (const auto& c : cases)
    {
        CallbackLog log;
        const auto result = engine.requestLocalCursorCliCompletion (c.modelId, {}, "USER", log.callbacks());
        EXPECT_EQ (result.content, c.args) << c.modelId;
        EXPECT_EQ (log.status, juce::StringArray ({ "Running Cursor Agent CLI..." }));
    }
    EXPECT_FALSE (marker.exists());
}

TEST (LocalCliAgents, AgentFailuresBecomeErrors)
{
    struct Case
    {
        const char* name;
        const char* script;          // nullptr: the agent is not installed
        int timeoutMs;
        bool cancelOnOutput;
        const char* content;
        const char* error;
    };
    // Standard error is preferred as the detail, so exit code 3 is told with "model not available"
    // and not with "partial"; standard output serves when there is none. Blanks alone count as no
    // output, even with exit code 0. A limit of 600 ms is worded as 1s. In the last case a
    // background subshell holds the output open for 3 seconds after the agent has ended, and the
    // reply must come without its late line.
    const Case cases[] = {
        { "exit code with standard error", "echo partial\necho 'model not available' >&2\nexit 3", 20000, false, "",
          "Claude Code CLI failed (exit code 3): model not available" },
        { "exit code with output only", "echo 'half a score'\nexit 2", 20000, false, "",
          "Claude Code CLI failed (exit code 2): half a score" },
        { "only blanks on standard output", "printf '  \\n\\t\\n'\necho warning >&2", 20000, false, "",
          "Claude Code CLI returned no output (exit code 0): warning" },
        { "silent", "exit 0", 20000, false, "", "Claude Code CLI returned no output (exit code 0)" },
        { "not installed", nullptr, 20000, false, "",
          "Could not launch the Claude Code CLI. Is `claude` installed and on PATH?" },
        { "runs past its time", "echo thinking\nwhile :; do sleep 1; done", 600, false, "", "Claude Code CLI timed out (1s)." },
        { "cancelled", "echo thinking\nwhile :; do sleep 1; done", 20000, true, "", "Claude Code CLI request was cancelled." },
        { "leaves a helper holding the output", "(sleep 3; echo late) &\necho reply", 20000, false, "reply", "" },
    };

    for (const auto& c : cases)
    {
        FakeAgents::ScopedBin bin;
        if (c.script != nullptr)
            bin.add ("claude", c.script);
        AISuggestionEngine engine;
        engine = reconfigured (engine, [&] (auto& s) { s.transportLimits.localAgentTimeoutMs = c.timeoutMs; });
        CallbackLog log;
        // Waiting for content makes sure that the agent is running when the cancel comes.
        if (c.cancelOnOutput)
            log.cancelWhen = [&log] { return ! log.content.isEmpty(); };

        const auto result = engine.requestLocalClaudeCliCompletion ("local/claude-cli", "SYS", "USER", log.callbacks());
        EXPECT_EQ (result.content, c.content) << c.name;
        EXPECT_EQ (result.error, c.error) << c.name;
        // The request files have to go on the failing ways out too.
        EXPECT_TRUE (leftoverRequestFiles().isEmpty()) << c.name;
    }
}

TEST (LocalCliAgents, ComposeWithALocalAgentNeedsNoKey)
{
    FakeAgents::ScopedBin bin;
    // The reply stands between single quotes in the script, so it must contain no apostrophe.
    bin.add ("claude", "cat > /dev/null\necho '" + twoActionReply() + "'");
    AISuggestionEngine engine;
    CallbackLog log;
    const auto result = engine.suggest ("", "local/claude-cli", "a bass line", MusicProject(), 0,
                                        AISuggestionEngine::SuggestionFormat::json, log.callbacks());

    // The two actions in the reply become two suggestions. The script reports no token count, so
    // the total stays 0.
    EXPECT_EQ (result.error, "");
    EXPECT_EQ (result.suggestions.size(), 2u);
    EXPECT_EQ (result.totalTokens, 0);
}
