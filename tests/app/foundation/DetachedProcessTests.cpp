/*
 * Starts small shell commands through DetachedProcess and checks, from what the started program
 * reports about itself, that it is cut off from its parent. A start that can't succeed must return
 * false.
 */
#include "app/foundation/DetachedProcess.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

TEST (DetachedProcess, RunsInItsOwnSessionWithQuietStreamsAndNoInheritedFiles)
{
    const auto folder = TestSupport::freshFolder ("detached");
    const auto report = folder.getChildFile ("report");

    // A descriptor this process leaves open across exec: the detached program must not hold it.
    const int leaked = ::open ("/dev/null", O_RDONLY);
    // A number below 3 would be a standard stream, which the script would find open in any case.
    ASSERT_GE (leaked, 3);

    // The sixth field of /proc/$$/stat is the session id. The report is written under another name
    // and then moved, so the wait below never finds it half written.
    const juce::String script =
        "read -r _ _ _ _ _ session _ < /proc/$$/stat; "
        "{ echo \"session $session\"; echo \"stdin $(readlink /proc/$$/fd/0)\"; "
        "  if [ -e /proc/$$/fd/" + juce::String (leaked) + " ]; then echo leaked; fi; } > report.tmp && mv report.tmp report";
    const bool started = DetachedProcess::start ({ "/bin/sh", "-c", "cd '" + folder.getFullPathName() + "' && " + script });
    ::close (leaked);

    ASSERT_TRUE (started);
    ASSERT_TRUE (TestSupport::waitUntil ([&] { return report.existsAsFile(); }, 10000));
    const auto lines = juce::StringArray::fromLines (report.loadFileAsString().trim());
    EXPECT_NE (lines[0], "session " + juce::String ((int) ::getsid (0)));
    EXPECT_EQ (lines[1], "stdin /dev/null");
    EXPECT_FALSE (lines.contains ("leaked"));
}

TEST (DetachedProcess, AProgramThatCannotRunIsReported)
{
    EXPECT_FALSE (DetachedProcess::start ({ TestSupport::processRoot().getChildFile ("no-such-program").getFullPathName() }));
    EXPECT_FALSE (DetachedProcess::start ({ "sh", "-c", "true" }));   // not a full path
    EXPECT_FALSE (DetachedProcess::start ({}));
}
