#pragma once

#include <juce_core/juce_core.h>

// The headless plug-in probes, for checking an instrument plug-in from a terminal or a script:
// "--inspect-plugin=" prints what it exposes, "--inspect-plugin-ui=" shows its editor in a plain
// window for 30 seconds. Everything they say goes to standard output. Message thread.
namespace PluginProbes
{
    /** Prints the inspection report of the instrument the search text names (a plug-in file's
        path, or part of a name); the exit code: 0 when it was found and inspected, else 1. */
    int runReport (const juce::String& searchText);

    /** Opens the editor of the first scanned instrument whose name contains the search text.
        True when the window is up: the probe then quits the application after 30 s (exit code 0).
        False after printing why not. */
    bool startEditor (const juce::String& searchText);

    /** Releases the editor probe (window, then instance, then host); safe when there is none. */
    void releaseEditor();
}
