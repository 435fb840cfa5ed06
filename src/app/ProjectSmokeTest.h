#pragma once

#include <juce_core/juce_core.h>

// "--project-smoke-test": saves a test song as a project file, loads it back and compares,
// steps undo and redo, and checks that damaged files are refused without harm. The report goes
// to "project-smoke-report.txt" in "KestrelmoorProjectSmoke" in the temporary folder and to the log.
namespace ProjectSmokeTest
{
    /** The working folder of the check. */
    juce::File workingFolder();

    /** Runs every check; returns the exit code: 0 when the report ends "ALL PASS", else 1. */
    int run();
}
