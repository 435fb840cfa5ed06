/*
 * Starts the built program as a separate process with its project self-check switch and judges the
 * run from outside, by its exit code and the report it leaves. Each test takes a fresh root
 * folder, and the child's environment points its home, settings, data and temporary folders below
 * that root. The report is therefore looked up from the same root once the process has ended. One
 * test lets every check pass, the other blocks the song file beforehand.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
    using Environment = std::map<std::string, std::string>;

    // Every folder of the launched program under `root`.
    Environment smokeEnvironment (const juce::File& root)
    {
        // The XDG rules want the runtime folder open to its owner alone, and a newly made folder
        // takes its mode from the umask, so the mode is set explicitly.
        const auto run = root.getChildFile ("run");
        run.createDirectory();
        ::chmod (run.getFullPathName().toRawUTF8(), 0700);
        const auto path = [&root] (const char* name) { return root.getChildFile (name).getFullPathName().toStdString(); };
        return { { "HOME", path ("home") }, { "XDG_CONFIG_HOME", path ("config") }, { "XDG_DATA_HOME", path ("share") },
                 { "XDG_RUNTIME_DIR", path ("run") }, { "TMPDIR", path ("tmp") }, { "BRINDLESTAVE_APPDATA", path ("data") } };
    }

    TestSupport::ProcessResult runSmokeTest (const juce::File& root)
    {
        // TMPDIR names this folder, so it has to exist before the launch. The failing test has
        // already made it, which does no harm.
        root.getChildFile ("tmp").createDirectory();
        return TestSupport::runProcess ({ TestSupport::appBinary().getFullPathName(), "--project-smoke-test" },
                                        smokeEnvironment (root), 60000);
    }

    juce::File reportOf (const juce::File& root)
    {
        return root.getChildFile ("tmp/KestrelmoorProjectSmoke/project-smoke-report.txt");
    }
}

TEST (ProjectSmokeTest, PassingRunReportsEveryCheckAndExitsWithZero)
{
    const auto root = TestSupport::freshFolder ("project-smoke-pass");
    const auto result = runSmokeTest (root);
    ASSERT_FALSE (result.timedOut);
    EXPECT_EQ (result.exitCode, 0) << reportOf (root).loadFileAsString();
    EXPECT_TRUE (result.output.isEmpty()) << result.output;

    const auto report = reportOf (root).loadFileAsString();
    // The start is compared exactly, CRLF endings and order included; the later checks are only
    // searched for, so new ones can be added between them.
    EXPECT_TRUE (report.startsWith ("Brindlestave project smoke test\r\n\r\nsave writes file: PASS\r\nload succeeds: PASS\r\n"));
    for (auto* line : { "roundtrip: note fields: PASS", "tabs: per-tab track filter: PASS", "redo re-applies edit: PASS",
                        "corrupt load keeps old project: PASS", "empty file rejected: PASS" })
        EXPECT_TRUE (report.contains (line)) << line;
    EXPECT_FALSE (report.contains ("FAIL"));
    EXPECT_TRUE (report.endsWith ("\r\nResult: ALL PASS\r\n"));

    EXPECT_TRUE (root.getChildFile ("data/brindlestave.log").loadFileAsString().contains ("Result: ALL PASS"));
    EXPECT_TRUE (root.getChildFile ("data/recent-files.json").loadFileAsString().contains ("smoke-project.tesk"));
}

TEST (ProjectSmokeTest, AFailingLoadIsReportedWithItsMessageAndExitsWithOne)
{
    // A folder where the song file should be: it can be neither replaced nor loaded.
    const auto root = TestSupport::freshFolder ("project-smoke-fail");
    const auto blocker = root.getChildFile ("tmp/KestrelmoorProjectSmoke/smoke-project.tesk");
    // The file inside keeps the folder from being removed as an empty one.
    ASSERT_TRUE (blocker.createDirectory() && blocker.getChildFile ("keep").replaceWithText ("x"));

    const auto result = runSmokeTest (root);
    ASSERT_FALSE (result.timedOut);
    EXPECT_EQ (result.exitCode, 1);

    const auto report = reportOf (root).loadFileAsString();
    EXPECT_TRUE (report.contains ("save writes file: FAIL\r\n"));
    // The message spans two lines: the reason, then the full path before the closing bracket.
    EXPECT_TRUE (report.contains ("load succeeds: FAIL (This is not a song file but a folder, pipe or device:\r\n" + blocker.getFullPathName() + ")\r\n"));
    // The roundtrip checks need a loaded song and are left out here, while the corrupt and empty
    // file checks still run.
    EXPECT_FALSE (report.contains ("roundtrip"));
    for (auto* line : { "corrupt file rejected: PASS", "corrupt load keeps old project: PASS", "empty file rejected: PASS" })
        EXPECT_TRUE (report.contains (line)) << line;
    EXPECT_TRUE (report.endsWith ("\r\nResult: FAILURES PRESENT\r\n"));
}
