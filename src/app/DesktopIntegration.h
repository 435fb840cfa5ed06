#pragma once

#include <juce_core/juce_core.h>

// Registers the program with the desktop for the current user: a .desktop entry that handles
// "brindlestave://" links and ".tesk" project files, and the MIME type of those files.
namespace DesktopIntegration
{
    /** The text of the .desktop entry that starts `executable`. */
    juce::String desktopEntryText (const juce::File& executable);

    /** The shared-mime-info package that declares ".tesk" files. */
    juce::String mimePackageText();

    /** Writes both files under $XDG_DATA_HOME when their content differs and refreshes the
        desktop's caches. Returns true when something was (re)written. */
    bool installForCurrentUser (const juce::File& executable);
}
