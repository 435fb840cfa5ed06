#pragma once

#include <juce_core/juce_core.h>

// Reading the program's command line: tokens, quotes and the switches that decide, before any
// window exists, whether the process runs headless and whether it may run beside another instance.
namespace CommandLine
{
    /** The line split at blanks, tabs, CR and LF; double-quoted stretches stay together with their quotes. */
    juce::StringArray tokenize (const juce::String& commandLine);

    /** Trims, then removes one pair of matching outer double or single quotes and trims again. */
    juce::String stripOuterQuotes (const juce::String& text);

    /** The value of the first "--inspect-plugin=" token (quotes stripped, trimmed), or empty. */
    juce::String extractInspectPluginArg (const juce::String& commandLine);

    /** The value of the first "--inspect-plugin-ui=" token (quotes stripped, trimmed), or empty. */
    juce::String extractInspectPluginUiArg (const juce::String& commandLine);

    /** True when a token, outer quotes stripped, starts with "--export-smoke-test" (any letter case). */
    bool commandLineHasExportSmokeTest (const juce::String& commandLine);

    /** True when a token, outer quotes stripped, starts with "--project-smoke-test" (any letter case). */
    bool commandLineHasProjectSmokeTest (const juce::String& commandLine);

    enum class HeadlessMode
    {
        none,
        inspectPlugin,
        inspectPluginUi,
        exportSmokeTest,
        projectSmokeTest
    };

    /** The headless mode the line asks for; the first in the order above wins. */
    HeadlessMode headlessModeFor (const juce::String& commandLine);

    /** Whether this process may run beside an already running instance: the plug-in probes and the
        self-checks may, and so may every process whose data folder is moved by BRINDLESTAVE_APPDATA. */
    bool allowsMultipleInstances (const juce::String& commandLine, const juce::String& appDataOverride);
}
