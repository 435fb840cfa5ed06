/*
 * Runs small shell scripts through ChildProcessGroup and checks what is read from them, which exit
 * code is reported, and that their background helpers end with them. FakeAgents::ScopedBin
 * supplies the scripts under plain program names. The local pump() collects output until the
 * process object stops reading or the test asks it to stop. Marker files and pid files let script
 * and test wait for one another, so the results do not hang on timing.
 */
#include "app/foundation/ChildProcessGroup.h"
#include "ai/FakeAgents.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
    struct PumpRun
    {
        juce::String output;
        int pieces = 0;
        bool stopped = false;
    };

    // Gathers all output into one result, which the stop condition sees as it grows. Calling an
    // empty std::function throws, so it is tested first; without a condition the reading is never
    // stopped from here.
    PumpRun pump (ChildProcessGroup& process, std::function<bool (const PumpRun&)> stopWhen = {})
    {
        PumpRun run;
        run.stopped = process.pumpOutput (8192, 50,
                                          [&] (const char* data, size_t size)
                                          {
                                              // Each piece is converted by itself, which suits
                                              // these scripts because they print plain ASCII and
                                              // no character can be split between two pieces.
                                              run.output += juce::String::fromUTF8 (data, (int) size);
                                              ++run.pieces;
                                          },
                                          [&] { return stopWhen && stopWhen (run); });
        return run;
    }

    // A killed process does not vanish at once, so this polls for up to five seconds.
    bool endsSoon (int pid)
    {
        return TestSupport::waitUntil ([pid] { return ! TestSupport::isProcessAlive (pid); }, 5000);
    }
}

TEST (ChildProcessGroup, ReadsOutputInPiecesAndReportsTheExitCode)
{
    // The talker writes its second piece only once the first has been read.
    FakeAgents::ScopedBin bin;
    const auto firstRead = bin.path().getChildFile ("first-read");
    // The script prints "one" and then waits for the marker file, so the two words cannot arrive
    // together. "problem" goes to standard error and shows up only in the second case.
    bin.add ("talker", "printf one; while [ ! -e '" + firstRead.getFullPathName() + "' ]; do sleep 0.01; done; "
                       "printf two; echo problem >&2; exit 3");

    struct Case { ChildProcessGroup::Output streams; const char* expected; };
    const Case cases[] = { { ChildProcessGroup::Output::standardOutput, "onetwo" },
                           { ChildProcessGroup::Output::standardOutputAndError, "onetwoproblem\n" } };

    for (const auto& c : cases)
    {
        // A marker left by the first case would let the second run print both words without
        // waiting.
        firstRead.deleteFile();
        ChildProcessGroup process;
        ASSERT_TRUE (process.start ({ "talker" }, c.streams));
        // The stop condition serves as a hook here: it creates the marker once "one" has arrived
        // and returns false to read on. Without the marker the script would loop for ever.
        const auto run = pump (process, [&firstRead] (const PumpRun& r)
        {
            if (r.output == "one")
                firstRead.create();
            return false;
        });
        EXPECT_FALSE (run.stopped);
        EXPECT_EQ (run.output, c.expected);
        EXPECT_GE (run.pieces, 2);
        ASSERT_TRUE (process.waitForExit (5000));
        EXPECT_EQ (process.exitCode(), 3);
    }
}

TEST (ChildProcessGroup, AHelperHoldingThePipeOpenDoesNotKeepTheReaderWaiting)
{
    // The program exits at once but leaves a helper that inherited its output and would write
    // to it later; a reader waiting for the pipe to close would read "late".
    // The helper writes once the reader has returned, however long that takes.
    FakeAgents::ScopedBin bin;
    const auto pidFile = bin.path().getChildFile ("helper.pid");
    const auto readerReturned = bin.path().getChildFile ("reader-returned");
    // The subshell in the background inherits the pipe and keeps it open after the script has
    // ended. "$!" is its process id, saved for the check at the end.
    bin.add ("leaver", "(while [ ! -e '" + readerReturned.getFullPathName() + "' ]; do sleep 0.01; done; echo late) &\n"
                       "echo $! > '" + pidFile.getFullPathName() + "'\necho done");

    ChildProcessGroup process;
    ASSERT_TRUE (process.start ({ "leaver" }, ChildProcessGroup::Output::standardOutput));
    const auto run = pump (process);
    // Created only after the reader has returned, so "late" could appear only if the reader had
    // waited for the helper.
    ASSERT_TRUE (readerReturned.create());

    EXPECT_FALSE (run.stopped);
    EXPECT_EQ (run.output, "done\n");
    EXPECT_EQ (process.exitCode(), 0);
    EXPECT_TRUE (endsSoon (FakeAgents::readPidFile (pidFile))) << "the helper outlived its program";
}

TEST (ChildProcessGroup, StoppingKillsTheWholeGroup)
{
    FakeAgents::ScopedBin bin;
    const auto pidFile = bin.path().getChildFile ("helper.pid");
    // The pid is written before "started" is printed, so the file is ready when the test stops on
    // that word. "wait" keeps the script itself running.
    bin.add ("hanger", "sleep 30 &\necho $! > '" + pidFile.getFullPathName() + "'\necho started\nwait");

    ChildProcessGroup process;
    ASSERT_TRUE (process.start ({ "hanger" }, ChildProcessGroup::Output::standardOutput));
    const auto run = pump (process, [] (const PumpRun& r) { return r.output.contains ("started"); });

    EXPECT_TRUE (run.stopped);
    ASSERT_TRUE (process.waitForExit (5000));
    // Death by a signal is reported as a shell does it, 128 plus the signal number: SIGKILL is 9,
    // which gives 137.
    EXPECT_EQ (process.exitCode(), 128 + 9);
    EXPECT_TRUE (endsSoon (FakeAgents::readPidFile (pidFile)));
}

TEST (ChildProcessGroup, AProgramThatClosesItsOutputButRunsOnIsLeftToTheCaller)
{
    FakeAgents::ScopedBin bin;
    // "exec >&-" closes the script's output, and the sleep after it has none either, so the reader
    // meets the end of the pipe while the program runs on.
    bin.add ("closer", "echo bye\nexec >&-\nsleep 30");

    ChildProcessGroup process;
    ASSERT_TRUE (process.start ({ "closer" }, ChildProcessGroup::Output::standardOutput));
    const auto run = pump (process);

    EXPECT_EQ (run.output, "bye\n");
    // The end of the output is not the end of the program: reading kills nothing here, and the
    // caller decides.
    EXPECT_TRUE (process.isRunning());
    process.killGroup();
    EXPECT_TRUE (process.waitForExit (5000));
}

TEST (ChildProcessGroup, DestroyingARunningGroupKillsIt)
{
    FakeAgents::ScopedBin bin;
    const auto pidFile = bin.path().getChildFile ("helper.pid");
    bin.add ("sleeper", "sleep 30 &\necho $! > '" + pidFile.getFullPathName() + "'\nwait");

    int helper = -1;
    {
        ChildProcessGroup process;
        ASSERT_TRUE (process.start ({ "sleeper" }, ChildProcessGroup::Output::standardOutput));
        // Kept outside the block, because the pid is needed after the process object is gone.
        helper = FakeAgents::readPidFile (pidFile);
    }
    EXPECT_TRUE (endsSoon (helper));
}

TEST (ChildProcessGroup, AMissingProgramDoesNotStart)
{
    ChildProcessGroup process;
    // A missing program is reported by start itself, not later through an exit code.
    EXPECT_FALSE (process.start ({ "brindlestave-no-such-program" }, ChildProcessGroup::Output::standardOutput));
    EXPECT_FALSE (process.isRunning());
}

// However a run ends, nothing of it stays: no process of its group (its guard included) is left
// running or unreaped.
TEST (ChildProcessGroup, ARunLeavesNoProcessBehind)
{
    // This process's children in any state, zombies included.
    const auto ownChildren = []
    {
        juce::StringArray children;
        const auto self = juce::String ((int) ::getpid());
        for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
        {
            // A stat entry reads like "812 (sh) S 700 ...". The name in brackets may itself hold
            // spaces or brackets, so the text is cut after the last ")": token 0 is then the state
            // and token 1 the parent's pid.
            const auto stat = entry.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false).trim();
            // Only folders with numeric names are processes. One that ended since the listing
            // gives an empty text and so an empty token, which matches no pid.
            if (entry.getFileName().containsOnly ("0123456789") && juce::StringArray::fromTokens (stat, " ", "")[1] == self)
                children.add (entry.getFileName() + " " + stat.substring (0, 1));
        }
        return children;
    };

    FakeAgents::ScopedBin bin;
    bin.add ("quick", "echo done");
    bin.add ("hanger", "sleep 30 &\necho started\nwait");
    struct Case { const char* name; std::function<void (ChildProcessGroup&)> end; };
    const Case cases[] = {
        { "exits", [] (ChildProcessGroup& process)
          {
              ASSERT_TRUE (process.start ({ "quick" }, ChildProcessGroup::Output::standardOutput));
              pump (process);
              EXPECT_TRUE (process.waitForExit (5000));
          } },
        { "stopped", [] (ChildProcessGroup& process)
          {
              ASSERT_TRUE (process.start ({ "hanger" }, ChildProcessGroup::Output::standardOutput));
              // The case ends without waitForExit, so the stop and the destructor must reap the
              // group by themselves.
              EXPECT_TRUE (pump (process, [] (const PumpRun& r) { return r.output.contains ("started"); }).stopped);
          } },
        { "destroyed while running", [] (ChildProcessGroup& process)
          {
              ASSERT_TRUE (process.start ({ "hanger" }, ChildProcessGroup::Output::standardOutput));
          } },
        { "never started", [] (ChildProcessGroup& process)
          {
              EXPECT_FALSE (process.start ({ "brindlestave-no-such-program" }, ChildProcessGroup::Output::standardOutput));
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Counted afresh for each case, so children this process already had do not matter.
        const auto before = ownChildren();
        {
            // The inner block ends the object's life before the second count, which makes its
            // destructor part of what is tested.
            ChildProcessGroup process;
            c.end (process);
        }
        EXPECT_EQ (ownChildren(), before);
    }
}
