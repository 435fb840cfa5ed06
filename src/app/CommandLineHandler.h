#pragma once

#include <juce_core/juce_core.h>

class MainWindow;

// Acting on a command line that reaches the windowed program: the one it started with, and every
// one a later launch or the desktop (an opened project, a sign-in link) hands to it.
namespace CommandLineHandler
{
    /** Asks before signing in with a token from the browser, opens a named project, opens the
        settings dialog at a page, schedules the staging switches, the "--ui-view=" view and the
        "--ui-shot=" snapshot.
        Does nothing unless the window's content is the main component. Message thread. */
    void handle (MainWindow& window, const juce::String& commandLine);
}
