// The program killed outright while a scan child holds a working plug-in, on each of the doors
// that scan: the next start's scan through the same door lists the plug-in, and it loads.
#include "audio/PluginTestSupport.h"
#include "main/ChangeInstrContent.h"
#include "main/DialogTestSupport.h"
#include "model/ProjectManager.h"
#include "settings/PluginSettingsPage.h"
#include "settings/SettingsDialogTestSupport.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/UiInput.h"

#include <csignal>

using SettingsDialogTestSupport::openSettings;
using SettingsDialogTestSupport::SettingsDialogTest;
using UiTestSupport::HeadlessMain;

namespace
{
    // These two carry the door, as its enum number, and the root folder from the test to the
    // program it kills.
    constexpr const char* kDoorVariable = "BRINDLESTAVE_KILLED_SCAN_DOOR";
    constexpr const char* kRootVariable = "BRINDLESTAVE_KILLED_SCAN_ROOT";
    constexpr int kScanWaitMs = 180000;   // every file of the standard folders, each in a child

    // The number travels as text between two runs of the same executable, so the order is free to
    // change. A new door needs a case in scanThrough and in doorReportsTheSynth, and a row in
    // kDoors.
    enum class ScanDoor { scanVst, changeInstrument, pluginManager, songLoad };

    struct DoorCase
    {
        const char* name;
        ScanDoor door;
        // The language of the start after the kill; the killed program is not told it.
        bool japanese;
    };

    // Scan VST stands here twice because its report is compared as text, which differs by
    // language.
    const DoorCase kDoors[] = {
        { "Settings, Plugins, Scan VST", ScanDoor::scanVst, false },
        { "Settings, Plugins, Scan VST (Japanese)", ScanDoor::scanVst, true },
        { "Change Instrument", ScanDoor::changeInstrument, false },
        { "Plugin Manager", ScanDoor::pluginManager, true },
        { "opening a song that names the plug-in by its file", ScanDoor::songLoad, false },
    };

    // Scan VST is given this folder by hand, while Change Instrument has to find it among the
    // standard folders.
    juce::File pluginFolderOf (const juce::File& root) { return root.getChildFile ("home/.vst3"); }
    // The file name must match the one the test gives to linkBundleAs, since the known list and
    // the skip list are asked by this full path.
    juce::File synthOf (const juce::File& root) { return pluginFolderOf (root).getChildFile ("Fixture Sine Synth.vst3"); }
    juce::File songOf (const juce::File& root) { return root.getChildFile ("songs/lead.tesk"); }

    // The killed program and the next start both use this with the same root, so the second one
    // meets whatever the first left on disk there.
    HeadlessMain::Setup startOn (const juce::File& root)
    {
        auto setup = HeadlessMain::inWindow();
        setup.root = root;
        return setup;
    }

    // Searches depth first, as the list may sit at any depth inside the manager window; null when
    // there is none.
    juce::PluginListComponent* frameworkListIn (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* list = dynamic_cast<juce::PluginListComponent*> (child))
                return list;
            if (auto* list = frameworkListIn (*child))
                return list;
        }
        return nullptr;
    }

    /** Starts a scan that reaches the synth through `door`, as the user does; false when the door
        could not be found. */
    bool scanThrough (HeadlessMain& hub, ScanDoor door)
    {
        const auto root = hub.root;
        auto& host = hub->getPluginHost();
        // Each case only starts the scan, and doorReportsTheSynth does the waiting. Change
        // Instrument returns true without looking for its window; a missing one shows up in the
        // report.
        switch (door)
        {
            case ScanDoor::scanVst:
            {
                auto* settings = openSettings (hub.main(), 1);
                auto* page = settings != nullptr ? settings->getPage<PluginSettingsPage> (1) : nullptr;
                if (page == nullptr)
                    return false;
                // The folder holds the synth alone, which is why the report can expect a count of
                // exactly 1.
                page->getFolderEditor().setText (pluginFolderOf (root).getFullPathName(), false);
                SettingsDialogTestSupport::clickOnPage (*settings, page->getScanButton());
                return true;
            }
            case ScanDoor::changeInstrument:
                // The dialog scans the standard folders' files never scanned as it opens.
                hub->showChangeInstrumentDialog (0, false);
                return true;
            case ScanDoor::pluginManager:
            {
                host.showPluginManagerDialog (&hub.main());
                auto* manager = PluginTestSupport::pluginManagerWindow();
                auto* list = manager != nullptr ? frameworkListIn (*manager) : nullptr;
                if (list == nullptr)
                    return false;
                // Hands the list the one file instead of a folder to search. Format 0 has to be
                // the one that reads the synth's bundle.
                list->scanFor (*host.formatManager.getFormat (0), { synthOf (root).getFullPathName() });
                return true;
            }
            case ScanDoor::songLoad:
                // The song names its plug-in by file path, so opening it is what leads to the
                // scan.
                return hub->openProjectFile (songOf (root));
        }
        return false;
    }

    /** The door's own report of the scan, once it is over: what the user sees there. */
    testing::AssertionResult doorReportsTheSynth (HeadlessMain& hub, ScanDoor door)
    {
        auto& host = hub->getPluginHost();
        const auto synth = synthOf (hub.root).getFullPathName();
        // A scan that fails on the synth puts it on the skip list. The waits below watch for that
        // too, so a failure shows at once and not after the full three minutes.
        const auto skipped = [&] { return host.isOnScanSkipList (synth); };
        switch (door)
        {
            case ScanDoor::scanVst:
            {
                auto* settings = SettingsDialogTestSupport::findSettingsWindow();
                auto* page = settings != nullptr ? dynamic_cast<SettingsComponent*> (settings->getContentComponent())->getPage<PluginSettingsPage> (1)
                                                 : nullptr;
                // The scan button is the sign of the end: this relies on the click in scanThrough
                // having disabled it before the wait begins.
                if (page == nullptr || ! TestSupport::pumpMessagesUntil ([page] { return page->getScanButton().isEnabled(); }, kScanWaitMs))
                    return testing::AssertionFailure() << "the page's scan did not end";
                // The text follows the language in use, so the caller must have set the language
                // before the scan.
                const auto expected = L10n::text ("Scan complete. Added/detected: 1", "スキャン完了。追加/検出: 1");
                if (page->getStatusLabel().getText() != expected)
                    return testing::AssertionFailure() << "the page says: " << page->getStatusLabel().getText();
                // The count alone does not say what was found, so the page's list must also name
                // the synth.
                for (const auto& shown : page->getPluginList().getPlugins())
                    if (shown.name == "Fixture Sine Synth")
                        return testing::AssertionSuccess();
                return testing::AssertionFailure() << "the page does not list the synth";
            }
            case ScanDoor::changeInstrument:
            {
                auto* content = DialogTestSupport::findContent<ChangeInstrContent>();
                if (content == nullptr)
                    return testing::AssertionFailure() << "no Change Instrument window";
                // The plug-ins' tab, as the user chooses it (the track plays a built-in sound).
                auto* pluginTab = dynamic_cast<juce::Button*> (content->findChildWithID ("pluginTab"));
                if (pluginTab == nullptr)
                    return testing::AssertionFailure() << "no plug-in tab";
                UiInput::click (*pluginTab, pluginTab->getLocalBounds().getCentre());
                // The visible rows are indices into all rows. Going through them means that a
                // synth hidden by the chosen tab does not count, so the tab click has to come
                // first.
                const auto listed = [content]
                {
                    for (const auto index : content->getVisibleRows())
                        if (content->getAllRows()[(size_t) index].name == "Fixture Sine Synth")
                            return true;
                    return false;
                };
                // A skipped synth ends the wait only once the background scan has stopped as well;
                // a listed one ends it at once.
                if (! TestSupport::pumpMessagesUntil ([&] { return listed() || (skipped() && ! host.isBackgroundScanRunning()); }, kScanWaitMs))
                    return testing::AssertionFailure() << "the window's scan did not end";
                return listed() ? testing::AssertionSuccess() : testing::AssertionFailure() << "the window does not list the synth";
            }
            case ScanDoor::pluginManager:
            {
                // This door is watched through the host's known list: the synth either appears
                // there or lands on the skip list.
                if (! TestSupport::pumpMessagesUntil ([&] { return host.knownPluginList.getTypeForFile (synth) != nullptr || skipped(); }, kScanWaitMs))
                    return testing::AssertionFailure() << "the manager's scan did not end";
                auto* manager = PluginTestSupport::pluginManagerWindow();
                auto* list = manager != nullptr ? frameworkListIn (*manager) : nullptr;
                if (list == nullptr)
                    return testing::AssertionFailure() << "no manager";
                // The framework's table also gives a row to each blacklisted file, so exactly one
                // row means the synth is listed and no file is named as skipped.
                if (host.knownPluginList.getTypeForFile (synth) == nullptr || list->getTableListBox().getNumRows() != 1)
                    return testing::AssertionFailure() << "the manager does not list the synth";
                return testing::AssertionSuccess();
            }
            case ScanDoor::songLoad:
            {
                // This door has no list to look at; its proof is that the opened song's track runs
                // the synth.
                if (! TestSupport::pumpMessagesUntil ([&] { return UiTestSupport::runningSynth (hub.main()) != nullptr || skipped(); }, kScanWaitMs))
                    return testing::AssertionFailure() << "the song's scan did not end";
                hub.settle();
                // Asked again after settling, so a synth that ran only for a moment does not pass.
                return UiTestSupport::runningSynth (hub.main()) != nullptr ? testing::AssertionSuccess()
                                                                          : testing::AssertionFailure() << "the track does not play the synth";
            }
        }
        return testing::AssertionFailure();
    }
}

// The program the test kills: it starts a scan through the door it is told and waits to be
// killed. The scan child inherits BRINDLESTAVE_FIXTURE_ON_LOAD=hang, so it holds the synth.
TEST (KilledScanProgram, DISABLED_ScansUntilKilled)
{
    // Both variables are set by the test that starts this program. The DISABLED_ prefix keeps
    // ordinary runs, which do not set them, from entering here.
    const juce::File root (juce::String::fromUTF8 (std::getenv (kRootVariable)));
    const auto door = (ScanDoor) juce::String (std::getenv (kDoorVariable)).getIntValue();
    HeadlessMain hub (startOn (root));
    // The kill comes long before the scan's own time limit could end the child.
    PluginTestSupport::holdScansUntilEnded (hub->getPluginHost());
    // When the door is not found, the test and with it the program end, which the waiting side
    // notices through isRunning.
    ASSERT_TRUE (scanThrough (hub, door));
    // The condition is never true, so the loop has no end of its own; it keeps messages flowing so
    // that the scan can go on.
    for (;;)
        TestSupport::pumpMessagesUntil ([] { return false; }, 1000);
}

// Each file is scanned in a child: the end of the program says nothing about the file its child
// held, so no door blames it. The next start's scan through the same door lists the synth and
// names no skipped file, the skip list stays without it, and it loads.
using PluginScanKilled = SettingsDialogTest;

// For each door, a second copy of the program is started and killed while its child holds the
// synth; then this process plays the next start on the same root and scans again.
TEST_F (PluginScanKilled, APluginScannedWhenTheProgramIsKilledIsListedAndLoadsAtTheNextScan)
{
    // The test executable starts itself, filtered down to the one disabled test.
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    for (const auto& c : kDoors)
    {
        SCOPED_TRACE (c.name);
        // A new root for each door, since a synth already known from an earlier door could be
        // listed without a scan.
        const auto root = TestSupport::freshFolder ("killed-scan");
        const auto synth = PluginTestSupport::linkBundleAs (PluginTestSupport::synthBundle(), pluginFolderOf (root), "Fixture Sine Synth");
        {
            auto song = SongBuilders::emptySong();
            song.tracks.push_back (SongBuilders::pluginTrack (SongBuilders::trackWithClip ("Lead", "melody", 0, 1920, 4)));
            // The path, not a scanned plug-in's identifier, is stored as the id. The song is
            // written for each door, though only songLoad opens it.
            song.tracks[0].instrument.pluginId = synth.getFullPathName();
            songOf (root).getParentDirectory().createDirectory();
            ASSERT_TRUE (ProjectManager::atomicWriteTextFile (songOf (root), song.toJson()));
        }

        {
            // The hang variable goes to this process and its children only, so the later start in
            // the test's own process can load the synth normally.
            TestSupport::BackgroundProcess program ({ executable, "--gtest_also_run_disabled_tests",
                                                      "--gtest_filter=KilledScanProgram.DISABLED_ScansUntilKilled" },
                                                    { { kRootVariable, root.getFullPathName().toStdString() },
                                                      { kDoorVariable, std::to_string ((int) c.door) },
                                                      { "BRINDLESTAVE_FIXTURE_ON_LOAD", "hang" } },
                                                    root.getChildFile ("killed-program.txt"));
            int child = -1;
            // Only a child of this program whose command line names the synth's file counts,
            // because Change Instrument may scan other files first. If the program ends early,
            // child stays -1 and the next assertion prints its output.
            ASSERT_TRUE (TestSupport::waitUntil ([&]
            {
                const auto children = TestSupport::childProcessesWith ("--scan-plugin-file=" + synth.getFullPathName(), program.pid());
                child = children.isEmpty() ? -1 : children.getFirst();
                return child > 0 || ! program.isRunning();
            }, kScanWaitMs));
            ASSERT_GT (child, 0) << "the program's scan never held the synth: " << root.getChildFile ("killed-program.txt").loadFileAsString();
            // SIGKILL cannot be caught, so the program gets no chance to save, tidy up or end its
            // child.
            ASSERT_EQ (::kill (program.pid(), SIGKILL), 0);
            ASSERT_TRUE (TestSupport::waitUntil ([&] { return ! program.isRunning(); }, 30000));
            // Nothing here ends the child: it has to go by itself once its parent is gone, even
            // though its load hangs.
            ASSERT_TRUE (TestSupport::waitUntil ([child] { return ! TestSupport::isProcessAlive (child); }, 30000))
                << "the scan child outlived the program";
        }

        // The next start, and its scan through the same door.
        const ScopedLanguage language (c.japanese);
        HeadlessMain next (startOn (root));
        auto& host = next->getPluginHost();
        ASSERT_TRUE (scanThrough (next, c.door));
        // An EXPECT, so the skip list and the load are still checked when the door's report fails.
        EXPECT_TRUE (doorReportsTheSynth (next, c.door));
        EXPECT_FALSE (host.isOnScanSkipList (synth.getFullPathName())) << host.getScanSkipListFile().loadFileAsString();

        juce::PluginDescription known;
        ASSERT_TRUE (host.findKnownPluginDescription (synth.getFullPathName(), known));
        juce::String error;
        // Being listed is only a record; loading shows that the plug-in found by its path really
        // works.
        EXPECT_NE (host.loadPlugin (known, 44100.0, 512, error), nullptr) << error;

        UiInput::closeAlerts();
        // Only the Plugin Manager door leaves this window open; it is deleted while the program
        // that opened it still lives.
        if (auto* manager = PluginTestSupport::pluginManagerWindow())
            delete manager;
        SettingsDialogTestSupport::closeSettings();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        // Cancelled modal components are taken away through the message loop, so it must run
        // before this round's program is destroyed and the next door begins.
        TestSupport::pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 10000);
    }
}
