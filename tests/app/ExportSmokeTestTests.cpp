/*
 * Starts the built program as a separate process with its export check switched on, then judges it
 * from outside by exit code, written report and files left behind. Each test goes through
 * runExportSmokeTest, which gives the process its own folders and collects the outcome in a
 * SmokeRun; verdicts then cuts the report down to one name and verdict per line. The tests cover a
 * passing run, a run sent to a chosen folder and a run where ffmpeg cannot be found. No window or
 * exporter is called in-process here, so a change to the report's wording or file names shows up
 * as a failure.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    struct SmokeRun
    {
        // Holds the exit code, captured output and whether the time limit was hit; tests assert on
        // timedOut first, because the other values mean little after a killed run.
        TestSupport::ProcessResult result;
        juce::String report;
        juce::File root;
    };

    /** Runs the built program's export check with every folder under a fresh root; the temporary
        folder is root/home. */
    SmokeRun runExportSmokeTest (const char* name, const juce::StringArray& extraArguments = {},
                                 std::map<std::string, std::string> environmentChanges = {})
    {
        SmokeRun run;
        run.root = TestSupport::freshFolder (name);
        // Made before the launch, because the program's temporary folder has to exist when it
        // starts.
        run.root.getChildFile ("home").createDirectory();
        auto environment = TestSupport::launchEnvironment (run.root, true);
        // Applied after the defaults, so a test's value replaces the one from launchEnvironment,
        // as with PATH below.
        for (const auto& [key, value] : environmentChanges)
            environment[key] = value;

        juce::StringArray arguments { TestSupport::appBinary().getFullPathName() };
        // A non-empty list replaces the plain flag instead of adding to it, so a caller with its
        // own arguments must include the flag itself.
        arguments.addArray (extraArguments.isEmpty() ? juce::StringArray ({ "--export-smoke-test" }) : extraArguments);
        run.result = TestSupport::runProcess (arguments, environment, 120000);
        // Reads the default place only. If the run was sent to another folder this text is empty,
        // and the test must load the report from there.
        run.report = run.root.getChildFile ("home/KestrelmoorExportSmoke/export-smoke-report.txt").loadFileAsString();
        return run;
    }

    /** The report's lines after its heading, each cut after its verdict. */
    juce::StringArray verdicts (const juce::String& report)
    {
        juce::StringArray lines;
        // The heading ends at the first blank line; without one the result is an empty list.
        // Trimming the end keeps the final line break from adding an empty entry.
        lines.addLines (report.fromFirstOccurrenceOf ("\r\n\r\n", false, false).trimEnd());
        // Keeps the first two words: "CAP: PASS cappedSamples=44100 expected=44100" becomes "CAP:
        // PASS".
        for (auto& line : lines)
            line = line.upToFirstOccurrenceOf (" ", false, false) + " " + line.fromFirstOccurrenceOf (" ", false, false)
                                                                          .upToFirstOccurrenceOf (" ", false, false);
        return lines;
    }
}

TEST (ExportSmokeTest, PassingRunReportsEveryFormatCapRangeMidiAndStems)
{
    const auto run = runExportSmokeTest ("export-smoke-pass");
    ASSERT_FALSE (run.result.timedOut);
    // A skipped format does not count as a failure: MP3 is SKIP below and the exit code is still
    // 0.
    EXPECT_EQ (run.result.exitCode, 0) << run.report;
    EXPECT_TRUE (run.result.output.isEmpty()) << run.result.output;

    const auto folder = run.root.getChildFile ("home/KestrelmoorExportSmoke");
    EXPECT_TRUE (run.report.startsWith ("Brindlestave export smoke test\r\nOutput: " + folder.getFullPathName() + "\r\n\r\n"));
    // Compares the whole list, so a missing, extra or reordered line fails as well as a changed
    // verdict.
    EXPECT_EQ (verdicts (run.report),
               juce::StringArray ({ "WAV: PASS", "AIFF: PASS", "FLAC: PASS", "OGG: PASS", "MP3: SKIP", "AAC: PASS",
                                    "CAP: PASS", "RANGE: PASS", "MIDI: PASS", "TAB_STEMS[0]: PASS", "TAB_STEMS[1]: PASS" }))
        << run.report;
    // The capped file holds 44100 of 176400 samples, a quarter, and the ranged one 132300, three
    // quarters. The AAC line is matched in pieces around its byte count, which is left open.
    for (auto* part : { "MP3: SKIP (no system encoder)\r\n", "AAC: PASS wrote=yes bytes=", " readable=yes signal=yes\r\n",
                        "CAP: PASS cappedSamples=44100 expected=44100 fullSamples=176400\r\n",
                        "RANGE: PASS rangedSamples=132300 fullSamples=176400\r\n", "MIDI: PASS wrote=yes tracks=2 noteOns=4\r\n",
                        "TAB_STEMS[0]: PASS wrote=yes stems=2 expected=2\r\n", "TAB_STEMS[1]: PASS wrote=yes stems=1 expected=1\r\n" })
        EXPECT_TRUE (run.report.contains (part)) << part;

    // Stem numbers start again at 01 in each tab's folder, so Export_Smoke_2 is 02 under tab 0 but
    // 01 under tab 1.
    for (auto* file : { "smoke.wav", "smoke.aiff", "smoke.flac", "smoke.ogg", "smoke.m4a", "smoke-capped.wav",
                        "smoke-ranged.wav", "smoke.mid", "stems-tab-0/01_Export_Smoke.wav", "stems-tab-0/02_Export_Smoke_2.wav",
                        "stems-tab-1/01_Export_Smoke_2.wav" })
        EXPECT_TRUE (folder.getChildFile (file).existsAsFile()) << file;
    EXPECT_FALSE (folder.getChildFile ("smoke.mp3").exists());
    EXPECT_TRUE (run.root.getChildFile ("data/brindlestave.log").loadFileAsString().contains ("TAB_STEMS[1]: PASS"));
}

TEST (ExportSmokeTest, AFolderGivenOnTheCommandLineIsUsedAndEarlierFilesReplaced)
{
    // The space in the folder name checks that the path arrives whole as part of one argument.
    const auto target = TestSupport::freshFolder ("export-smoke-given").getChildFile ("my smoke");
    // Creating this file also makes the folders above it, which the next line needs in order to
    // write smoke.wav.
    ASSERT_TRUE (target.getChildFile ("stems-tab-0/old.wav").create());
    ASSERT_TRUE (target.getChildFile ("smoke.wav").replaceWithText ("old"));

    const auto run = runExportSmokeTest ("export-smoke-folder", { "--export-smoke-test=" + target.getFullPathName() });
    ASSERT_FALSE (run.result.timedOut);
    EXPECT_EQ (run.result.exitCode, 0);
    const auto report = target.getChildFile ("export-smoke-report.txt").loadFileAsString();
    EXPECT_TRUE (report.contains ("Output: " + target.getFullPathName() + "\r\n")) << report;
    // No stem of the new run has this name, so it can only be gone because the earlier contents
    // were removed.
    EXPECT_FALSE (target.getChildFile ("stems-tab-0/old.wav").exists());
    // The planted file held three bytes, so a size above 1024 shows that it was replaced.
    EXPECT_GT (target.getChildFile ("smoke.wav").getSize(), 1024);
    EXPECT_FALSE (run.root.getChildFile ("home/KestrelmoorExportSmoke").exists());
}

TEST (ExportSmokeTest, WithoutTheAacEncoderOnlyTheAacLineFails)
{
    // A PATH without ffmpeg.
    const auto emptyFolder = TestSupport::freshFolder ("no-tools");
    // The program is started by its full path, so the changed PATH does not stop it from
    // launching.
    const auto run = runExportSmokeTest ("export-smoke-no-aac", {}, { { "PATH", emptyFolder.getFullPathName().toStdString() } });
    ASSERT_FALSE (run.result.timedOut);
    EXPECT_EQ (run.result.exitCode, 1);
    // The lines after AAC still pass: one failed format makes the exit code 1 but does not end the
    // check early.
    EXPECT_EQ (verdicts (run.report),
               juce::StringArray ({ "WAV: PASS", "AIFF: PASS", "FLAC: PASS", "OGG: PASS", "MP3: SKIP", "AAC: FAIL",
                                    "CAP: PASS", "RANGE: PASS", "MIDI: PASS", "TAB_STEMS[0]: PASS", "TAB_STEMS[1]: PASS" }))
        << run.report;
    EXPECT_TRUE (run.report.contains ("AAC: FAIL wrote=no bytes=0 readable=no signal=no error=ffmpeg failed: Could not start ffmpeg.\r\n"))
        << run.report;
}
