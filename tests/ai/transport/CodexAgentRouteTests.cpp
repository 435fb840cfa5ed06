/*
 * Runs the engine's local Codex route with small shell scripts standing in for the programs it
 * starts. The engine puts a client script and a request file into a private temporary folder and
 * runs the script with node; the script starts codex, feeds it the prompt and prints JSON lines,
 * which the engine turns into statuses, content and errors. A fake codex therefore tests the real
 * client script and needs a real Node.js, while a fake node tests just the engine's reading of the
 * output. The tests share environment variables and that one folder, so they cannot run side by
 * side within a process.
 */
#include "ai/FakeAgents.h"
#include "ai/EngineSettings.h"
#include "ai/TransportTestSupport.h"
#include "app/foundation/AppBrand.h"

#include <gtest/gtest.h>

using namespace TransportTestSupport;

namespace
{
    // A fake Codex CLI: keeps its arguments, its prompt, the modes of the client's files and a copy
    // of the request in $FAKE_CODEX_DIR, then writes $FAKE_CODEX_REPLY as its last message.
    constexpr const char* kRecordingCodex =
        "printf '%s\\n' \"$@\" > \"$FAKE_CODEX_DIR/args.txt\"\n"
        "cat > \"$FAKE_CODEX_DIR/prompt.txt\"\n"
        "while [ $# -gt 0 ]; do [ \"$1\" = --output-last-message ] && last=\"$2\"; shift; done\n"
        "request=\"${last%.last-message.txt}\"\n"
        "cp \"$request\" \"$FAKE_CODEX_DIR/request.json\"\n"
        "stat -c '%a' \"$(dirname \"$request\")\" \"$request\" \"$(dirname \"$request\")\"/*.mjs > \"$FAKE_CODEX_DIR/modes.txt\"\n"
        "echo 'codex progress output'\n"
        "printf '%s' \"$FAKE_CODEX_REPLY\" > \"$last\"";

    // Has to name the same folder the engine uses. A folder that does not exist also counts zero
    // children, so a wrong name here would make the clean-up checks pass for nothing; the
    // isDirectory check in the first test guards against that.
    juce::File codexFolder() { return AppBrand::privateTempFolder().getChildFile ("BrindlestaveCodex"); }

    // Members are built in the order they are declared, and recordVariable reads the path of
    // record, so record has to stay above it.
    struct CodexFixture
    {
        CodexFixture()
            : record (TestSupport::freshFolder ("codex-record")),
              recordVariable ("FAKE_CODEX_DIR", record.getFullPathName()),
              replyVariable ("FAKE_CODEX_REPLY", "TESK score")
        {
            // This limit is handed to the client script, as timeoutMs in the request, while
            // codexTimeoutMs is how long the engine itself waits for the script. The script's
            // limit is the shorter one, 20 s against 30 s, so it can stop codex and report that
            // before the engine gives up on it.
            engine = reconfigured (engine, [&] (auto& s) { s.transportLimits.localAgentTimeoutMs = 20000; });
            engine = reconfigured (engine, [&] (auto& s) { s.transportLimits.codexTimeoutMs = 30000; });
        }

        // A file that was never written reads as an empty string, so a fake that did not run shows
        // up as a failed comparison.
        juce::String recorded (const char* name) const { return record.getChildFile (name).loadFileAsString(); }

        FakeAgents::ScopedBin bin;
        juce::File record;
        TestSupport::ScopedEnvironmentVariable recordVariable, replyVariable;
        AISuggestionEngine engine;
    };
}

TEST (CodexAgentRoute, RunsCodexThroughTheClientScript)
{
    CodexFixture fixture;
    fixture.bin.add ("codex", kRecordingCodex);
    fixture.engine = reconfigured (fixture.engine, [&] (auto& s) { s.reasoningEffort = "high"; });
    CallbackLog log;

    // The part of the id after the last slash names the Codex model and is put into lower case:
    // GPT-5.5-Mini goes to codex as gpt-5.5-mini, while the request keeps the id as given.
    const auto result = fixture.engine.requestLocalCodexAppServerCompletion ("local/codex-app-server/GPT-5.5-Mini", "SYS",
                                                                             "USER", 4000, log.callbacks(), {});

    EXPECT_EQ (result.error, "");
    EXPECT_EQ (result.content, "TESK score");
    EXPECT_EQ (result.rawResponse, "TESK score");
    EXPECT_EQ (log.content, juce::StringArray ({ "TESK score" }));
    // The first two texts come from the engine. The third is a status line printed by the client
    // script, which is why the tests with a fake node count from two.
    EXPECT_EQ (log.status, juce::StringArray ({ "Starting local Codex composer...", "Composing with local Codex",
                                                "Running Codex gpt-5.5-mini composer..." }));

    // The fake wrote one argument per line. Argument 12 is the path of the last-message file,
    // which depends on the machine, so it is checked by its beginning and then replaced before the
    // whole line is compared. The closing "-" makes codex read its prompt from standard input,
    // where the fake picks it up.
    auto args = juce::StringArray::fromLines (fixture.recorded ("args.txt").trimEnd());
    const auto lastMessage = args[12];
    EXPECT_TRUE (lastMessage.startsWith (codexFolder().getChildFile ("codex-app-server-request.json").getFullPathName()));
    args.set (12, "<last>");
    EXPECT_EQ (args.joinIntoString (" "), "exec --ignore-user-config --skip-git-repo-check --ignore-rules --ephemeral "
                                          "--sandbox read-only -c approval_policy=never --model gpt-5.5-mini "
                                          "--output-last-message <last> -c model_reasoning_effort=high -");

    EXPECT_EQ (fixture.recorded ("prompt.txt"),
               "This is a music composition request for a DAW prototype.\n"
               "Do not run commands, inspect files, edit files, or explain your process.\n"
               "Return only the requested machine-readable music text format.\n\nSYSTEM PROMPT\nSYS\n\nUSER PROMPT\nUSER");
    EXPECT_EQ (fixture.recorded ("request.json"),
               R"({"model": "local/codex-app-server/GPT-5.5-Mini", "codexModel": "gpt-5.5-mini", "systemPrompt": "SYS", )"
               R"("userPrompt": "USER", "maxTokens": 4000, "timeoutMs": 20000, "reasoningEffort": "high"})");
    // One line each for the folder, the request and the script, in the order the fake passes them
    // to stat. Only the owner may read them, as the request holds the prompts. A second .mjs file
    // in the folder would add a fourth line.
    EXPECT_EQ (fixture.recorded ("modes.txt"), "700\n600\n600\n");

    // The script, the request and the last message are gone; the folder stays.
    EXPECT_TRUE (codexFolder().isDirectory());
    EXPECT_EQ (codexFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (CodexAgentRoute, CodexModelAndEffortChoices)
{
    struct Case { const char* modelId; const char* environmentModel; const char* effort; const char* expectedArgs; };
    // A model in the id wins over the environment variable, as "o9" does over "team-model", and
    // with neither the model is gpt-5.5. The effort "minimal" is passed on to codex, whereas an
    // empty one and "max" add no argument.
    const Case cases[] = {
        { "local/codex-app-server", nullptr, "", "--model gpt-5.5 --output-last-message <last> -" },
        { "codex-app-server", "team-model", "minimal", "--model team-model --output-last-message <last> -c model_reasoning_effort=minimal -" },
        { "local/codex-app-server/o9", "team-model", "max", "--model o9 --output-last-message <last> -" },
    };

    for (const auto& c : cases)
    {
        CodexFixture fixture;
        fixture.bin.add ("codex", kRecordingCodex);
        fixture.engine = reconfigured (fixture.engine, [&] (auto& s) { s.reasoningEffort = c.effort; });
        // A null model removes the variable, which is not the same as setting it to an empty text.
        TestSupport::ScopedEnvironmentVariable model ("KESTRELMOOR_CODEX_MODEL", c.environmentModel != nullptr ? c.environmentModel : "",
                                                      c.environmentModel == nullptr);
        CallbackLog log;
        const auto result = fixture.engine.requestLocalCodexAppServerCompletion (c.modelId, "S", "U", 0, log.callbacks(), {});
        ASSERT_EQ (result.error, "") << c.modelId;

        auto args = juce::StringArray::fromLines (fixture.recorded ("args.txt").trimEnd());
        // The path is replaced while it still has index 12. Removing the first nine arguments, the
        // fixed part checked in the test above, then leaves the list starting at --model.
        args.set (12, "<last>");
        args.removeRange (0, 9);
        EXPECT_EQ (args.joinIntoString (" "), c.expectedArgs) << c.modelId;

        const auto request = juce::JSON::parse (fixture.recorded ("request.json"));
        // The request names a Codex model only when the id does. For the other two ids the field
        // is left out, although codex is still started with a model. The effort is sent as it was
        // set, so "max" stands in the request even though codex does not get it.
        EXPECT_EQ (request.getDynamicObject()->hasProperty ("codexModel"), juce::String (c.modelId).contains ("/o9")) << c.modelId;
        EXPECT_EQ (request.getProperty ("reasoningEffort", {}).toString(), c.effort) << c.modelId;
    }
}

TEST (CodexAgentRoute, CodexFailuresReachTheUser)
{
    struct Case
    {
        const char* name;
        const char* codexScript;   // nullptr: no codex installed
        const char* reply;
        const char* error;
    };
    // The exit code goes into the message in brackets, followed by what codex printed, whether on
    // stderr as in the first case or on stdout as in the second. The hint to log in is added when
    // that output speaks of it. These fakes read their input to the end first, so that they do not
    // exit while the script is still writing the prompt. The last case stores its process id for
    // the check after the loop.
    const Case cases[] = {
        { "sign-in needed", "cat > /dev/null\necho 'Error: not logged in; please login first' >&2\nexit 1", "",
          "Codex composer: Codex exec failed (1). Codex login may be required; run `codex login` in a terminal. "
          "Error: not logged in; please login first" },
        { "other failure", "cat > /dev/null\necho 'quota' \nexit 4", "", "Codex composer: Codex exec failed (4). quota" },
        { "empty reply", "cat > /dev/null\nexit 0", "", "Codex composer returned an empty composition." },
        { "not installed", nullptr, "", "Codex composer: Failed to start codex exec: spawn codex ENOENT" },
        { "never finishes", "echo $$ > \"$FAKE_CODEX_DIR/codex.pid\"\nwhile :; do sleep 1; done", "", "Codex composer: Codex exec timed out" },
    };

    for (const auto& c : cases)
    {
        CodexFixture fixture;
        if (c.codexScript != nullptr)
            fixture.bin.add ("codex", c.codexScript);
        // Shortens only the script's limit; the engine's stays at the fixture's 30 s. The timeout
        // text is thus the script's own "Codex exec timed out" and not the engine's. The limit
        // covers all five cases, so the quick ones have to end within 700 ms as well.
        fixture.engine = reconfigured (fixture.engine, [&] (auto& s) { s.transportLimits.localAgentTimeoutMs = 700; });
        CallbackLog log;
        const auto result = fixture.engine.requestLocalCodexAppServerCompletion ("local/codex-app-server", "S", "U", 0, log.callbacks(), {});
        EXPECT_EQ (result.error, c.error) << c.name;
        EXPECT_EQ (codexFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << c.name;
    }

    // The script's own time limit stopped the agent, and nothing of its group is left.
    const auto pidFile = TestSupport::processRoot().getChildFile ("codex-record/codex.pid");
    EXPECT_FALSE (TestSupport::isProcessAlive (FakeAgents::readPidFile (pidFile)));
}

TEST (CodexAgentRoute, ClientOutputIsReadLineByLine)
{
    struct Case
    {
        const char* name;
        const char* nodeScript;
        bool cancel;
        const char* content;
        const char* error;
        int statusLines;   // status callbacks from the client's own lines
    };
    // Lines that are JSON are taken by their fields, and plain text after a reply is ignored. When
    // there is neither a reply nor an error field, the plain text decides the message: sign-in
    // trouble, a missing program, or else the text itself. A successful reply is trimmed, "  SCORE
    // " to "SCORE", but partial content beside an error keeps its blanks while the error text
    // loses them.
    const Case cases[] = {
        { "status lines, reply, then prose", "echo '{\"status\":\"Warming up\"}'\necho '{\"status\":\" Writing \"}'\n"
          "echo '{\"assistantContent\":\"  SCORE  \"}'\necho 'Goodbye.'", false, "SCORE", "", 2 },
        { "error with partial content", "echo '{\"error\":\" exploded \",\"assistantContent\":\" part \"}'", false, " part ",
          "Codex composer: exploded", 0 },
        { "sign-in text", "echo 'Error: 401 Unauthorized'", false, "", "Codex authentication is required. Sign in to Codex, then retry here.", 0 },
        { "missing program text", "echo 'codex: command not found'", false, "",
          "Codex CLI could not be started. Install or enable Codex, then retry here.", 0 },
        { "other text", "echo 'Segmentation fault'", false, "", "Codex could not start correctly: Segmentation fault", 0 },
        { "nothing", "exit 0", false, "", "Codex produced no response. Open Codex, confirm that you are signed in, then retry here.", 0 },
        { "never ends", "while :; do sleep 1; done", false, "", "Local Codex composer request timed out.", 0 },
        { "cancelled", "echo '{\"status\":\"Thinking\"}'\nwhile :; do sleep 1; done", true, "",
          "Local Codex composer request was cancelled.", 1 },
    };

    for (const auto& c : cases)
    {
        CodexFixture fixture;
        fixture.bin.add ("node", c.nodeScript);
        // Here the engine's own limit is shortened, because a fake node knows nothing of the limit
        // in the request and has to be stopped from outside.
        fixture.engine = reconfigured (fixture.engine, [&] (auto& s) { s.transportLimits.codexTimeoutMs = 700; });
        CallbackLog log;
        // The engine reports two statuses itself, so a third means that the "Thinking" line was
        // delivered while the process was still running. Output held back until the process ended
        // would never trigger the cancel, and the case would time out instead.
        if (c.cancel)
            log.cancelWhen = [&log] { return log.status.size() > 2; };

        const auto result = fixture.engine.requestLocalCodexAppServerCompletion ("local/codex-app-server", "S", "U", 0, log.callbacks(), {});
        EXPECT_EQ (result.content, c.content) << c.name;
        EXPECT_EQ (result.error, c.error) << c.name;
        EXPECT_EQ (log.status.size(), 2 + c.statusLines) << c.name;
    }
}

TEST (CodexAgentRoute, MissingNodeIsReported)
{
    FakeAgents::ScopedBin bin;
    // Leaves the empty folder of fakes as the whole PATH, so that a node installed on the machine
    // cannot be found.
    TestSupport::ScopedEnvironmentVariable onlyFakes ("PATH", bin.path().getFullPathName());
    AISuggestionEngine engine;
    CallbackLog log;
    const auto result = engine.requestLocalCodexAppServerCompletion ("local/codex-app-server", "S", "U", 0, log.callbacks(), {});

    EXPECT_EQ (result.error, "Failed to start Node.js for Codex composer. Install Node.js and make sure `node` is on PATH.");
    // The files for the client must not be left behind even when the program that should run them
    // could not be started.
    EXPECT_EQ (codexFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
