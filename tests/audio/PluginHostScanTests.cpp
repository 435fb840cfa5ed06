#include "audio/PluginScanChild.h"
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

// A plug-in that kills its scan, freezes it, or whose library never finishes loading takes down
// only the child process that scans it: it joins the skip list at once, the scan goes on with the
// next file, and the program (here this test process, which never opens the plug-in) goes on.
TEST_F (PluginScan, APluginThatCrashesOrHangsItsScanIsSkippedAndTheScanGoesOn)
{
    struct Case
    {
        const char* name;
        const char* onLoad;      // BRINDLESTAVE_FIXTURE_ON_LOAD for the fixture synth; empty: the blocking bundle
        const char* logged;
    };
    const Case cases[] = {
        { "crash", "crash", "crashed while it was scanned - it will be skipped from now on." },
        { "hang", "hang", "did not finish its scan within 20.0 s - it will be skipped from now on." },
        { "library that blocks while it loads", "", "did not finish its scan within 20.0 s - it will be skipped from now on." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        data.deleteRecursively();
        const auto folder = TestSupport::freshFolder ("plugin-scan-culprit");
        linkBundleAs (gainBundle(), folder, "FixtureGain");
        const juce::String onLoad (c.onLoad);
        const auto culprit = (onLoad.isEmpty() ? linkBundleAs (blockingBundle(), folder, "Blocking Plugin")
                                               : linkBundleAs (synthBundle(), folder, "FixtureSineSynth")).getFullPathName();
        TestSupport::ScopedEnvironmentVariable behaviour ("BRINDLESTAVE_FIXTURE_ON_LOAD", onLoad, onLoad.isEmpty());
        const TestSupport::HangGuard guard ("the scan of " + juce::String (c.name), 120000);
        TestSupport::ScopedLogCapture log;

        // The program's own time limit: a shorter one let a loaded machine's scan of the good
        // plug-in beside the culprit (a child under the sanitizer) run past it.
        PluginHost host (false);
        ASSERT_EQ (host.getScanTimeoutMs(), PluginScanChild::kDefaultTimeoutMs);
        juce::StringArray scanned;
        host.onScanProgress = [&] (const juce::String& path, int, int) { scanned.add (path); };
        const juce::FileSearchPath folders (folder.getFullPathName());
        EXPECT_EQ (host.scanVST3Folders (folders, true, true), 1);

        EXPECT_TRUE (scanned.contains (culprit));
        EXPECT_EQ (namesOf (host.knownPluginList.getTypes()), juce::StringArray ("Fixture Gain"));
        EXPECT_EQ (skipList.loadFileAsString(), culprit + "\r\n");
        EXPECT_TRUE (log.contains ("Plugin scan: '" + culprit + "' " + c.logged)) << log.text();
        EXPECT_EQ (host.takeFilesRefusedByScans(), juce::StringArray (culprit));
        EXPECT_FALSE (marker.exists());
        EXPECT_TRUE (TestSupport::childProcessesWith ("--scan-plugin-file=").isEmpty()) << "every scan child ended";

        // For good: later scans skip it without starting a child, and it is never loaded.
        scanned.clear();
        host.scanVST3Folders (folders, true, true);
        EXPECT_FALSE (scanned.contains (culprit));
        EXPECT_EQ (skipList.loadFileAsString(), culprit + "\r\n");
        juce::PluginDescription named;
        named.fileOrIdentifier = culprit;
        named.pluginFormatName = "VST3";
        juce::String error;
        EXPECT_EQ (host.loadPlugin (named, 44100.0, 512, error), nullptr);
        EXPECT_TRUE (error.contains ("skip list")) << error;
        juce::PluginDescription resolved;
        EXPECT_FALSE (host.resolvePluginDescription (culprit, resolved, {}));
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
