#pragma once

#include <juce_core/juce_core.h>

// "--export-smoke-test": renders a small built-in song to every audio format, with a length cap,
// with a tick range, as a Standard MIDI File and as per-tab stems, and reads the results back. The
// report goes to "export-smoke-report.txt" in the working folder and to the log.

/** The working folder: the value of "--export-smoke-test=" (relative to the current folder), else
    "KestrelmoorExportSmoke" in the temporary folder. */
juce::File exportSmokeTestFolder (const juce::String& commandLine);

/** Runs every check; returns the exit code: 0 when every check passed, else 1. The exports run on a
    worker thread while the calling (message) thread keeps dispatching messages, so a plug-in that
    needs the message thread to be created can never deadlock it. */
int runExportSmokeTest (const juce::String& commandLine);
