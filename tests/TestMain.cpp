#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test process gets its own temporary HOME, XDG folders, TMPDIR and data folder, so no test
// can read or change the real user's files.
int main (int argc, char** argv)
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("brindlestave-test", "", false);
    root.createDirectory();
    TestSupport::pointEnvironmentAt (root);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceRuntime;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }

    root.deleteRecursively();
    return result;
}
