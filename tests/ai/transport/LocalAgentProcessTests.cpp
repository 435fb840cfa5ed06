/*
 * Checks how a local command-line agent is found, started, read and stopped, with small shell
 * scripts in place of the real agents. The first tests judge the command text and the stop rules
 * on their own; the next cover where programs are looked for and what the lookup cache remembers;
 * the last start a script, read its output to the end or to a stop, and look at what is left.
 * PATH, the working folder and the lookup cache belong to the whole process, so the order of steps
 * within a test matters.
 */
#include "ai/FakeAgents.h"
#include "ai/transport/LocalAgentProcess.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
    // Lets a real /bin/sh judge the quoting instead of a second copy of the rule. A shell that
    // cannot be started gives "<not started>", which equals none of the expected texts and so
    // fails the comparison.
    juce::String runThroughShell (const juce::String& command)
    {
        ChildProcessGroup shell;
        if (! shell.start ({ "/bin/sh", "-c", command }, ChildProcessGroup::Output::standardOutput))
            return "<not started>";
        juce::String output;
        shell.pumpOutput (4096, 50, [&] (const char* d, size_t n) { output += juce::String::fromUTF8 (d, (int) n); }, {});
        return output;
    }
}

TEST (LocalAgentProcess, QuoteForShellMakesOneWordThatTheShellReadsBackExactly)
{
    // In single quotes a shell treats nothing as special but the closing quote, so an apostrophe
    // has to end the quotes, stand escaped outside them and open them again. Empty text still
    // needs its two quotes, or the argument would vanish.
    EXPECT_EQ (LocalAgentProcess::quoteForShell ("a'b"), "'a'\\''b'");
    EXPECT_EQ (LocalAgentProcess::quoteForShell (""), "''");

    // All but the first hold something that an unquoted shell would split, expand or run. printf
    // %s adds no newline, so the output must equal the text exactly.
    const juce::String texts[] = { "plain", "two words", "it's", "'", "$(touch pwned)", "`id`", "a;b&&c|d",
                                   "line\nbreak", "$HOME", "back\\slash", juce::String::fromUTF8 ("曲 \"x\"") };
    for (const auto& text : texts)
        EXPECT_EQ (runThroughShell ("printf %s " + LocalAgentProcess::quoteForShell (text)), text);
}

TEST (LocalAgentProcess, CommandLinePassesOnlyAcceptedModelsAndEfforts)
{
    // A null part means that the option must be missing altogether.
    struct Case { juce::String model; juce::String effort; const char* modelPart; const char* effortPart; };
    // Outer blanks are trimmed and the effort is lowered, so "High " is passed as 'high'. A model
    // of 128 letters is accepted and one of 129 is dropped, as is one with a blank, a semicolon or
    // a non-ASCII letter.
    const Case cases[] = {
        { "opus", "High ", " --model 'opus'", " --effort 'high'" },
        { " gpt-5.5@org/x:y_z ", "max", " --model 'gpt-5.5@org/x:y_z'", " --effort 'max'" },
        { juce::String::repeatedString ("a", 128), "xhigh", " --model 'aaaa", " --effort 'xhigh'" },
        { juce::String::repeatedString ("a", 129), "extreme", nullptr, nullptr },
        { "two words", "", nullptr, nullptr },
        { "opus;rm", "low;", nullptr, nullptr },
        { juce::String::fromUTF8 ("ópus"), "", nullptr, nullptr },
    };

    // The space and the apostrophe make this folder and both files in it depend on quoting.
    const juce::File folder ("/work space/it's");
    for (const auto& c : cases)
    {
        const auto command = LocalAgentProcess::buildCommandLine (folder, "/bin/claude", c.model, folder.getChildFile ("p.txt"),
                                                                  c.effort, folder.getChildFile ("e.txt"));
        EXPECT_TRUE (command.startsWith ("cd '/work space/it'\\''s' && '/bin/claude' -p --output-format text")) << command;
        EXPECT_EQ (command.contains (" --model "), c.modelPart != nullptr) << command;
        EXPECT_EQ (command.contains (" --effort "), c.effortPart != nullptr) << command;
        if (c.modelPart != nullptr)
        {
            EXPECT_TRUE (command.contains (c.modelPart)) << command;
        }
        if (c.effortPart != nullptr)
        {
            EXPECT_TRUE (command.contains (c.effortPart)) << command;
        }
        EXPECT_TRUE (command.endsWith (" < '/work space/it'\\''s/p.txt' 2> '/work space/it'\\''s/e.txt'")) << command;
    }

    // A default-constructed File means no error file, and then standard error is not redirected.
    EXPECT_FALSE (LocalAgentProcess::buildCommandLine (folder, "x", {}, folder, {}, juce::File()).contains (" 2> "));
}

TEST (LocalAgentProcess, WatchdogKeepsTheFirstReason)
{
    // The lambda reads this variable by reference, so the same watchdog sees the cancel arrive
    // between two calls, long before its 60000 ms are over.
    bool cancel = false;
    LocalAgentProcess::Watchdog patient ([&] { return cancel; }, 60000);
    EXPECT_FALSE (patient.shouldStop());
    EXPECT_EQ (patient.reason(), LocalAgentProcess::Watchdog::none);
    cancel = true;
    EXPECT_TRUE (patient.shouldStop());
    EXPECT_EQ (patient.reason(), LocalAgentProcess::Watchdog::cancelled);

    // A limit of -1 ms has already passed at the first call, so the time-out shows without
    // waiting.
    LocalAgentProcess::Watchdog expired ({}, -1);
    EXPECT_TRUE (expired.shouldStop());
    EXPECT_EQ (expired.reason(), LocalAgentProcess::Watchdog::timedOut);

    // A cancel is reported as such even when the time is also up.
    LocalAgentProcess::Watchdog both ([] { return true; }, -1);
    EXPECT_TRUE (both.shouldStop());
    EXPECT_EQ (both.reason(), LocalAgentProcess::Watchdog::cancelled);
}

TEST (LocalAgentProcess, ResolvesProgramsFromInstallFoldersThenTheSearchPath)
{
    FakeAgents::ScopedBin bin;
    const auto onPath = bin.add ("brindlestave-fake-tool", "exit 0");
    EXPECT_EQ (LocalAgentProcess::resolveCliExecutable ("brindlestave-fake-tool"), onPath.getFullPathName());
    EXPECT_EQ (LocalAgentProcess::resolveCliExecutable ("brindlestave-missing-tool"), "");

    // The user's own ~/.local/bin comes before the search path.
    auto localBin = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/bin");
    ASSERT_TRUE (localBin.createDirectory());
    // The same name is still in the temporary bin folder, so the answer changes only if this
    // folder is asked first.
    const auto installed = FakeAgents::writeScript (localBin, "brindlestave-fake-tool", "exit 0");
    EXPECT_EQ (LocalAgentProcess::resolveCliExecutable ("brindlestave-fake-tool"), installed.getFullPathName());
    // The script lies outside the temporary bin folder; left here, it would answer later lookups
    // of the name.
    installed.deleteFile();
}

// The search path is read as `which` reads it: the first folder holding a runnable file of the name
// answers (a folder of that name, or a file that cannot run, does not), an empty entry is the
// working folder, and an answer that is not a full path finds nothing.
TEST (LocalAgentProcess, SearchesThePathAsWhichDoes)
{
    const auto root = TestSupport::freshFolder ("search-path");
    const auto folderIn = [&root] (const char* name) { auto f = root.getChildFile (name); f.createDirectory(); return f; };
    const auto withFolder = folderIn ("with-folder"), withText = folderIn ("with-text"), runnable = folderIn ("runnable"),
               none = folderIn ("none"), working = folderIn ("working");
    const juce::String tool = "brindlestave-path-tool";
    ASSERT_TRUE (withFolder.getChildFile (tool).createDirectory());
    ASSERT_TRUE (withText.getChildFile (tool).replaceWithText ("echo not runnable"));
    const auto found = FakeAgents::writeScript (runnable, tool, "exit 0");
    FakeAgents::writeScript (working, tool, "exit 0");
    // Empty and relative entries mean the working folder, so it is moved to one that does hold the
    // tool. Otherwise their empty answers could simply mean that nothing was found.
    const auto previousWorkingFolder = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (working.setAsCurrentWorkingDirectory());

    // In ":<runnable>" the empty entry finds the tool in the working folder. That is not a full
    // path, so the result is empty, and the search does not go on to the runnable folder behind
    // it.
    const struct { const char* what; juce::String path; juce::String expected; } cases[] = {
        { "a folder of the name is passed over", withFolder.getFullPathName() + ":" + runnable.getFullPathName(), found.getFullPathName() },
        { "a file that cannot run is passed over", withText.getFullPathName() + ":" + runnable.getFullPathName(), found.getFullPathName() },
        { "the first runnable file answers", runnable.getFullPathName() + "::" + none.getFullPathName(), found.getFullPathName() },
        { "an empty entry first finds it in the working folder, not a full path", ":" + runnable.getFullPathName(), "" },
        { "an empty entry last is the working folder too", none.getFullPathName() + ":", "" },
        { "a relative entry finds no full path either", ".:" + runnable.getFullPathName(), "" },
        { "an empty search path", "", "" },
        { "a search path without it", none.getFullPathName(), "" },
    };
    for (const auto& c : cases)
    {
        const TestSupport::ScopedEnvironmentVariable path ("PATH", c.path);
        EXPECT_EQ (LocalAgentProcess::resolveCliExecutable (tool), c.expected) << c.what;
    }
    previousWorkingFolder.setAsCurrentWorkingDirectory();
}

TEST (LocalAgentProcess, ForcedLookupForgetsAnAgentThatWasRemoved)
{
    FakeAgents::ScopedBin bin;
    const auto claude = bin.add ("claude", "exit 0");

    // Forced, so that the answer comes from a search and not from what an earlier test left in the
    // cache.
    EXPECT_EQ (LocalAgentProcess::lookUpAgent (LocalAgentProcess::Agent::claude, true), claude.getFullPathName());
    claude.deleteFile();

    // Without a forced search the cache answers; a forced search finds the program gone.
    EXPECT_EQ (LocalAgentProcess::lookUpAgent (LocalAgentProcess::Agent::claude, false), claude.getFullPathName());
    EXPECT_EQ (LocalAgentProcess::lookUpAgent (LocalAgentProcess::Agent::claude, true), "");

    // Checked but not available tells a failed search from one not yet made.
    const auto cache = LocalAgentProcess::availabilitySnapshot();
    EXPECT_TRUE (cache.claudeChecked);
    EXPECT_FALSE (cache.claudeAvailable);
    EXPECT_EQ (cache.claudePath, "");
}

TEST (LocalAgentProcess, ReaderStreamsOutputAndStopsOnCancelOrTimeOut)
{
    FakeAgents::ScopedBin bin;
    const auto pidFile = bin.path().getChildFile ("agent.pid");
    // The script writes its own process id, prints a word and loops for good, so reading can end
    // only by a stop. The missing newline shows that output is passed on without waiting for a
    // full line.
    bin.add ("endless", "echo $$ > '" + pidFile.getFullPathName() + "'\nprintf 'thinking'\nwhile :; do sleep 1; done");

    struct Case { bool cancel; int timeoutMs; bool expectTimedOut; bool expectCancelled; };
    const Case cases[] = { { true, 60000, false, true }, { false, 300, true, false } };

    for (const auto& c : cases)
    {
        pidFile.deleteFile();
        ChildProcessGroup process;
        ASSERT_TRUE (process.start ({ "endless" }, ChildProcessGroup::Output::standardOutput));

        juce::StringArray deltas;
        // The cancel waits for the first piece of output, so there is text to keep. How the text
        // is split into pieces is left open, hence the joined comparison.
        const auto outcome = LocalAgentProcess::readLocalCliProcessOutput (
            process, [&] (const juce::String& text) { deltas.add (text); },
            [&] { return c.cancel && deltas.size() > 0; }, c.timeoutMs);

        EXPECT_EQ (outcome.output, "thinking");
        EXPECT_EQ (deltas.joinIntoString (""), "thinking");
        EXPECT_EQ (outcome.timedOut, c.expectTimedOut);
        EXPECT_EQ (outcome.cancelled, c.expectCancelled);
        // The agent must be dead, not just told to stop, by the time the reading returns.
        EXPECT_FALSE (TestSupport::isProcessAlive (FakeAgents::readPidFile (pidFile)));
    }
}

TEST (LocalAgentProcess, LoginShellRunsTheAgentWithThePromptOnStandardInput)
{
    FakeAgents::ScopedBin bin;
    // The bar separates the arguments from what cat copies from standard input, so one comparison
    // covers both.
    const auto agent = bin.add ("claude", "printf 'args:%s|' \"$*\"\ncat\necho warning >&2\nexit 0");
    auto workspace = TestSupport::freshFolder ("work space");
    const auto prompt = workspace.getChildFile ("prompt.txt");
    const auto errors = workspace.getChildFile ("stderr.txt");
    ASSERT_TRUE (prompt.replaceWithText ("compose a waltz"));

    ChildProcessGroup process;
    ASSERT_TRUE (LocalAgentProcess::startLocalCliProcess (process, workspace, agent.getFullPathName(), "sonnet",
                                                          prompt, "medium", errors));
    const auto outcome = LocalAgentProcess::readLocalCliProcessOutput (process, {}, {}, 20000);

    // Only the end is compared, so text that a shell prints before the agent starts does not
    // matter.
    EXPECT_TRUE (outcome.output.endsWith ("args:-p --output-format text --model sonnet --effort medium|compose a waltz"))
        << outcome.output;
    EXPECT_EQ (process.exitCode(), 0);
    EXPECT_EQ (errors.loadFileAsString().trim(), "warning");
}
