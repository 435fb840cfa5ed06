#include "audio/PluginTestSupport.h"

#include "support/TestSupport.h"

namespace
{
    using namespace PluginTestSupport;

    class PluginScan : public DataFolderTest
    {
    protected:
        juce::File marker = data.getChildFile ("plugin-scan-inflight.txt");
        juce::File skipList = data.getChildFile ("plugin-scan-blacklist.txt");

        /** A folder holding links to both fixture bundles. */
        juce::File fixtureFolder()
        {
            auto folder = TestSupport::freshFolder ("plugin-scan-fixtures");
            linkBundleAs (synthBundle(), folder, "FixtureSineSynth");
            linkBundleAs (gainBundle(), folder, "FixtureGain");
            return folder;
        }
    };

    juce::StringArray namesOf (const juce::Array<juce::PluginDescription>& descriptions)
    {
        juce::StringArray names;
        for (const auto& description : descriptions)
            names.add (description.name);
        return names;
    }
}

TEST_F (PluginScan, AScanWithoutPluginFilesStillMovesALeftOverMarkerToTheSkipListAndSavesTheList)
{
    ASSERT_TRUE (marker.replaceWithText ("  /plugins/Crashy.vst3 \r\n"));
    TestSupport::ScopedLogCapture log;

    PluginHost host (false);
    EXPECT_EQ (host.scanVST3Folders (juce::FileSearchPath (TestSupport::freshFolder ("empty").getFullPathName()), true, true), 0);

    EXPECT_EQ (skipList.loadFileAsString(), "/plugins/Crashy.vst3\r\n");
    EXPECT_FALSE (marker.exists());
    EXPECT_TRUE (listFile.existsAsFile());
    EXPECT_TRUE (log.contains ("Plugin scan: '/plugins/Crashy.vst3' froze or crashed the previous scan - it will be skipped from now on."))
        << log.text();
}

TEST_F (PluginScan, SkippedFilesAreNeitherScannedNorReportedButKeepTheirPlaceInTheCount)
{
    auto folder = TestSupport::freshFolder ("plugin-scan-five");
    for (auto* name : { "A", "B", "C", "D", "E" })
        folder.getChildFile (juce::String (name) + ".vst3").createDirectory();   // bundles without a binary

    PluginHost host (false);
    const juce::FileSearchPath folders (folder.getFullPathName());
    const auto order = host.formatManager.getFormat (0)->searchPathsForPlugins (folders, true, false);
    ASSERT_EQ (order.size(), 5);

    // The second file is on the skip list; the third is named by a marker a crashed scan left.
    ASSERT_TRUE (skipList.replaceWithText (order[1] + "\r\n\r\n   \r\n"));
    ASSERT_TRUE (marker.replaceWithText (" " + order[2] + " "));

    std::vector<int> indexes;
    juce::StringArray reported;
    host.onScanProgress = [&] (const juce::String& path, int index, int total)
    {
        indexes.push_back (index);
        reported.add (path);
        EXPECT_EQ (total, 5);
        EXPECT_FALSE (marker.exists()) << "the previous file's marker outlived its scan";
    };
    EXPECT_EQ (host.scanVST3Folders (folders, true, true), 0);

    EXPECT_EQ (indexes, (std::vector<int> { 1, 4, 5 }));
    EXPECT_FALSE (reported.contains (order[1]));
    EXPECT_FALSE (reported.contains (order[2]));
    EXPECT_FALSE (marker.exists());
    EXPECT_EQ (skipList.loadFileAsString(), order[1] + "\r\n\r\n   \r\n" + order[2] + "\r\n");
}

TEST_F (PluginScan, ScanningTheFixturesFillsTheKnownListAndItsFile)
{
    const auto folder = fixtureFolder();
    const juce::FileSearchPath folders (folder.getFullPathName());
    {
        PluginHost host (false);
        EXPECT_FALSE (host.hasScannedPlugins());
        EXPECT_EQ (host.scanVST3Folders (folders, true, false), 2);
        EXPECT_TRUE (host.hasScannedPlugins());
        EXPECT_EQ (namesOf (host.getInstrumentPlugins()), juce::StringArray ("Fixture Sine Synth"));
        EXPECT_EQ (namesOf (host.getEffectPlugins()), juce::StringArray ("Fixture Gain"));
        EXPECT_EQ (host.getKnownEffectFilePaths(),
                   (std::set<juce::String> { folder.getChildFile ("FixtureGain.vst3").getFullPathName().toLowerCase() }));

        // Known files are not scanned again unless asked to.
        EXPECT_EQ (host.scanVST3Folders (folders, true, false), 0);
        EXPECT_EQ (host.knownPluginList.getNumTypes(), 2);
    }

    PluginHost reloaded (false);
    reloaded.loadPluginList();
    EXPECT_EQ (reloaded.knownPluginList.getNumTypes(), 2);

    // An unreadable list file changes nothing; a host that does not save leaves the file alone.
    reloaded.knownPluginList.clear();
    const auto saved = listFile.loadFileAsString();
    ASSERT_TRUE (listFile.replaceWithText ("<not xml"));
    reloaded.loadPluginList();
    EXPECT_EQ (reloaded.knownPluginList.getNumTypes(), 0);
    ASSERT_TRUE (listFile.replaceWithText (saved));
    {
        PluginHost forgetful (false);
        forgetful.loadPluginList();
        forgetful.knownPluginList.clear();
    }
    EXPECT_EQ (listFile.loadFileAsString(), saved);
    {
        PluginHost keeper (true);
        keeper.loadPluginList();
        keeper.knownPluginList.clear();
    }
    PluginHost afterKeeper (false);
    afterKeeper.loadPluginList();
    EXPECT_EQ (afterKeeper.knownPluginList.getNumTypes(), 0);
}

TEST_F (PluginScan, Vst2EntryPointsFindNothingAndTouchNoFile)
{
    ASSERT_TRUE (marker.replaceWithText ("/plugins/Crashy.vst3"));
    PluginHost host (false);
    EXPECT_FALSE (host.isVST2HostAvailable());
    EXPECT_EQ (host.scanVST2Folders (juce::FileSearchPath (fixtureFolder().getFullPathName()), true, true), 0);
    EXPECT_TRUE (marker.existsAsFile());
    EXPECT_FALSE (skipList.exists());
    EXPECT_FALSE (listFile.exists());
}

TEST_F (PluginScan, RecommendedFoldersAreTheStandardFoldersThatExist)
{
    PluginHost host (false);
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    home.getChildFile (".vst3").deleteRecursively();
    home.getChildFile (".vst").deleteRecursively();

    for (const auto& folders : { host.getRecommendedVST3Folders(), host.getRecommendedVST2Folders() })
        for (int i = 0; i < folders.getNumPaths(); ++i)
            EXPECT_TRUE (folders[i].isDirectory()) << folders[i].getFullPathName();
    EXPECT_EQ (host.getRecommendedVST3Folders().getNumPaths(), (juce::File ("/usr/lib/vst3").isDirectory() ? 1 : 0)
                                                               + (juce::File ("/usr/local/lib/vst3").isDirectory() ? 1 : 0));

    ASSERT_TRUE (home.getChildFile (".vst3").createDirectory());
    ASSERT_TRUE (home.getChildFile (".vst").createDirectory());
    EXPECT_EQ (host.getRecommendedVST3Folders()[0], home.getChildFile (".vst3"));
    EXPECT_EQ (host.getRecommendedVST2Folders()[0], home.getChildFile (".vst"));
    home.getChildFile (".vst3").deleteRecursively();
    home.getChildFile (".vst").deleteRecursively();
}

// A plug-in that kills or freezes the program while it is scanned is named by the marker; the
// next scan puts it on the skip list, never opens it again, and scans the others.
TEST_F (PluginScan, APluginThatTakesTheScanDownIsSkippedFromTheNextScanOn)
{
    for (const auto behaviour : { juce::String ("crash"), juce::String ("hang") })
    {
        SCOPED_TRACE (behaviour);
        data.deleteRecursively();
        const auto folder = fixtureFolder();
        const auto synth = folder.getChildFile ("FixtureSineSynth.vst3").getFullPathName();
        const std::map<std::string, std::string> environment {
            { "BRINDLESTAVE_APPDATA", data.getFullPathName().toStdString() },
            { "BRINDLESTAVE_FIXTURE_ON_LOAD", behaviour.toStdString() },
        };
        const juce::StringArray arguments { BRINDLESTAVE_PLUGIN_SCAN_CHILD_BINARY, folder.getFullPathName() };

        if (behaviour == "crash")
        {
            const auto child = TestSupport::runProcess (arguments, environment, 60000);
            EXPECT_FALSE (child.timedOut);
            EXPECT_NE (child.exitCode, 0) << child.output;
        }
        else
        {
            // The frozen scan is ended the way a user ends it: the process is killed.
            TestSupport::BackgroundProcess child (arguments, environment);
            EXPECT_TRUE (TestSupport::waitUntil ([&] { return marker.loadFileAsString() == synth; }, 60000));
        }
        ASSERT_EQ (marker.loadFileAsString(), synth);

        TestSupport::ScopedLogCapture log;
        PluginHost host (false);
        host.loadPluginList();
        juce::StringArray scanned;
        host.onScanProgress = [&] (const juce::String& path, int, int) { scanned.add (path); };
        host.scanVST3Folders (juce::FileSearchPath (folder.getFullPathName()), true, true);

        EXPECT_FALSE (scanned.contains (synth));
        EXPECT_EQ (namesOf (host.knownPluginList.getTypes()), juce::StringArray ("Fixture Gain"));
        EXPECT_EQ (skipList.loadFileAsString(), synth + "\r\n");
        EXPECT_TRUE (log.contains ("'" + synth + "' froze or crashed the previous scan")) << log.text();

        // For good: later scans skip it too, without adding it to the list twice.
        host.scanVST3Folders (juce::FileSearchPath (folder.getFullPathName()), true, true);
        EXPECT_EQ (skipList.loadFileAsString(), synth + "\r\n");
        EXPECT_EQ (host.getInstrumentPlugins().size(), 0);
    }
}

TEST_F (PluginScan, ThirdPartyEffectsAreScannedAndListedAsEffects)
{
    ASSERT_TRUE (zamPluginsInstalled());
    PluginHost host (false);
    const auto added = host.scanVST3Folders (juce::FileSearchPath (zamFolder().getFullPathName()), true, true);
    EXPECT_GE (added, 15);
    EXPECT_EQ (host.getInstrumentPlugins().size(), 0);
    EXPECT_TRUE (namesOf (host.getEffectPlugins()).contains ("ZamComp")) << namesOf (host.getEffectPlugins()).joinIntoString (", ");
}
