#include "audio/PluginTestSupport.h"

#include "support/TestSupport.h"

#include <csignal>

namespace
{
    using namespace PluginTestSupport;

    // The built program run with a probe switch, its plug-in folder ~/.vst3 holding both fixtures.
    class PluginProbe : public testing::Test
    {
    protected:
        void SetUp() override
        {
            const auto userFolder = root.getChildFile ("home/.vst3");
            synth = linkBundleAs (synthBundle(), userFolder, "FixtureSineSynth");
            gain = linkBundleAs (gainBundle(), userFolder, "FixtureGain");
        }

        TestSupport::ProcessResult run (const juce::String& argument)
        {
            return TestSupport::runProcess ({ TestSupport::appBinary().getFullPathName(), argument }, environment, 60000);
        }

        juce::File root = TestSupport::freshFolder ("plugin-probe");
        std::map<std::string, std::string> environment = TestSupport::launchEnvironment (root, true);
        juce::File synth, gain;
    };
}

TEST_F (PluginProbe, TheReportProbeFindsAnInstrumentByPathFileNameOrScannedName)
{
    const struct { juce::String argument; juce::String expected; int exitCode; } cases[] = {
        // Not scanned yet: found by its file's name, which scans it into the known list.
        { "--inspect-plugin=SINESYNTH", "Name: Fixture Sine Synth\n", 0 },
        // Now by the name it reported, with the spaces of a value the shell passed as one argument.
        { "--inspect-plugin=fixture SINE", "Name: Fixture Sine Synth\n", 0 },
        { "--inspect-plugin=" + synth.getFullPathName(), "File: " + synth.getFullPathName() + "\n", 0 },
        // An effect's file holds no instrument, and no instrument's name holds its path.
        { "--inspect-plugin=" + gain.getFullPathName(),
          "inspect-plugin: no instrument plugin matching '" + gain.getFullPathName() + "'\n", 1 },
        { "--inspect-plugin=Nothing Like It", "inspect-plugin: no instrument plugin matching 'Nothing Like It'\n", 1 },
    };
    for (const auto& c : cases)
    {
        const auto result = run (c.argument);
        EXPECT_EQ (result.exitCode, c.exitCode) << c.argument << "\n" << result.output;
        EXPECT_TRUE (result.output.contains (c.expected)) << c.argument << "\n" << result.output;
        if (c.exitCode == 0)
        {
            EXPECT_TRUE (result.output.startsWith ("Plugin Inspection (JUCE-visible)\n")) << result.output;
        }
    }
}

TEST_F (PluginProbe, TheEditorProbeShowsAScannedInstrumentsEditor)
{
    if (! TestSupport::hasDisplay())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const auto notScanned = run ("--inspect-plugin-ui=Fixture Sine");
    EXPECT_EQ (notScanned.exitCode, 1);
    EXPECT_EQ (notScanned.output, "inspect-plugin-ui: no scanned instrument matching 'Fixture Sine'\n");

    ASSERT_EQ (run ("--inspect-plugin=" + synth.getFullPathName()).exitCode, 0);   // scans it

    // The probe would run for 30 s: the editor line is all this test needs, then the process is killed.
    const auto output = root.getChildFile ("editor-probe.txt");
    {
        TestSupport::BackgroundProcess probe ({ TestSupport::appBinary().getFullPathName(), "--inspect-plugin-ui=fixture SINE" },
                                              environment, output);
        EXPECT_TRUE (TestSupport::waitUntil ([&] { return output.loadFileAsString().contains ("quitting in 30s"); }, 30000));
        EXPECT_TRUE (probe.isRunning());
    }
    // The fixture's editor is 320 by 200 and not resizable: it keeps its size in the larger window.
    EXPECT_EQ (output.loadFileAsString(), "inspect-plugin-ui: editor open (320x200), quitting in 30s\n");

    // The scanned plug-in's file is gone.
    synth.deleteRecursively();
    const auto vanished = run ("--inspect-plugin-ui=fixture sine");
    EXPECT_EQ (vanished.exitCode, 1);
    EXPECT_TRUE (vanished.output.startsWith ("inspect-plugin-ui: load failed: ")) << vanished.output;
}

// A program that ends during a scan, by a signal it may handle or one it cannot, or by a crash,
// takes its scan child with it: the child, stuck in a library that never finishes loading, would
// otherwise hang on for ever. The child holds none of the program's open files and sockets.
TEST_F (PluginProbe, AScanChildEndsWithTheProgramThatStartedItAndHoldsNoneOfItsFiles)
{
    const auto blocking = linkBundleAs (blockingBundle(), root.getChildFile ("plugins"), "Blocking Plugin");
    const struct { const char* name; int signal; } cases[] = {
        { "terminated", SIGTERM },
        { "killed", SIGKILL },
        { "crashed", SIGSEGV },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestSupport::BackgroundProcess program ({ TestSupport::appBinary().getFullPathName(),
                                                  "--inspect-plugin=" + blocking.getFullPathName() },
                                                environment);
        int child = -1;
        ASSERT_TRUE (TestSupport::waitUntil ([&]
        {
            const auto children = TestSupport::childProcessesWith ("--scan-plugin-file=", program.pid());
            child = children.isEmpty() ? -1 : children.getFirst();
            return child > 0;
        }, 30000));

        // Its standard streams aside, nothing the child holds is something the program holds too.
        // The child opens descriptors of its own while it starts: wait until its plug-in is loading.
        ASSERT_TRUE (TestSupport::waitUntil ([&]
        {
            return juce::File ("/proc/" + juce::String (child) + "/maps").loadFileAsString().contains ("Blocking Plugin.so");
        }, 30000));
        for (const auto& [number, target] : TestSupport::descriptorsSharedWith (child, program.pid(), 3))
            ADD_FAILURE() << "descriptor " << number << " of the child is the program's too: " << target;

        ::kill (program.pid(), c.signal);
        EXPECT_TRUE (TestSupport::waitUntil ([&] { return ! program.isRunning(); }, 30000));
        // Far below the hold, which is for ever, and below the scan's own time limit of 20 s.
        EXPECT_TRUE (TestSupport::waitUntil ([child] { return ! TestSupport::isProcessAlive (child); }, 15000))
            << "the scan child outlived its program";
        if (TestSupport::isProcessAlive (child))
            ::kill (child, SIGKILL);
    }
}
