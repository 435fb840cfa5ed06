/*
 * Follows a plug-in from a stored identifier to a running instance with the right program.
 * Identifiers are first looked up in the host's known list; an absolute path not found there is
 * scanned, and the list file is saved. The description found is then loaded, where a failure must
 * come back as null and a reason. Last, a program is chosen on the instance by index or name.
 * Made-up descriptions and a stub instance cover the lookup rules, real plug-in files the scanning
 * and loading.
 */
#include "audio/PluginTestSupport.h"

#include "support/TestSupport.h"

#include <optional>

namespace
{
    using namespace PluginTestSupport;

    juce::PluginDescription fakeDescription (const juce::String& name, const juce::String& file)
    {
        juce::PluginDescription description;
        description.name = name;
        description.fileOrIdentifier = file;
        description.isInstrument = true;
        description.pluginFormatName = "VST3";
        // The id is derived from name and file together, so the same pair always gives the same
        // id; the mask clears the sign bit to keep it from being negative.
        description.uniqueId = (int) (juce::String (name + file).hashCode() & 0x7fffffff);
        return description;
    }

    /** An instance that only has programs, and may report a chosen program after any change. */
    class ProgramsOnly : public juce::AudioPluginInstance
    {
    public:
        explicit ProgramsOnly (juce::StringArray programNames, std::optional<int> reportedAfterChange = {})
            : names (std::move (programNames)), forced (reportedAfterChange) {}

        int getNumPrograms() override { return names.size(); }
        int getCurrentProgram() override { return current; }
        // With a forced value the instance ignores the request and reports that value instead, as
        // a plug-in might. The counter shows whether the host touched the program at all.
        void setCurrentProgram (int index) override { current = forced.value_or (index); ++changes; }
        // StringArray gives an empty string for an index out of range, so a stray current program
        // has no name and does not crash.
        const juce::String getProgramName (int index) override { return names[index]; }

        void fillInPluginDescription (juce::PluginDescription&) const override {}
        const juce::String getName() const override { return "Programs Only"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return true; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

        juce::StringArray names;
        std::optional<int> forced;
        int current = 0;
        int changes = 0;
    };

    class PluginLoading : public DataFolderTest
    {
    protected:
        PluginHost host { false };
    };
}

TEST_F (PluginLoading, EveryStoredIdentifierFormResolvesToItsKnownDescription)
{
    const auto piano = fakeDescription ("Grand Piano", "/opt/a/GrandPiano.vst3");
    const auto namesake = fakeDescription ("grand piano", "/opt/b/Other.vst3");
    host.knownPluginList.addType (namesake);
    host.knownPluginList.addType (piano);   // added last, so listed first

    // Written from the most exact form to the loosest: full identifier, name, file text, then the
    // file itself. The last three match nothing and are not existing plug-in files, so they must
    // fail.
    const struct { juce::String identifier; bool found; } cases[] = {
        { piano.createIdentifierString().toUpperCase(), true },
        { "  Grand Piano  ", true },
        { "GRAND PIANO", true },                             // two share the name: the first wins
        { "/OPT/A/GRANDPIANO.VST3", true },                  // the file text, ignoring case
        { "/opt/a/../a/GrandPiano.vst3/", true },            // another spelling of the same file
        { "relative/Unknown.vst3", false },
        { "/opt/a/Unknown.vst3", false },
        { "   ", false },
    };
    for (const auto& c : cases)
    {
        juce::PluginDescription out;
        // A marker to show that a failed lookup leaves the caller's description as it was.
        out.name = "untouched";
        EXPECT_EQ (host.resolvePluginDescription (c.identifier, out, {}), c.found) << c.identifier;
        EXPECT_EQ (out.fileOrIdentifier, c.found ? piano.fileOrIdentifier : juce::String()) << c.identifier;
        EXPECT_EQ (out.name, c.found ? piano.name : "untouched") << c.identifier;
    }

    // Only absolute paths are scanned: the relative one left the list file unwritten.
    listFile.deleteFile();
    juce::PluginDescription out;
    EXPECT_FALSE (host.resolvePluginDescription ("relative/Unknown.vst3", out, {}));
    EXPECT_FALSE (listFile.exists());
}

TEST_F (PluginLoading, AnUnknownPluginFileIsScannedIntoTheKnownListAndTheListIsSaved)
{
    juce::PluginDescription synth;
    // The spaces around the path must be trimmed before it can count as an absolute path. The
    // known list is empty here, so the answer has to come from a scan.
    ASSERT_TRUE (host.resolvePluginDescription ("  " + synthBundle().getFullPathName() + " ", synth, {}));
    EXPECT_EQ (synth.name, "Fixture Sine Synth");
    EXPECT_TRUE (synth.isInstrument);
    EXPECT_EQ (host.knownPluginList.getNumTypes(), 1);
    EXPECT_TRUE (listFile.loadFileAsString().contains ("Fixture Sine Synth"));

    // A path to nothing gives nothing, yet the list file is written again.
    listFile.deleteFile();
    juce::PluginDescription ghost;
    EXPECT_FALSE (host.resolvePluginDescription ("/nowhere/Ghost.vst3", ghost, {}));
    EXPECT_TRUE (listFile.existsAsFile());
    EXPECT_EQ (host.knownPluginList.getNumTypes(), 1);
}

TEST_F (PluginLoading, APluginFileResolvesToItselfBeforeASiblingThatContainsItsName)
{
    auto folder = TestSupport::freshFolder ("plugin-siblings");
    // The name Synth is contained in SynthPro, so matching by containment alone would find both
    // bundles. Exactly one result shows that the file itself is tried first.
    const auto synth = linkBundleAs (synthBundle(), folder, "Synth");
    linkBundleAs (gainBundle(), folder, "SynthPro");
    const auto note = folder.getChildFile ("SynthPro.txt");
    ASSERT_TRUE (note.replaceWithText ("a file beside the plug-ins"));

    const auto found = host.resolvePluginDescriptionsFromFile (synth.getFullPathName(), "VST3");
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0].name, "Fixture Sine Synth");

    // A file that is not a plug-in leads to the plug-in whose path holds its name.
    const auto beside = host.resolvePluginDescriptionsFromFile (note.getFullPathName(), "VST3");
    ASSERT_EQ (beside.size(), 1);
    EXPECT_EQ (beside[0].name, "Fixture Gain");
}

TEST_F (PluginLoading, LoadFailuresAreResultsWithAReasonNeverExceptions)
{
    // Filled beforehand to show that a successful load clears the message and does not just leave
    // it alone.
    juce::String error = "stale";
    auto synth = host.loadPlugin (describe (host, synthBundle()), 48000.0, 512, error);
    ASSERT_NE (synth, nullptr);
    EXPECT_EQ (synth->getName(), "Fixture Sine Synth");
    EXPECT_TRUE (error.isEmpty());

    // The file lies in the test's own data folder and is never created.
    auto missing = fakeDescription ("Gone", data.getChildFile ("Gone.vst3").getFullPathName());
    EXPECT_EQ (host.loadPlugin (missing, 48000.0, 512, error), nullptr);
    EXPECT_TRUE (error.isNotEmpty());

    // A plug-in whose constructor throws.
    const auto description = describe (host, synthBundle());
    {
        // Tells the fixture to throw from its constructor. The variable lasts for this block only,
        // and later loads are not affected.
        TestSupport::ScopedEnvironmentVariable refuse ("BRINDLESTAVE_FIXTURE_ON_LOAD", "throw");
        TestSupport::ScopedLogCapture log;
        EXPECT_EQ (host.loadPlugin (description, 48000.0, 512, error), nullptr);
        EXPECT_EQ (error, "Plugin threw exception: Fixture Sine Synth refused to start");
        EXPECT_TRUE (log.contains ("PluginHost::loadPlugin: Plugin threw exception: Fixture Sine Synth refused to start"));
    }

    // A real plug-in whose binary was overwritten: scanning finds nothing in it, loading it fails.
    ASSERT_TRUE (zamPluginsInstalled());
    const auto zamComp = describe (host, zamFolder().getChildFile ("ZamComp.vst3"));
    // The bundle layout VST3 uses on Linux. The host is given the .vst3 folder, which is three
    // levels above the binary.
    const auto damaged = data.getChildFile ("ZamDamaged.vst3/Contents/x86_64-linux/ZamDamaged.so");
    damaged.getParentDirectory().createDirectory();
    ASSERT_TRUE (damaged.replaceWithText ("not a plug-in binary"));

    EXPECT_EQ (host.resolvePluginDescriptionsFromFile (damaged.getParentDirectory().getParentDirectory().getParentDirectory()
                                                           .getFullPathName(), "VST3").size(), 0);
    // Keeps everything that is right about the real plug-in and changes only the path, so the load
    // gets as far as the damaged binary.
    auto pointingAtDamage = zamComp;
    pointingAtDamage.fileOrIdentifier = data.getChildFile ("ZamDamaged.vst3").getFullPathName();
    EXPECT_EQ (host.loadPlugin (pointingAtDamage, 48000.0, 512, error), nullptr);
    EXPECT_TRUE (error.isNotEmpty());
    // The intact plug-in still loads after the failure, so neither the description nor the host
    // was spoiled by it.
    EXPECT_NE (host.loadPlugin (zamComp, 48000.0, 512, error), nullptr) << error;
}

TEST_F (PluginLoading, ProgramsAreChosenByIndexThenByNameThenByContainment)
{
    // The order matters: "Pad" is contained in both "Warm Pad" and "Pads Layer", and the earlier
    // one, index 1, is expected. "Ba" is there as a name of only two letters.
    const juce::StringArray programs { "Piano", "Warm Pad", "Ba", "Strings", "Pads Layer" };
    const struct { int index; const char* name; bool ok; int applied; const char* appliedName; const char* error; } cases[] = {
        { 2, "Strings", true, 2, "Ba", "" },                   // a valid index wins over the name
        { 7, "Pad", true, 1, "Warm Pad", "" },                 // out of range: the name, by containment
        { -1, "STRINGS", true, 3, "Strings", "" },             // exact, ignoring case
        { -1, "ba", true, 2, "Ba", "" },                       // exact names may be short
        { -1, "ab", false, -1, "", "Requested program not found" },   // containment needs 3 letters
        { -1, "a warm pad sound", true, 1, "Warm Pad", "" },   // a program name inside the request
        { -1, "", false, -1, "", "Requested program not found" },
        { -1, "Organ", false, -1, "", "Requested program not found" },
    };
    for (const auto& c : cases)
    {
        ProgramsOnly instance (programs);
        // The outputs start with values no case expects, so each call must write all three, also
        // on failure: then -1, an empty name and the reason.
        int applied = 99;
        juce::String appliedName = "stale", error = "stale";
        EXPECT_EQ (host.applyProgramSelection (instance, c.index, c.name, applied, appliedName, error), c.ok) << c.name;
        EXPECT_EQ (applied, c.applied) << c.name;
        EXPECT_EQ (appliedName, c.appliedName) << c.name;
        EXPECT_EQ (error, c.error) << c.name;
        // A request that fails must not change the plug-in's program, and one that succeeds
        // changes it exactly once.
        EXPECT_EQ (instance.changes, c.ok ? 1 : 0) << c.name;
    }

    int applied = 0;
    juce::String appliedName, error;
    // Index 0 is out of range here and there is no name to match, but the error differs from "not
    // found" so that the user can tell the two apart.
    ProgramsOnly none ({});
    EXPECT_FALSE (host.applyProgramSelection (none, 0, "Piano", applied, appliedName, error));
    EXPECT_EQ (error, "Plugin exposes no programs via JUCE");

    // The result is read back from the instance after the change and not taken from the request: 1
    // is asked for, the plug-in reports -1, and as that has no name the text is built from the
    // number.
    ProgramsOnly strayCurrent (programs, -1);
    EXPECT_TRUE (host.applyProgramSelection (strayCurrent, 1, {}, applied, appliedName, error));
    EXPECT_EQ (applied, -1);
    EXPECT_EQ (appliedName, "Program -1");

    // A valid program may have an empty name; it is still applied, and its index stands in for the
    // name.
    ProgramsOnly unnamed ({ "", "Lead" });
    EXPECT_TRUE (host.applyProgramSelection (unnamed, 0, {}, applied, appliedName, error));
    EXPECT_EQ (appliedName, "Program 0");
}

TEST_F (PluginLoading, AProgramIsSelectedInARealPluginByName)
{
    juce::String error;
    auto synth = host.loadPlugin (describe (host, synthBundle()), 48000.0, 512, error);
    ASSERT_NE (synth, nullptr) << error;
    ASSERT_EQ (synth->getNumPrograms(), 4);

    int applied = -1;
    juce::String appliedName;
    // The index -1 leaves the choice to the name, which differs from the plug-in's own spelling
    // only in case. The current program is then read from the plug-in itself, to show that the
    // change arrived there.
    EXPECT_TRUE (host.applyProgramSelection (*synth, -1, "warm pad", applied, appliedName, error)) << error;
    EXPECT_EQ (applied, 2);
    EXPECT_EQ (appliedName, "Warm Pad");
    EXPECT_EQ (synth->getCurrentProgram(), 2);
}
