/*
 * Has the host create real plug-ins from their descriptions and compares the inspection result,
 * both its fields and the text report built from them. Each test describes a plug-in file, passes
 * the description to inspectPlugin and checks the ok flag before it looks at the rest. The synth
 * covers programs, parameters and choices, the gain a plug-in without programs, and a description
 * pointing at a missing file the failure path. A third-party effect shows that the report does not
 * depend on the fixtures.
 */
#include "audio/PluginTestSupport.h"

#include "support/TestSupport.h"

namespace
{
    using namespace PluginTestSupport;

    class PluginInspection : public DataFolderTest
    {
    protected:
        PluginHost host { false };
    };

    // Gives the first parameter of that name, or null. The pointer leads into `info`, so it is
    // valid only as long as that object lives.
    const PluginHost::ParameterInfo* findParameter (const PluginHost::PluginInspectionInfo& info, const juce::String& name)
    {
        for (const auto& parameter : info.parameters)
            if (parameter.name == name)
                return &parameter;
        return nullptr;
    }
}

TEST_F (PluginInspection, TheReportShowsTheDescriptionProgramsParametersAndChoices)
{
    const auto description = describe (host, synthBundle());
    const auto info = host.inspectPlugin (description, 48000.0, 512);
    ASSERT_TRUE (info.ok) << info.error;
    EXPECT_EQ (info.reportedName, "Fixture Sine Synth");
    EXPECT_EQ (info.programNames, juce::StringArray ({ "Soft Sine", "Bright Sine", "Warm Pad", "Deep Bass" }));

    const auto report = info.report;
    // Pins the order and spacing of the header down to the first parameter's id. The identifier,
    // the path and the parameter count are put in from the actual values, as they depend on the
    // build and the machine.
    EXPECT_TRUE (report.startsWith ("Plugin Inspection (JUCE-visible)\n================================\n\n"
                                    "Name: Fixture Sine Synth\nReported Name: Fixture Sine Synth\nVendor: Brindlestave Tests\n"
                                    "Category: Instrument|Synth\nVersion: 1.0.0\nFormat: VST3\n"
                                    "Identifier: " + description.createIdentifierString() + "\n"
                                    "File: " + synthBundle().getFullPathName() + "\nInstrument: yes\n"
                                    "Programs (getNumPrograms): 4\nCurrent Program Index: 0\n\n[Programs]\n"
                                    "- [0] Soft Sine  <current>\n- [1] Bright Sine\n- [2] Warm Pad\n- [3] Deep Bass\n\n"
                                    "[Parameters] count=" + juce::String ((int) info.parameters.size()) + "\n- #0 id="))
        << report;

    // Each parameter line after its id, with the choice lines that follow it.
    const char* lines[] = {
        " name=Level current=\"0.80\" steps=2147483647 automatable\n- #1",         // no label, not discrete
        " name=Fine Tune [cents] current=\"0.0000000\" steps=2147483647 automatable\n",
        " name=Octave current=\"Middle\" steps=3 discrete automatable\n"
        "    choice[0] = Low\n    choice[1] = Middle\n    choice[2] = High\n",
        " name=Switch current=\"On\" steps=3 discrete automatable\n"
        "    choice[0] = On\n    choice[2] = Off\n- #",                              // repeated texts listed once
        " name=Coarse current=\"0\" steps=300 discrete automatable\n- #",            // too many steps to list
        " name=(unnamed) current=\"0.50\"",
        " name=Fail At Block current=\"0\" steps=2147483647\n",                      // not automatable
    };
    // Each fragment is looked for on its own, so their order in the report is not checked. They
    // start after the id, which the test does not fix; 2147483647, the largest int, is JUCE's step
    // count for a continuous parameter.
    for (auto* line : lines)
        EXPECT_TRUE (report.contains (line)) << line << "\n---\n" << report;

    const auto* octave = findParameter (info, "Octave");
    ASSERT_NE (octave, nullptr);
    EXPECT_TRUE (octave->id.isNotEmpty());
    // The choices carry their own step index besides their place in the list. For Octave the two
    // agree, but where repeated texts are left out, as for Switch, they differ: its second choice
    // has index 2.
    ASSERT_EQ (octave->choices.size(), 3u);
    EXPECT_EQ (octave->choices[2].index, 2);
    EXPECT_EQ (octave->choices[2].text, "High");
}

TEST_F (PluginInspection, APluginWithoutProgramsSaysSo)
{
    const auto info = host.inspectPlugin (describe (host, gainBundle()), 48000.0, 512);
    ASSERT_TRUE (info.ok) << info.error;
    EXPECT_EQ (info.numPrograms, 0);
    // With no programs there is no current one either, and -1 says so where 0 would look like a
    // first program.
    EXPECT_EQ (info.currentProgram, -1);
    for (auto* line : { "\nInstrument: no\n", "\nPrograms (getNumPrograms): 0\nCurrent Program Index: -1\n\n[Programs]\n"
                        "- (none exposed via getNumPrograms/getProgramName)\n\n[Parameters] count=",
                        " name=Gain [dB] current=" })
        EXPECT_TRUE (info.report.contains (line)) << line << "\n---\n" << info.report;
}

TEST_F (PluginInspection, APluginThatCannotBeCreatedGivesTheFailureReport)
{
    // Starts from a valid description and changes only the name and the file, so the missing file
    // is what makes creation fail.
    auto description = describe (host, synthBundle());
    description.name = "Vanished Synth";
    description.fileOrIdentifier = data.getChildFile ("Vanished.vst3").getFullPathName();

    const auto info = host.inspectPlugin (description, 48000.0, 512);
    EXPECT_FALSE (info.ok);
    EXPECT_TRUE (info.error.isNotEmpty());
    EXPECT_TRUE (info.parameters.empty());
    // The reason appears in both places with the same text, and the failure report uses the
    // description's name since there is no instance to ask.
    EXPECT_EQ (info.report, "Plugin inspection failed\n\nPlugin: Vanished Synth\nError: " + info.error + "\n");
}

TEST_F (PluginInspection, ThirdPartyEffectsAreInspected)
{
    // An assertion and not a skip: without these plug-ins installed the test fails.
    ASSERT_TRUE (zamPluginsInstalled());
    const auto info = host.inspectPlugin (describe (host, zamFolder().getChildFile ("ZamComp.vst3")), 48000.0, 512);
    ASSERT_TRUE (info.ok) << info.error;
    EXPECT_FALSE (info.parameters.empty());
    EXPECT_TRUE (info.report.contains ("\nName: ZamComp\n")) << info.report;
    EXPECT_TRUE (info.report.contains ("\n[Parameters] count=" + juce::String ((int) info.parameters.size()) + "\n"));
    EXPECT_EQ (info.programNames.size(), info.numPrograms);
}
