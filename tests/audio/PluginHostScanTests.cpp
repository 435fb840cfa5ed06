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

TEST_F (PluginScan, AScanWithoutPluginFilesSavesTheListAndBlamesNoFileForARecordLeftInFlight)
{
    ASSERT_TRUE (marker.replaceWithText ("  /plugins/Crashy.vst3 \r\n"));
    TestSupport::ScopedLogCapture log;

    PluginHost host (false);
    EXPECT_EQ (host.scanVST3Folders (juce::FileSearchPath (TestSupport::freshFolder ("empty").getFullPathName()), true, true), 0);

    EXPECT_FALSE (skipList.exists());
    EXPECT_TRUE (listFile.existsAsFile());
    EXPECT_FALSE (log.contains ("Crashy")) << log.text();
}

// An earlier version wrote the file in flight to a record before each file's scan, and its next
// scan moved a record left by a program that ended to the skip list, with a line in the log. The
// end of the program says nothing about a file scanned in a child: a record left is forgotten, and
// a skip-list entry whose last word in the log is that blame leaves the list (the rest of the file
// stays byte for byte) and is scanned again. An entry the log says nothing of, or whose own scan
// crashed or hung since, stays.
TEST_F (PluginScan, WhatAnEarlierVersionBlamedOnAPluginForTheProgramsEndIsForgotten)
{
    const auto folder = fixtureFolder();
    const auto synth = folder.getChildFile ("FixtureSineSynth.vst3").getFullPathName();
    const auto blame = "Plugin scan: '" + synth + "' froze or crashed the previous scan - it will be skipped from now on.\n";
    const auto released = "Plugin scan: '" + synth + "' was skipped only because an earlier version blamed it for the end of "
                          "the program during its scan; its next scan decides.";
    const juce::String crashyRefused ("Plugin scan: '/plugins/Crashy.vst3' crashed while it was scanned - it will be skipped from now on.\n");
    const auto storedSkipList = "/plugins/By Hand.vst3\r\n" + synth + "\r\n/plugins/Crashy.vst3\r\n";

    struct Case { const char* name; juce::String log; bool forgotten; };
    const Case cases[] = {
        { "blamed by an earlier version", "=== Application starting ===\n" + crashyRefused + blame, true },
        { "blamed, then crashed its own scan", blame + "Plugin scan: '" + synth + "' crashed while it was scanned - it will be skipped from now on.\n", false },
        { "blamed, then ran past its time", blame + "Plugin scan: '" + synth + "' did not finish its scan within 20.0 s - it will be skipped from now on.\n", false },
        { "released once, then put back by hand", blame + released + "\n", false },
        { "no word of it in the log", crashyRefused, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        listFile.deleteFile();
        ASSERT_TRUE (skipList.replaceWithText (storedSkipList));
        ASSERT_TRUE (marker.replaceWithText (synth + "\r\n"));
        ASSERT_TRUE (data.getChildFile ("brindlestave.log").replaceWithText (c.log));
        TestSupport::ScopedLogCapture log;

        PluginHost host (false);
        host.loadPluginList();
        EXPECT_FALSE (marker.exists()) << "the record left in flight is forgotten";
        EXPECT_EQ (skipList.loadFileAsString(), c.forgotten ? "/plugins/By Hand.vst3\r\n/plugins/Crashy.vst3\r\n" : storedSkipList);
        EXPECT_EQ (log.contains (released), c.forgotten) << log.text();

        // Once the program's log has the release, a later start changes nothing.
        ASSERT_TRUE (data.getChildFile ("brindlestave.log").appendText (log.text()));
        const auto afterFirstStart = skipList.loadFileAsString();
        host.loadPluginList();
        EXPECT_EQ (skipList.loadFileAsString(), afterFirstStart);

        // A forgotten plug-in is scanned again, listed and loads; a kept one is still skipped.
        juce::StringArray scanned;
        host.onScanProgress = [&] (const juce::String& path, int, int) { scanned.add (path); };
        host.scanVST3Folders (juce::FileSearchPath (folder.getFullPathName()), true, true);
        EXPECT_EQ (scanned.contains (synth), c.forgotten);
        juce::PluginDescription known;
        EXPECT_EQ (host.findKnownPluginDescription (synth, known), c.forgotten);
        if (c.forgotten)
        {
            juce::String error;
            EXPECT_NE (host.loadPlugin (known, 44100.0, 512, error), nullptr) << error;
        }
        else
        {
            EXPECT_EQ (host.takeFilesSkippedByScans(), juce::StringArray (synth));
        }
    }
}

TEST_F (PluginScan, SkippedFilesAreNeitherScannedNorReportedButKeepTheirPlaceInTheCountAndAreNamed)
{
    auto folder = TestSupport::freshFolder ("plugin-scan-five");
    for (auto* name : { "A", "B", "C", "D", "E" })
        folder.getChildFile (juce::String (name) + ".vst3").createDirectory();   // bundles without a binary

    PluginHost host (false);
    const juce::FileSearchPath folders (folder.getFullPathName());
    const auto order = host.formatManager.getFormat (0)->searchPathsForPlugins (folders, true, false);
    ASSERT_EQ (order.size(), 5);

    // The second and fourth files are on the skip list.
    ASSERT_TRUE (skipList.replaceWithText (order[1] + "\r\n\r\n   \r\n " + order[3] + " \r\n"));

    std::vector<int> indexes;
    juce::StringArray reported;
    host.onScanProgress = [&] (const juce::String& path, int index, int total)
    {
        indexes.push_back (index);
        reported.add (path);
        EXPECT_EQ (total, 5);
        EXPECT_FALSE (marker.exists()) << "no record of the file in flight";
    };
    EXPECT_EQ (host.scanVST3Folders (folders, true, true), 0);

    EXPECT_EQ (indexes, (std::vector<int> { 1, 3, 5 }));
    EXPECT_FALSE (reported.contains (order[1]));
    EXPECT_FALSE (reported.contains (order[3]));
    EXPECT_EQ (host.takeFilesSkippedByScans(), juce::StringArray (order[1], order[3]));
    EXPECT_FALSE (marker.exists());
    EXPECT_EQ (skipList.loadFileAsString(), order[1] + "\r\n\r\n   \r\n " + order[3] + " \r\n");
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
        EXPECT_EQ (host.takeFilesSkippedByScans(), juce::StringArray (culprit));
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
