#include "app/foundation/PathClippingRenderer.h"
#include "audio/PluginScanChild.h"
#include "model/ProjectUndoManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <cstdlib>

namespace
{
    /** Moves the display's own pointer into the screen's last pixel, where no test window lies.
        Tests press and drag with events of their own; the display's pointer carries no button, so
        a window mapped or unmapped under it (a drag image) would send a crossing event that ends
        such a drag half way, as a real release would. */
    void parkRealPointer()
    {
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            juce::Desktop::setMousePosition (display->totalArea.getBottomRight() - juce::Point<int> (1, 1));
    }
}

// Every test process gets its own temporary HOME, XDG folders, TMPDIR and data folder, so no test
// can read or change the real user's files.
int main (int argc, char** argv)
{
    // The plug-in host scans each file with this executable, as the program does with its own.
    PluginScanChild::runIfRequested (argc, argv);

    // As the program does: a reader that went away makes writes fail instead of ending the process.
    std::signal (SIGPIPE, SIG_IGN);

    // mkdtemp, not a "first free name" search: test processes start side by side under ctest -j
    // and must never share (and delete) each other's folders.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("brindlestave-test-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
        return 1;
    const juce::File root (pattern);
    TestSupport::pointEnvironmentAt (root);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceRuntime;
        // The tests' windows paint with the renderer the program's windows paint with.
        PathClippingLookAndFeel look;
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        parkRealPointer();
        ::testing::InitGoogleTest (&argc, argv);
        // Every edit any test makes through the edit road is also compared whole: a track it
        // changed that the song's write notes left out fails the test that made the edit.
        ProjectUndoManager::auditWriteNotes ([] (const juce::String& missed) { ADD_FAILURE() << missed; });
        result = RUN_ALL_TESTS();
        // As the program does at its end: a drag image still flying back goes while the display is open.
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    root.deleteRecursively();
    return result;
}
