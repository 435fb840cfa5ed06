/*
 * Exercises the plug-in page of the settings dialog, the plug-in list on it and the plug-in
 * manager opened from it, through clicks, keys and pumped messages. A typical test builds a
 * HeadlessMain, opens the settings at tab 1, fetches the page through pluginPage and then reads
 * labels, the known plug-in list, stored settings or the project. Scan tests link plug-in bundles
 * into a fresh folder under names of their own, so the status texts and counts can be predicted. A
 * bundle that blocks holds the scan's child process until the test kills it, cancels the scan or
 * destroys the program object. Window tests poll the stacking order on the display, because it
 * changes some time after the call that causes it.
 */
#include "audio/PluginTestSupport.h"
#include "settings/PluginSettingsPage.h"
#include "settings/KeyCaptureComponent.h"
#include "settings/SettingsDialogTestSupport.h"
#include "settings/ShortcutsSettingsPage.h"
#include "mixing/InspectorComponent.h"
#include "support/ScopedLanguage.h"
#include "support/TickGaps.h"
#include "support/ui/SlowWindowManager.h"
#include "support/ui/UiInput.h"
#include "support/ui/X11Desktop.h"

#include <csignal>

using SettingsDialogTestSupport::clickOnPage;
using SettingsDialogTestSupport::SettingsDialogTest;
using SettingsDialogTestSupport::openSettings;
using UiTestSupport::HeadlessMain;

namespace
{
    // Everything identifying comes from the name: described ("Echo", "Zeta", false) gets the file
    // /usr/lib/vst3/Echo.vst3 and a hash of "Echo" as its id. Two descriptions with the same name
    // and no explicit file therefore share one identifier string, even when their makers differ,
    // and the known plug-in list would treat them as the same plug-in.
    juce::PluginDescription described (const juce::String& name, const juce::String& maker, bool instrument,
                                       const juce::String& category = {}, const juce::String& file = {})
    {
        juce::PluginDescription d;
        d.name = name;
        d.manufacturerName = maker;
        d.isInstrument = instrument;
        d.category = category;
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = file.isNotEmpty() ? file : "/usr/lib/vst3/" + name + ".vst3";
        d.uniqueId = name.hashCode();
        // Both ids are set alike because JUCE looks at the file and the ids when it decides
        // whether two descriptions are duplicates.
        d.deprecatedUid = d.uniqueId;
        return d;
    }

    // Passes a null settings component on as a null page, so a test needs a single null check
    // after opening the dialog. Tab index 1 must stay in step with the tab the tests hand to
    // openSettings.
    PluginSettingsPage* pluginPage (SettingsComponent* settings)
    {
        return settings != nullptr ? settings->getPage<PluginSettingsPage> (1) : nullptr;
    }

    // The filtered rows hold indexes into getPlugins(), not plug-ins, so each row is looked up
    // there. The result is in display order, which makes a comparison with it check the sorting as
    // well as the filter.
    juce::StringArray shownNames (PluginListComponent& list)
    {
        juce::StringArray names;
        for (auto row : list.getFilteredRows())
            names.add (list.getPlugins()[row].name);
        return names;
    }

    /** Records every text the label shows. */
    struct LabelTexts : juce::Label::Listener
    {
        // The label keeps a plain pointer to its listeners, so this object has to be destroyed
        // while the label still exists. The destructor reads the label through the stored
        // reference.
        explicit LabelTexts (juce::Label& l) : label (l) { label.addListener (this); }
        ~LabelTexts() override { label.removeListener (this); }
        // JUCE calls this only for texts set with a notification. A progress text set with
        // dontSendNotification would be shown but missing here.
        void labelTextChanged (juce::Label* changed) override { texts.add (changed->getText()); }

        juce::Label& label;
        juce::StringArray texts;
    };

    using PluginList = SettingsDialogTest;
    using PluginPage = SettingsDialogTest;
    using PluginPageBesideASlowWindowManager = SettingsDialogTest;

    // Traces the sort keys in turn. Being an instrument comes first, so Delay is last in spite of
    // its 50 uses. Organ leads the instruments with 2 uses against 0. The other three tie on use
    // and fall back to maker, then name: Acme Bass, Acme piano, zeta Bass.
    TEST (PluginListOrder, InstrumentsThenUseThenMakerAndNameIgnoringCase)
    {
        juce::Array<juce::PluginDescription> plugins { described ("Bass", "zeta", true), described ("Delay", "Acme", false),
                                                       described ("piano", "Acme", true), described ("Bass", "Acme", true),
                                                       described ("Organ", "Mid", true) };
        // Counts are keyed by identifier string. The two Bass entries share one, since they have
        // the same name and the default file, so a count set for either would apply to both.
        PluginListComponent::UsageCounts counts;
        counts.set (plugins[1].createIdentifierString(), 50);   // a much-used effect stays below every instrument
        counts.set (plugins[4].createIdentifierString(), 2);
        PluginListComponent::sortPlugins (plugins, counts);

        juce::StringArray order;
        for (const auto& d : plugins)
            order.add (d.manufacturerName + " " + d.name);
        EXPECT_EQ (order, juce::StringArray ({ "Mid Organ", "Acme Bass", "Acme piano", "zeta Bass", "Acme Delay" }));
    }

    TEST_F (PluginList, SearchKindFilterAndThirtyTwoBitWindowsFolders)
    {
        HeadlessMain hub;
        auto& known = hub->getPluginHost().knownPluginList;
        known.addType (described ("Beat Box", "Acme", true, "Drum"));
        // The folder name contains "drum" while the category is Synth. This entry is what shows
        // that the query "drum" does not search the path.
        known.addType (described ("Strings", "Acme", true, "Synth", "/home/u/.vst3/drumkits/Strings.vst3"));
        known.addType (described ("Echo", "Zeta", false, "Delay"));
        // The path is written with "program files" in small letters and "X86" in capitals, so
        // recognising the 32-bit folder must not depend on case. Such a plug-in is left out of the
        // rows but still counts towards the total.
        known.addType (described ("Old Verb", "Acme", false, "Reverb", "C:\\program files (X86)\\VST3\\Old Verb.vst3"));

        auto* page = pluginPage (openSettings (hub.main(), 1));
        ASSERT_NE (page, nullptr);
        auto& list = page->getPluginList();

        // The kinds as the expected rows show them: 1 keeps instruments and effects, 2 keeps
        // instruments, 3 keeps effects. "  ZETA " finds Echo by its maker, so the query is trimmed
        // and compared without regard to case.
        const struct { const char* query; int kind; juce::StringArray shown; } cases[] = {
            { "", 1, { "Beat Box", "Strings", "Echo" } },
            { "drum", 1, { "Beat Box" } },          // the category matches, a folder name does not
            { "  ZETA ", 1, { "Echo" } },
            { "", 2, { "Beat Box", "Strings" } },
            { "", 3, { "Echo" } },
            { "verb", 1, {} },
        };
        for (const auto& c : cases)
        {
            list.getKindFilter().setSelectedId (c.kind, juce::dontSendNotification);
            list.getSearchEditor().setText (c.query, true);
            // The combo box is set without a notification, and a text editor reports its change
            // later through the message queue. Rebuilding directly applies both filters at once,
            // so the check needs no pumping of messages.
            list.rebuildFilteredRows();
            EXPECT_EQ (shownNames (list), c.shown) << "'" << c.query << "' kind " << c.kind;
        }
        // This reads the state left by the last case. "verb" would match only Old Verb, which its
        // folder hides, so 0 rows are shown while all 4 known plug-ins stay in the total.
        EXPECT_EQ (list.getCountLabel().getText(), "0 / 4 items");
    }

    // Goes through three kinds of assignment on one track: the plug-in it already has, a different
    // plug-in, and the built-in synthesiser. The saved state may survive only the first kind,
    // since the bytes mean something only to the plug-in that wrote them.
    TEST_F (PluginList, AssignmentsCountUsesOnceAndKeepStateOnlyForTheSamePlugin)
    {
        HeadlessMain hub;
        auto& host = hub->getPluginHost();
        const auto synth = PluginTestSupport::describe (host, PluginTestSupport::synthBundle());
        const auto other = described ("Other Synth", "Acme", true);
        host.knownPluginList.addType (other);
        auto& track = hub->getProject().tracks.front();
        track.instrument.kind = "vst3";
        // The track already names the plug-in about to be assigned. This makes the first click an
        // assignment of the same plug-in, for which the five bytes below must be kept.
        track.instrument.pluginId = synth.createIdentifierString();
        track.instrument.state.append ("saved", 5);
        hub->setSelectedTrackIndex (0);
        // Hosting starts switched off so that the later check can show that assigning a plug-in
        // switches it on.
        hub->setPluginHostingEnabled (false);

        auto* settings = openSettings (hub.main(), 1);
        auto* page = pluginPage (settings);
        ASSERT_NE (page, nullptr);
        auto& list = page->getPluginList();
        list.refreshPlugins();
        // Turns a name into a row of the filtered list, which is what the list box selects by. It
        // is asked again before each selection, because the list is ordered by use among other
        // things and a row number found earlier may not hold. A name that is not shown gives -1.
        const auto rowOf = [&list] (const juce::String& name)
        {
            for (size_t r = 0; r < list.getFilteredRows().size(); ++r)
                if (list.getPlugins()[list.getFilteredRows()[r]].name == name)
                    return (int) r;
            return -1;
        };

        // Three rounds add up to a count of 3 in the usage file. The selection is made afresh each
        // time, and settling lets the work started by one click finish before the next.
        for (int i = 0; i < 3; ++i)
        {
            list.getListBox().selectRow (rowOf (synth.name));
            clickOnPage (*settings, list.getAssignButton());
            hub.settle();
        }
        EXPECT_TRUE (hub->isPluginHostingEnabled());
        const auto& instrument = hub->getProject().tracks.front().instrument;
        EXPECT_GT (instrument.state.getSize(), 0u) << "the same plug-in keeps its state";
        EXPECT_EQ (instrument.preset, synth.name);
        EXPECT_EQ (list.getCountLabel().getText(), "Assigned: " + synth.name + " -> " + hub->getProject().tracks.front().name);

        const auto xml = juce::parseXML (PluginListComponent::usageFile());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "PluginUsage");
        // Repeated use of one plug-in raises the count of its single element. Three clicks give
        // one child with count 3, not three children.
        ASSERT_EQ (xml->getNumChildElements(), 1);
        EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), synth.createIdentifierString());
        EXPECT_EQ (xml->getChildElement (0)->getIntAttribute ("count"), 3);

        // Another plug-in, and the built-in synthesiser, leave the old state behind.
        list.getListBox().selectRow (rowOf (other.name));
        list.assignSelectedPluginToTrack();
        hub.settle();
        // The instrument is fetched from the project again after each assignment, so the check
        // does not rest on a reference taken before the change.
        EXPECT_EQ (hub->getProject().tracks.front().instrument.pluginId, other.createIdentifierString());
        EXPECT_EQ (hub->getProject().tracks.front().instrument.state.getSize(), 0u);

        // The switch to the other plug-in has just emptied the state. New bytes are needed here,
        // or the check that the built-in synthesiser drops them would have nothing to prove.
        hub->getProject().tracks.front().instrument.state.append ("other", 5);
        clickOnPage (*settings, list.getBuiltInSynthButton());
        hub.settle();
        const auto& builtIn = hub->getProject().tracks.front().instrument;
        EXPECT_EQ (builtIn.kind, "builtin_synth");
        EXPECT_EQ (builtIn.preset, "Built-in Synth");
        EXPECT_TRUE (builtIn.pluginId.isEmpty());
        EXPECT_EQ (builtIn.state.getSize(), 0u);

        // Each assignment is one undo step.
        ASSERT_TRUE (hub->getProject().undo());
        // One undo takes back only the change to the built-in synthesiser. The track returns to
        // the other plug-in, not to the first synth, so the two assignments were not merged into
        // one step.
        EXPECT_EQ (hub->getProject().tracks.front().instrument.pluginId, other.createIdentifierString());
    }

    // Assigning changes more than the plug-in id: the kind, the preset name, the MIDI channel and
    // an automatic track name change with it.
    TEST_F (PluginList, AssigningGivesThePluginAsTheInstrumentDialogDoes)
    {
        HeadlessMain hub;
        hub->getPluginHost().knownPluginList.addType (described ("Keys", "Acme", true));
        auto& song = hub->getProject();
        song.tracks.front().name = "Track 1";   // an automatic name
        // Any channel other than 1 would do. Starting from 3 makes the reset to channel 1 visible
        // in the check below.
        song.tracks.front().instrument.midiChannel = 3;
        hub->setSelectedTrackIndex (0);
        auto* settings = openSettings (hub.main(), 1);
        auto* page = pluginPage (settings);
        ASSERT_NE (page, nullptr);
        auto& list = page->getPluginList();
        list.refreshPlugins();
        list.getListBox().selectRow (0);
        clickOnPage (*settings, list.getAssignButton());
        hub.settle();

        const auto& track = song.tracks.front();
        EXPECT_EQ (track.instrument.kind, "vst3");
        EXPECT_EQ (track.instrument.preset, "Keys");
        EXPECT_EQ (track.instrument.midiChannel, 1);
        EXPECT_EQ (track.name, "Keys") << "an automatic track name follows the new sound";
    }

    // Covers the two refusals: no track selected, and an effect chosen where an instrument is
    // needed. Each must show its message, and the refused effect must leave the track and the
    // usage file as they were.
    TEST_F (PluginList, EffectsAndAMissingTrackAreRefusedWithAMessage)
    {
        HeadlessMain hub;
        hub->getPluginHost().knownPluginList.addType (described ("Echo", "Zeta", false, "Delay"));
        hub->getPluginHost().knownPluginList.addType (described ("Keys", "Acme", true));
        // An index of -1 stands for no selection. It is set before the dialog opens, so the page
        // starts with both assign buttons disabled.
        hub->setSelectedTrackIndex (-1);
        auto* settings = openSettings (hub.main(), 1);
        auto* page = pluginPage (settings);
        ASSERT_NE (page, nullptr);
        auto& list = page->getPluginList();
        EXPECT_FALSE (list.getAssignButton().isEnabled());
        EXPECT_FALSE (list.getBuiltInSynthButton().isEnabled());

        list.getListBox().selectRow (0);
        // The button is disabled at this point and a click on it would do nothing. Calling the
        // method directly reaches its own check for a missing track.
        list.assignSelectedPluginToTrack();
        EXPECT_NE (UiInput::findAlert ("No Track Selected"), nullptr);
        UiInput::closeAlerts();

        hub->setSelectedTrackIndex (0);
        // A snapshot taken before the click. It is compared below as JSON text, because two
        // juce::var values holding objects are equal only if they refer to the same object.
        const auto before = hub->getProject().tracks.front().instrument.toVar();
        list.rebuildFilteredRows();
        list.getListBox().selectRow (1);   // the effect, below the instrument
        // The button is not disabled for an effect. The refusal comes after the click, as an alert
        // that tells the user where effects are added instead.
        EXPECT_TRUE (list.getAssignButton().isEnabled());
        clickOnPage (*settings, list.getAssignButton());
        auto* alert = UiInput::findAlert ("Effect Plugin");
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (UiInput::messageOf (*alert),
                   "Choose an instrument plugin for the track here. Effects can be added from the Effects screen.");
        UiInput::closeAlerts();
        EXPECT_EQ (juce::JSON::toString (hub->getProject().tracks.front().instrument.toVar()), juce::JSON::toString (before));
        // A refused assignment does not count as a use, so no usage file has been written at all.
        EXPECT_FALSE (PluginListComponent::usageFile().exists());
    }

    // Loading takes what is usable and drops the rest without failing. Of the five elements in the
    // first case only "a" with count 2 is kept: the others have an empty id, a count that is not a
    // number, a negative count or a different tag. A foreign root, cut-off XML and an empty file
    // give no entries.
    TEST (PluginUsageFile, DamagedOrForeignContentIsIgnored)
    {
        const auto folder = TestSupport::freshFolder ("usage");
        const auto file = folder.getChildFile ("plugin-usage.xml");
        const struct { const char* text; int entries; } cases[] = {
            { "<PluginUsage><Plugin id=\"a\" count=\"2\"/><Plugin id=\"\" count=\"4\"/><Plugin id=\"b\" count=\"x\"/>"
              "<Plugin id=\"c\" count=\"-1\"/><Other id=\"d\" count=\"3\"/></PluginUsage>", 1 },
            { "<Usage><Plugin id=\"a\" count=\"2\"/></Usage>", 0 },
            { "<PluginUsage><Plugin id=\"a\" count=", 0 },
            { "", 0 },
        };
        for (const auto& c : cases)
        {
            file.replaceWithText (c.text);
            // Each case loads into a new map, so entries from the case before cannot add to the
            // expected size.
            PluginListComponent::UsageCounts counts;
            PluginListComponent::loadUsageCounts (file, counts);
            EXPECT_EQ (counts.size(), c.entries) << c.text;
        }

        PluginListComponent::UsageCounts counts;
        counts.set ("a", 2);
        counts.set ("b", 7);
        // The folder "new" does not exist yet, so a successful save also shows that the missing
        // parent folder is created.
        ASSERT_TRUE (PluginListComponent::saveUsageCounts (folder.getChildFile ("new/plugin-usage.xml"), counts));
        PluginListComponent::UsageCounts reread;
        PluginListComponent::loadUsageCounts (folder.getChildFile ("new/plugin-usage.xml"), reread);
        EXPECT_EQ (reread["b"], 7);
        EXPECT_EQ (reread.size(), 2);
    }

    //==============================================================================
    TEST_F (PluginPage, TheFolderListComesFromTheStoredKeysOrTheRecommendedFolders)
    {
        // The three cases follow the order of choice. A current value with text in it wins and is
        // shown exactly as stored, spaces included. A current value of nothing but blanks and line
        // breaks counts as unset, so the legacy key is shown. With both unset, the page offers its
        // recommended folders.
        const struct { const char* current; const char* legacy; const char* shown; } cases[] = {
            { "/opt/vst3\n  /home/u/plug ins  ", "/old", "/opt/vst3\n  /home/u/plug ins  " },
            { " \n \n", "/old/vst3\n/older", "/old/vst3\n/older" },
            { "", "", nullptr },   // nullptr: the recommended folders
        };
        for (const auto& c : cases)
        {
            // The stored keys go into the setup object before the program object is built from it,
            // so they are in place when the page reads them.
            HeadlessMain::Setup setup;
            setup.settings.set ("plugins.vstFolders", c.current);
            setup.settings.set ("plugins.vst3Folders", c.legacy);
            HeadlessMain hub (setup);
            auto* page = pluginPage (openSettings (hub.main(), 1));
            ASSERT_NE (page, nullptr);
            const auto expected = c.shown != nullptr ? juce::String (c.shown)
                                                     : folderPathToMultilineText (page->getRecommendedPluginFolders());
            EXPECT_EQ (page->getFolderEditor().getText(), expected);

            UiInput::click (page->getSaveButton(), page->getSaveButton().getLocalBounds().getCentre());   // near the top
            // Saving trims the ends of the whole text, not of each line. In the first case the two
            // spaces after "plug ins" go, while the two in front of "/home" stay. In the second
            // case the folders from the legacy key are now stored under the current key.
            EXPECT_EQ (SettingsFile (0).getValue ("plugins.vstFolders"), expected.trim());
            EXPECT_EQ (SettingsFile (0).getValue ("plugins.vst3Folders"), c.legacy) << "the old key is left alone";
            // Each round builds its own program object, so its dialog is closed before that object
            // goes away and the next round opens another.
            SettingsDialogTestSupport::closeSettings();
        }
    }

    // Runs a whole scan from the button to the result: folder text in, button disabled, one
    // progress text for each file, then the final count, the list and the stored folder.
    TEST_F (PluginPage, ScanningAFolderFindsTheFixtureAndShowsProgress)
    {
        HeadlessMain hub;
        const auto folder = TestSupport::freshFolder ("scan-folder");
        // Both links lead to the same bundle but have different file names, so they are scanned
        // and listed as two plug-ins.
        PluginTestSupport::linkBundleAs (PluginTestSupport::synthBundle(), folder, "First Synth");
        PluginTestSupport::linkBundleAs (PluginTestSupport::synthBundle(), folder, "Second Synth");

        auto* page = pluginPage (openSettings (hub.main(), 1));
        ASSERT_NE (page, nullptr);
        // The recorder is attached before the scan starts, because the progress texts replace one
        // another and polling could miss one. It is declared after the program object and so is
        // destroyed first, while the label still exists.
        LabelTexts status (page->getStatusLabel());
        // The blanks and empty lines around the path are deliberate. The scan must still find the
        // folder, and the value stored at the end must be the bare path.
        page->getFolderEditor().setText ("  " + folder.getFullPathName() + "  \n\n", false);
        UiInput::click (page->getScanButton(), page->getScanButton().getLocalBounds().getCentre());
        // There is no wait between the click and these two checks, so the button has to change
        // while the click is being handled and not with the first progress message.
        EXPECT_FALSE (page->getScanButton().isEnabled());
        EXPECT_EQ (page->getScanButton().getButtonText(), "Scanning...");

        // The button being enabled again is the sign that the scan has ended. The other scan tests
        // on this page wait for the same sign.
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([page] { return page->getScanButton().isEnabled(); }, 60000));
        EXPECT_EQ (page->getStatusLabel().getText(), "Scan complete. Added/detected: 2");
        EXPECT_EQ (page->getScanButton().getButtonText(), "Scan VST");
        EXPECT_TRUE (status.texts.contains ("Scanning: First Synth.vst3 (1/2)")) << status.texts.joinIntoString (" | ");
        EXPECT_TRUE (status.texts.contains ("Scanning: Second Synth.vst3 (2/2)")) << status.texts.joinIntoString (" | ");
        EXPECT_EQ (page->getPluginList().getPlugins().size(), 2);
        // Starting a scan stores the folder text as well, without a click on the save button.
        EXPECT_EQ (SettingsFile (0).getValue ("plugins.vstFolders"), folder.getFullPathName());
    }

    TEST_F (PluginPage, WithoutFoldersTheScanAsksForOne)
    {
        HeadlessMain hub;
        auto* page = pluginPage (openSettings (hub.main(), 1));
        ASSERT_NE (page, nullptr);
        // The text is not empty but holds only blanks and a line break. It must be treated as no
        // folder at all.
        page->getFolderEditor().setText (" \n ", false);
        page->startScan();
        EXPECT_NE (UiInput::findAlert ("No Folders Set"), nullptr);
        UiInput::closeAlerts();
        EXPECT_TRUE (page->getScanButton().isEnabled());
        // The scan is turned down before anything starts, so neither the button nor the host is
        // left in its scanning state.
        EXPECT_FALSE (hub->getPluginHost().isBackgroundScanRunning());
    }

    TEST_F (PluginPage, ReopeningDuringAScanShowsThatScanAndStartsNoOther)
    {
        // The first file of the folder holds the scan until the test lets it go, so the page is
        // reopened while the scan runs however fast the machine is.
        const auto folder = TestSupport::freshFolder ("long-scan");
        PluginTestSupport::linkBundleAs (PluginTestSupport::gainBundle(), folder, "Held Gain");
        // With the held file this makes nine plug-ins, the number expected in the final status, in
        // the list and in the host.
        for (int i = 0; i < 8; ++i)
            PluginTestSupport::linkBundleAs (PluginTestSupport::synthBundle(), folder, "Synth " + juce::String (i));
        // The hold file lives in a folder of its own, so the scan does not come across it.
        const auto hold = TestSupport::freshFolder ("long-scan-hold").getChildFile ("hold");
        ASSERT_TRUE (hold.create());
        // The variable is set before the scan begins, because a child process takes its
        // environment from its parent when it starts.
        TestSupport::ScopedEnvironmentVariable holding ("BRINDLESTAVE_FIXTURE_GAIN_HOLD_FILE", hold.getFullPathName());

        HeadlessMain hub;
        // Locals are destroyed in reverse order, so this one goes before the program object above
        // it, also when an ASSERT returns early. Deleting the file lets the held scan go on before
        // the quit begins. Deleting it again after the test has done so does no harm.
        struct Release { juce::File file; ~Release() { file.deleteFile(); } } release { hold };   // before the quit
        auto* page = pluginPage (openSettings (hub.main(), 1));
        ASSERT_NE (page, nullptr);
        page->getFolderEditor().setText (folder.getFullPathName(), false);
        page->startScan();
        // The wait ends once the status names the held file. From then on the scan cannot finish
        // until the hold file is deleted, so what follows does not depend on timing.
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([page]
        {
            return page->getStatusLabel().getText().startsWith ("Scanning: Held Gain.vst3 (");
        }, 30000)) << page->getStatusLabel().getText();

        SettingsDialogTestSupport::closeSettings();
        // Closing the dialog ends the life of the first page, so its pointer must not be used from
        // here on. The new page has to learn from the host that a scan is under way.
        auto* reopened = pluginPage (openSettings (hub.main(), 1));
        ASSERT_NE (reopened, nullptr);
        ASSERT_TRUE (hub->getPluginHost().isBackgroundScanRunning());
        // The new page starts with a general text. The name of the held file was reported to the
        // page before it.
        EXPECT_EQ (reopened->getStatusLabel().getText(), "Scanning plugin folders...");
        EXPECT_FALSE (reopened->getScanButton().isEnabled());
        reopened->startScan();   // a second request while the first runs
        // The second request changes the status text but does not restart or queue a scan. The
        // final count of 9 below is still that of the first scan.
        EXPECT_EQ (reopened->getStatusLabel().getText(), "A scan is already running.");

        hold.deleteFile();
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([reopened] { return reopened->getScanButton().isEnabled(); }, 60000));
        // The count covers the whole scan, one gain and eight synths, although this page was
        // opened in the middle of it.
        EXPECT_EQ (reopened->getStatusLabel().getText(), "Scan complete. Added/detected: 9");
        EXPECT_EQ (reopened->getPluginList().getPlugins().size(), 9);
        EXPECT_EQ (hub->getPluginHost().knownPluginList.getNumTypes(), 9);
    }

    /** A song whose first track plays the fixture synth, loaded in this process, and a scan on
        the plug-in page held by a library that never finishes loading. */
    struct HeldScan
    {
        explicit HeldScan (HeadlessMain& hubToUse)
            : hub (hubToUse),
              folder (TestSupport::freshFolder ("held-scan")),
              blocking (PluginTestSupport::linkBundleAs (PluginTestSupport::blockingBundle(), folder, "Blocking Plugin"))
        {
            auto& host = hub->getPluginHost();
            // The host is prepared before any scan starts, so that the child in the blocking file
            // stays until something ends it.
            PluginTestSupport::holdScansUntilEnded (host);
            const auto synth = PluginTestSupport::describe (host, PluginTestSupport::synthBundle());
            auto& track = hub->getProject().tracks.front();
            track.instrument.kind = "vst3";
            track.instrument.pluginId = synth.createIdentifierString();
            // The track's instrument is set first. Then hosting is enabled, the project change is
            // announced, and settling gives the plug-in time to load. Tests check
            // instrumentLoaded() before they rely on it.
            hub->setPluginHostingEnabled (true);
            hub->projectChanged();
            hub.settle();
        }

        // Without a loaded instrument the deleting and quitting tests would have nothing to
        // unload, and would pass without reaching the case they are for. A missing track processor
        // counts as not loaded.
        bool instrumentLoaded() const
        {
            auto* strip = hub->getAudioEngine().getTrackProcessor (0);
            return strip != nullptr && strip->getInstrument().getPlugin() != nullptr;
        }

        /** Starts the scan with the page's button and waits until it is inside the blocking file. */
        testing::AssertionResult startOnPage()
        {
            auto* page = pluginPage (openSettings (hub.main(), 1));
            if (page == nullptr)
                return testing::AssertionFailure() << "no plug-in page";
            page->getFolderEditor().setText (folder.getFullPathName(), false);
            UiInput::click (page->getScanButton(), page->getScanButton().getLocalBounds().getCentre());
            if (! TestSupport::pumpMessagesUntil ([&]
                {
                    // Both conditions are needed. The status names the file being scanned, and the
                    // process list shows that a child was really started for that file. The text
                    // alone could appear before the child exists.
                    return page->getStatusLabel().getText() == "Scanning: Blocking Plugin.vst3 (1/1)"
                        && ! TestSupport::childProcessesWith ("--scan-plugin-file=" + blocking.getFullPathName()).isEmpty();
                }, 30000))
                return testing::AssertionFailure() << page->getStatusLabel().getText();
            return testing::AssertionSuccess();
        }

        HeadlessMain& hub;
        // The order of these members matters. They are initialised as declared, and the blocking
        // bundle is linked into the folder made just before it.
        const juce::File folder, blocking;
    };

    // A library that blocks while a scan loads it holds the loader's lock: unloading any other
    // plug-in in the same process then waits for ever. Scans run in child processes, so deleting
    // a track that plays a plug-in goes on while the scan waits.
    TEST_F (PluginPage, DeletingATrackWithAPluginWhileAPluginBlocksTheScanGoesOn)
    {
        HeadlessMain hub (HeadlessMain::inWindow());
        HeldScan scan (hub);
        ASSERT_TRUE (scan.instrumentLoaded());
        ASSERT_TRUE (scan.startOnPage());
        // The open settings block the main window, so they are closed before the inspector's
        // button there is clicked. The scan goes on without the dialog.
        SettingsDialogTestSupport::closeSettings();

        const auto tracksBefore = hub->getProject().tracks.size();
        hub->setSelectedTrackIndex (0);
        auto& deleteButton = hub->getInspector()->deleteButton;
        {
            // The wait below can run out only while this thread keeps running. If deleting the
            // track got stuck unloading the plug-in, its time limit would never be looked at, and
            // the guard covers that case.
            const TestSupport::HangGuard guard ("Delete Track while a plug-in blocks the scan", 60000);
            UiInput::click (deleteButton, deleteButton.getLocalBounds().getCentre());
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return hub->getProject().tracks.size() == tracksBefore - 1; }, 30000));
            EXPECT_TRUE (hub.settle());
        }
        // Shows that the track was deleted during the scan and not because the scan had already
        // ended.
        EXPECT_TRUE (hub->getPluginHost().isBackgroundScanRunning()) << "the scan still waits for its child";
    }

    // Quitting stops the scan and kills its child, whatever the plug-in does: the program ends
    // within seconds, unloading the song's plug-in, and the plug-in the user quit over is not
    // blamed for it.
    TEST_F (PluginPage, QuittingWhileAPluginBlocksTheScanEndsWithinSeconds)
    {
        // Held by a pointer so that the test can destroy it at a chosen point and time the quit,
        // instead of leaving it to the end of the scope.
        auto hub = std::make_unique<HeadlessMain> (HeadlessMain::inWindow());
        // The path is copied now because the object that holds the root folder is gone when the
        // files are checked after the quit.
        const auto data = hub->root.getChildFile ("data");
        // This keeps a reference to the program object, which is no longer valid after the reset
        // below. Its methods must not be called from there on.
        HeldScan scan (*hub);
        ASSERT_TRUE (scan.instrumentLoaded());
        ASSERT_TRUE (scan.startOnPage());
        EXPECT_FALSE (TestSupport::childProcessesWith ("--scan-plugin-file=").isEmpty()) << "the plug-in is scanned in a child";

        SettingsDialogTestSupport::closeSettings();
        const TestSupport::HangGuard guard ("the quit while a plug-in blocks the scan", 60000);
        const auto quitStarted = juce::Time::getMillisecondCounterHiRes();
        // Destroying the program object is the quit being measured. It has to stop the scan, end
        // its child and unload the song's plug-in before it returns.
        hub.reset();
        const auto quitTook = juce::Time::getMillisecondCounterHiRes() - quitStarted;

        // Far above what the quit takes (the scan stops at once and its child is killed) and far
        // below the plug-in's hold, which is for ever: a loaded machine must not fail the test.
        EXPECT_LT (quitTook, 20000.0) << "the quit waited for the plug-in";
        RecordProperty ("quitMs", (int) quitTook);
        EXPECT_TRUE (TestSupport::childProcessesWith ("--scan-plugin-file=").isEmpty()) << "the scan child was killed";
        // The first file would mark a plug-in as being scanned when the program ended, the second
        // would list it as one to skip. Neither may remain, or a later scan could pass over the
        // plug-in because of this quit.
        EXPECT_FALSE (data.getChildFile ("plugin-scan-inflight.txt").exists());
        EXPECT_FALSE (data.getChildFile ("plugin-scan-blacklist.txt").exists());
    }

    // The scan button gives up the keys as it turns into the disabled "Scanning..." while it
    // holds them: Escape, pressed as a user does into whatever holds the keys, still closes the
    // dialog, in either language, and the scan goes on.
    TEST_F (PluginPage, EscapeClosesTheDialogWhileTheScanButtonReadsScanning)
    {
        const auto folder = TestSupport::freshFolder ("escape-scan");
        const auto blocking = PluginTestSupport::linkBundleAs (PluginTestSupport::blockingBundle(), folder, "Blocking Plugin");
        for (const bool japanese : { false, true })
        {
            SCOPED_TRACE (japanese ? "Japanese" : "English");
            // Set before the program object is built, so that its texts are created in this
            // language. Being declared first, it is destroyed last and stays in force until the
            // program has quit.
            const ScopedLanguage language (japanese);
            HeadlessMain hub (HeadlessMain::inWindow());
            PluginTestSupport::holdScansUntilEnded (hub->getPluginHost());
            // Counts the calls that report the dialog closed. Comparing with exactly 1 below also
            // catches a dialog that reports it twice.
            int closed = 0;
            auto* page = pluginPage (openSettings (hub.main(), 1, [&closed] { ++closed; }));
            ASSERT_NE (page, nullptr);
            auto* window = SettingsDialogTestSupport::findSettingsWindow();
            page->getFolderEditor().setText (folder.getFullPathName(), false);
            auto& scanButton = page->getScanButton();
            // Focus arrives some time after the window opens. If the click came sooner, the button
            // might not hold the keys when it is disabled, and the case under test would not
            // arise.
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([window] { return window->getPeer()->isFocused(); }, 30000))
                << "the dialog holds the keys";
            UiInput::click (scanButton, scanButton.getLocalBounds().getCentre());
            // Only the end of the text is compared, because its beginning depends on the language.
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return page->getStatusLabel().getText().endsWith ("Blocking Plugin.vst3 (1/1)"); }, 30000))
                << page->getStatusLabel().getText();
            EXPECT_FALSE (scanButton.isEnabled());
            EXPECT_FALSE (scanButton.hasKeyboardFocus (false)) << "a disabled button holds no keys";

            // The key is handed to the window's peer, not to a chosen component, so JUCE routes it
            // by the focus as it stands after the button was disabled.
            window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
            EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&closed] { return SettingsDialogTestSupport::findSettingsWindow() == nullptr && closed == 1; }, 10000))
                << "Escape closed the dialog";
            EXPECT_TRUE (hub->getPluginHost().isBackgroundScanRunning()) << "the scan goes on";
        }
    }

    // The same as a user does it on the display: the mouse clicks "Scan VST" through the X server
    // (a window manager, where one runs, sees the click first) and Escape is pressed on the keyboard,
    // while the scan runs (a plug-in holds it) and after it ended with the button enabled again.
    TEST_F (PluginPage, EscapeOnTheKeyboardClosesTheDialogAfterAMouseClickOnScanWhileAndAfterItRuns)
    {
        const auto blockingFolder = TestSupport::freshFolder ("escape-x-scan");
        PluginTestSupport::linkBundleAs (PluginTestSupport::blockingBundle(), blockingFolder, "Blocking Plugin");
        const auto emptyFolder = TestSupport::freshFolder ("escape-x-scan-empty");
        struct Case { bool japanese, scanEnded; };
        // The four cases pair each language with a scan that is still held and with one that has
        // ended. An empty folder gives the ended scan, as nothing in it can block.
        for (const auto& c : { Case { false, false }, Case { true, false }, Case { false, true }, Case { true, true } })
        {
            SCOPED_TRACE (juce::String (c.japanese ? "Japanese" : "English") + (c.scanEnded ? ", scan ended" : ", scanning"));
            const ScopedLanguage language (c.japanese);
            HeadlessMain hub (HeadlessMain::inWindow());
            PluginTestSupport::holdScansUntilEnded (hub->getPluginHost());
            int closed = 0;
            auto* page = pluginPage (openSettings (hub.main(), 1, [&closed] { ++closed; }));
            ASSERT_NE (page, nullptr);
            auto* window = SettingsDialogTestSupport::findSettingsWindow();
            page->getFolderEditor().setText ((c.scanEnded ? emptyFolder : blockingFolder).getFullPathName(), false);
            auto& scanButton = page->getScanButton();
            // Remembered instead of written out, because the button's text depends on the
            // language.
            const auto idleText = scanButton.getButtonText();
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([window] { return window->getPeer()->isFocused(); }, 30000))
                << "the dialog holds the keys";

            // The status reads "Ready" until the click starts a scan (one of an empty folder may end at once).
            const auto statusBefore = page->getStatusLabel().getText();
            ASSERT_TRUE (X11Desktop::click (scanButton, scanButton.getLocalBounds().getCentre()));
            // Any one of the three signs is enough. A scan of an empty folder can start and end
            // between two polls, leaving the button enabled and the host idle. The changed status
            // text is then the one trace left.
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! scanButton.isEnabled() || hub->getPluginHost().isBackgroundScanRunning()
                                                                      || page->getStatusLabel().getText() != statusBefore; }, 30000))
                << "the click started the scan";
            if (c.scanEnded)
            {
                // Waits for both the button and the host, so that Escape is not pressed while one
                // of them still counts the scan as running.
                ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return scanButton.isEnabled() && ! hub->getPluginHost().isBackgroundScanRunning(); }, 60000));
                EXPECT_EQ (scanButton.getButtonText(), idleText) << "the button reads as before the scan";
            }
            else
            {
                ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return page->getStatusLabel().getText().endsWith ("Blocking Plugin.vst3 (1/1)"); }, 30000))
                    << page->getStatusLabel().getText();
                EXPECT_FALSE (scanButton.isEnabled());
            }
            // The click went through the display and may have moved the focus. The key below goes
            // to whichever window has it, so it must be the dialog.
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([window] { return window->getPeer()->isFocused(); }, 30000))
                << "the dialog still holds the keys";

            ASSERT_TRUE (X11Desktop::pressKey (juce::KeyPress (juce::KeyPress::escapeKey)));
            EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&closed] { return SettingsDialogTestSupport::findSettingsWindow() == nullptr && closed == 1; }, 10000))
                << "Escape closed the dialog";
            // Closing the dialog does not touch the scan: the blocking one is still running, while
            // the one of the empty folder had ended before the key was pressed.
            EXPECT_EQ (hub->getPluginHost().isBackgroundScanRunning(), ! c.scanEnded) << "a running scan goes on";
        }
    }

    // The status has a row of its own as wide as the page: a result line and a line of skipped
    // files, a count and the first names, each fitting its width in both languages.
    TEST_F (PluginPage, TheScanStatusReadsWholeHoweverManyFilesWereSkipped)
    {
        HeadlessMain hub;
        auto* page = pluginPage (openSettings (hub.main(), 1));
        ASSERT_NE (page, nullptr);
        auto& status = page->getStatusLabel();

        // Full paths go in, but the expected texts hold bare file names, so the folder part has to
        // be removed for display.
        juce::StringArray six;
        for (const auto* name : { "Frozen Synth", "Crashing Reverb Deluxe", "Old Tape Echo", "Granular Clouds", "Vintage Bass", "Wide Chorus" })
            six.add ("/home/musician/.vst3/" + juce::String (name) + ".vst3");

        struct Case
        {
            bool japanese;
            int skipped;
            const char* expected;
        };
        // At most four names are written out. With 6 skipped files the text names the first four
        // and ends with "and 2 more", as 6 - 4 = 2. With one file the noun is singular and no
        // remainder follows, and with none the second line is absent.
        const Case cases[] = {
            { false, 0, "Scan complete. Added/detected: 2" },
            { false, 1, "Scan complete. Added/detected: 2\nSkipped 1 file (crashed or did not answer): Frozen Synth.vst3" },
            { false, 6, "Scan complete. Added/detected: 2\nSkipped 6 files (crashed or did not answer): Frozen Synth.vst3, "
                        "Crashing Reverb Deluxe.vst3, Old Tape Echo.vst3, Granular Clouds.vst3 and 2 more" },
            { true, 1, "スキャン完了。追加/検出: 2\nスキップ1件（クラッシュまたは応答なし）: Frozen Synth.vst3" },
            { true, 6, "スキャン完了。追加/検出: 2\nスキップ6件（クラッシュまたは応答なし）: Frozen Synth.vst3、"
                       "Crashing Reverb Deluxe.vst3、Old Tape Echo.vst3、Granular Clouds.vst3 他2件" },
        };

        // The row the status must fill is the page less a margin of 18 on each side. On a page 700
        // wide it would run from 18 to 682.
        const auto pageRow = page->getLocalBounds().reduced (18);
        for (const auto& c : cases)
        {
            const ScopedLanguage language (c.japanese);
            juce::StringArray skipped;
            for (int i = 0; i < c.skipped; ++i)
                skipped.add (six[i]);
            // The result is given to the page directly, so the texts can be checked for chosen
            // numbers of skipped files without running a scan for each.
            page->showScanFinished (2, skipped);
            EXPECT_EQ (status.getText(), juce::String::fromUTF8 (c.expected)) << c.skipped;

            // Laid out as the label draws it (wrapped into as many lines as its height holds), the
            // text keeps every glyph: nothing is cut off or replaced by an ellipsis.
            const auto inside = status.getBorderSize().subtractedFrom (status.getLocalBounds()).toFloat();
            const auto font = status.getFont();
            // The same text is laid out twice. The first layout uses the label's own area, line
            // limit and smallest scale, the second has ample height at full scale. Text that does
            // not fit is cut short with an ellipsis, so a differing number of glyphs shows that
            // something was lost.
            juce::GlyphArrangement drawn, whole;
            // The line limit is the number of whole lines the height holds, and at least one. A
            // height of 40 with a font height of 15 gives 2, since 40 / 15 is rounded down.
            drawn.addFittedText (font, status.getText(), inside.getX(), inside.getY(), inside.getWidth(), inside.getHeight(),
                                 status.getJustificationType(), juce::jmax (1, (int) (inside.getHeight() / font.getHeight())),
                                 status.getMinimumHorizontalScale());
            whole.addFittedText (font, status.getText(), 0.0f, 0.0f, inside.getWidth(), 10000.0f,
                                 juce::Justification::topLeft, 1000, 1.0f);
            EXPECT_EQ (drawn.getNumGlyphs(), whole.getNumGlyphs()) << c.skipped << (c.japanese ? " ja" : " en");
            // The glyph count would not notice text that is complete but reaches past the border.
            // The box covers the glyphs from the first to the last, white space included.
            EXPECT_TRUE (inside.contains (drawn.getBoundingBox (0, -1, true))) << c.skipped << (c.japanese ? " ja" : " en");
        }

        // A row of its own, across the page, between the buttons and the list.
        EXPECT_EQ (status.getX(), pageRow.getX());
        EXPECT_EQ (status.getRight(), pageRow.getRight());
        for (auto* above : { (juce::Component*) &page->getScanButton(), (juce::Component*) &page->getPluginManagerButton() })
            EXPECT_LE (above->getBottom(), status.getY());
        EXPECT_LE (status.getBottom(), page->getPluginList().getY());
    }

    // A child that ends without an answer has its file skipped; the page says which. (The child
    // held in the blocking plug-in is ended here as its time limit would end it: on a loaded
    // machine a limit short enough for a test can end the good plug-in's child too.)
    TEST_F (PluginPage, AScanSaysWhichFilesItSkipped)
    {
        HeadlessMain hub;
        PluginTestSupport::holdScansUntilEnded (hub->getPluginHost());
        const auto folder = TestSupport::freshFolder ("skipping-scan");
        const auto blocking = PluginTestSupport::linkBundleAs (PluginTestSupport::blockingBundle(), folder, "Blocking Plugin");
        PluginTestSupport::linkBundleAs (PluginTestSupport::gainBundle(), folder, "Good Gain");

        auto* page = pluginPage (openSettings (hub.main(), 1));
        ASSERT_NE (page, nullptr);
        page->getFolderEditor().setText (folder.getFullPathName(), false);
        UiInput::click (page->getScanButton(), page->getScanButton().getLocalBounds().getCentre());
        TestSupport::TickGaps gaps;
        // Returns the process id of the child once it is held in the blocking file. Killing it any
        // earlier might hit the scan before it reached that file.
        const auto child = PluginTestSupport::waitForHeldScanChild (blocking, gaps);
        // This must stop the test before the kill. A process id of 0 would signal the test's own
        // process group, and -1 every process it is allowed to signal.
        ASSERT_GT (child, 0) << "the scan reached the blocking plug-in";
        ::kill (child, SIGKILL);
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([page] { return page->getScanButton().isEnabled(); }, 60000));
        EXPECT_EQ (page->getStatusLabel().getText(),
                   "Scan complete. Added/detected: 1\nSkipped 1 file (crashed or did not answer): Blocking Plugin.vst3");
        // The good plug-in is in the list, so losing one child did not end the scan for the rest
        // of the folder.
        EXPECT_EQ (page->getPluginList().getPlugins().size(), 1);
        {
            const ScopedLanguage japanese (true);
            // The same folder is scanned again with the dialog still open. The good plug-in is
            // already known, so 0 are added. The blocking one is named as skipped without being
            // loaded: if it were tried again, nobody would end its child and the wait below would
            // run out.
            page->startScan();
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([page] { return page->getScanButton().isEnabled(); }, 60000));
            EXPECT_EQ (page->getStatusLabel().getText(),
                       juce::String::fromUTF8 ("スキャン完了。追加/検出: 0\nスキップ1件（クラッシュまたは応答なし）: Blocking Plugin.vst3"))
                << "skipped for good, and named";
            EXPECT_TRUE (TestSupport::childProcessesWith ("--scan-plugin-file=").isEmpty()) << "not tried again";
        }
    }

    /** The button showing `text` inside `root`, or null. */
    juce::Button* buttonShowing (juce::Component& root, const juce::String& text)
    {
        // Looks at the component itself first, then depth first through its children, and returns
        // the first button with exactly this text. The text must be in the language in use, which
        // is why callers pass it through L10n::text.
        if (auto* button = dynamic_cast<juce::Button*> (&root); button != nullptr && button->getButtonText() == text)
            return button;
        for (auto* child : root.getChildren())
            if (auto* found = buttonShowing (*child, text))
                return found;
        return nullptr;
    }

    template <typename Type>
    Type* findInside (juce::Component& root)
    {
        // The component itself counts as a match. Otherwise the first match found depth first
        // through the children is returned, so it suits types that occur once in the window
        // searched.
        if (auto* found = dynamic_cast<Type*> (&root))
            return found;
        for (auto* child : root.getChildren())
            if (auto* found = findInside<Type> (*child))
                return found;
        return nullptr;
    }

    /** Waits until `upper` stands above each of `lower` on the display. */
    testing::AssertionResult standsAbove (juce::Component& upper, std::initializer_list<juce::Component*> lower)
    {
        // Each lower window is waited for in turn, for up to 10 seconds. The result says that the
        // order was reached for each of them, not that it held for them all at one moment.
        for (auto* window : lower)
            if (! TestSupport::pumpMessagesUntil ([&] { return X11Desktop::isAbove (upper, *window); }, 10000))
                return testing::AssertionFailure() << "'" << upper.getName() << "' stands below '" << window->getName()
                                                   << "'; above it: " << X11Desktop::namesAbove (upper);
        return testing::AssertionSuccess();
    }

    /** A click on the settings dialog while a window above it is modal: the click is refused, and
        the modal windows are brought forward (as a window manager's focus change also does). */
    void clickTheBlockedSettings (juce::Component& settings)
    {
        // Aims at the middle of the top edge, ten pixels down: (400, 10) in a window 800 wide.
        UiInput::click (settings, { settings.getWidth() / 2, 10 });
    }

    // Everything the plug-in manager opens, opened from the settings dialog, stands in front of
    // that dialog: the manager, and the windows of its scan in front of the manager, also after a
    // click on the dialog behind them; the dialog stays in front of the main window throughout.
    TEST_F (PluginPage, ThePluginManagerAndTheWindowsOfItsScanOpenInFrontOfTheSettings)
    {
        const auto folder = TestSupport::freshFolder ("manager-scan");
        PluginTestSupport::linkBundleAs (PluginTestSupport::gainBundle(), folder, "Good Gain");
        folder.getChildFile ("Empty.vst3").createDirectory();   // a bundle without a library fails to load
        for (const bool japanese : { false, true })
        {
            SCOPED_TRACE (japanese ? "Japanese" : "English");
            const ScopedLanguage language (japanese);
            HeadlessMain hub (HeadlessMain::inWindow());
            auto* settingsContent = openSettings (hub.main(), 1);
            auto* page = pluginPage (settingsContent);
            ASSERT_NE (page, nullptr);
            auto& settings = *SettingsDialogTestSupport::findSettingsWindow();
            // Makes sure of the starting order before anything is opened, so that a later failure
            // can be put down to the manager or its windows.
            ASSERT_TRUE (standsAbove (settings, { &hub.main() }));

            clickOnPage (*settingsContent, page->getPluginManagerButton());
            auto* manager = PluginTestSupport::pluginManagerWindow();
            ASSERT_NE (manager, nullptr);
            EXPECT_TRUE (standsAbove (*manager, { &settings }));
            EXPECT_TRUE (standsAbove (settings, { &hub.main() }));
            clickTheBlockedSettings (settings);
            EXPECT_TRUE (standsAbove (*manager, { &settings }));
            EXPECT_TRUE (standsAbove (settings, { &hub.main() })) << "the settings stay in front of the main window after a click on them";

            auto* scan = buttonShowing (*manager, L10n::text ("Scan for Plugins", "プラグインをスキャン"));
            ASSERT_NE (scan, nullptr);
            UiInput::click (*scan, scan->getLocalBounds().getCentre());
            auto* chooser = UiInput::waitForAlert (L10n::text ("Select folders to scan...", "スキャンするフォルダーを選択..."));
            ASSERT_NE (chooser, nullptr);
            // The order is checked after this click and not only as the window opens, because
            // bringing the modal windows forward raises several of them and could leave them in
            // the wrong order.
            clickTheBlockedSettings (settings);
            EXPECT_TRUE (standsAbove (*chooser, { manager, &settings }));
            EXPECT_TRUE (standsAbove (*manager, { &settings })) << "the manager stays in front once the scan starts";
            EXPECT_TRUE (standsAbove (settings, { &hub.main() })) << "the settings stay in front of the main window";

            auto* folders = findInside<juce::FileSearchPathListComponent> (*chooser);
            ASSERT_NE (folders, nullptr);
            // Replaces whatever folders the chooser offered, so the scan covers the test's folder
            // alone and the count of one known plug-in below holds on any machine.
            folders->setPath (juce::FileSearchPath (folder.getFullPathName()));
            auto* start = buttonShowing (*chooser, L10n::text ("Scan", "スキャン"));
            ASSERT_NE (start, nullptr);
            UiInput::click (*start, start->getLocalBounds().getCentre());

            auto* complete = UiInput::waitForAlert (L10n::text ("Scan complete", "スキャン完了"), 60000);
            ASSERT_NE (complete, nullptr);
            clickTheBlockedSettings (settings);
            EXPECT_TRUE (standsAbove (*complete, { manager, &settings }));
            EXPECT_TRUE (standsAbove (*manager, { &settings }));
            EXPECT_TRUE (standsAbove (settings, { &hub.main() }));
            // The message names the bundle that failed to load and not the one that loaded.
            // Together with the count of 1, this shows that one bad bundle does not stop the scan.
            EXPECT_TRUE (UiInput::messageOf (*complete).contains ("Empty.vst3")) << UiInput::messageOf (*complete);
            EXPECT_FALSE (UiInput::messageOf (*complete).contains ("Good Gain")) << UiInput::messageOf (*complete);
            EXPECT_EQ (hub->getPluginHost().knownPluginList.getNumTypes(), 1);

            // Once the message is answered, the manager is in front again.
            UiInput::closeAlerts();
            EXPECT_TRUE (standsAbove (*manager, { &settings }));
            EXPECT_TRUE (standsAbove (settings, { &hub.main() }));
            // Deleting the window closes it. It is fetched anew here, so if it were already gone
            // this would delete a null pointer, which does nothing.
            delete PluginTestSupport::pluginManagerWindow();
            EXPECT_TRUE (standsAbove (settings, { &hub.main() })) << "and once the manager closed";
            SettingsDialogTestSupport::closeSettings();
        }
    }

    // A window manager slow to show a new window (as any is on a busy machine) still shows each
    // window the plug-in manager opens in front: a click on the blocked settings while the window
    // waits to be shown brings it forward with the other modal windows, so it stands in front of
    // them once it shows.
    TEST_F (PluginPageBesideASlowWindowManager, AWindowShownLateStandsInFrontOfTheModalWindowsBroughtForwardMeanwhile)
    {
        // Created before the program object, so that it is already in charge when the first of the
        // program's windows asks to be shown.
        SlowWindowManager windowManager;
        if (! windowManager.isRunning())
            GTEST_SKIP() << "needs a display without a window manager (BRINDLESTAVE_TEST_WM=none)";
        for (const bool japanese : { false, true })
        {
            SCOPED_TRACE (japanese ? "Japanese" : "English");
            const ScopedLanguage language (japanese);
            HeadlessMain hub (HeadlessMain::inWindow());
            auto* settingsContent = openSettings (hub.main(), 1);
            auto* page = pluginPage (settingsContent);
            ASSERT_NE (page, nullptr);
            auto& settings = *SettingsDialogTestSupport::findSettingsWindow();
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return X11Desktop::isMapped (settings); }, 30000));
            ASSERT_TRUE (standsAbove (settings, { &hub.main() }));

            /** Opens a window with `open` while the window manager holds it back, clicks the
                blocked settings meanwhile, then lets the window show. */
            const auto openLate = [&] (std::function<juce::Component*()> open) -> juce::Component*
            {
                // The order of the steps makes the case. The window is opened while new ones are
                // held back, the modal windows are raised while it waits unseen, and only then is
                // it shown. Showing it before the raise has been seen would test an ordinary
                // opening instead.
                windowManager.holdNewWindows (true);
                auto* opened = open();
                if (opened == nullptr)
                {
                    ADD_FAILURE() << "no window opened";
                    return nullptr;
                }
                // Opening a window only sends a request to the display. The click has to wait
                // until the window manager has received it and is holding the window back.
                if (! TestSupport::pumpMessagesUntil ([&] { return windowManager.isHeld (*opened); }, 30000))
                {
                    ADD_FAILURE() << "'" << opened->getName() << "' never waited in a frame of the window manager";
                    return nullptr;
                }
                windowManager.holdNewWindows (false);
                // The count is taken just before the click, so a raise from an earlier step cannot
                // be mistaken for the one this click causes.
                const auto raised = windowManager.raisesOf (settings);
                clickTheBlockedSettings (settings);
                if (! TestSupport::pumpMessagesUntil ([&] { return windowManager.raisesOf (settings) > raised; }, 30000))
                {
                    ADD_FAILURE() << "the click on the blocked settings brought no window forward";
                    return nullptr;
                }
                windowManager.showHeldWindows();
                return opened;
            };

            auto* manager = openLate ([&]() -> juce::Component*
            {
                clickOnPage (*settingsContent, page->getPluginManagerButton());
                return PluginTestSupport::pluginManagerWindow();
            });
            ASSERT_NE (manager, nullptr) << "the manager waited to be shown while the modal windows were brought forward";
            // Asked once and without waiting: the window has to be in front at the moment it
            // shows. The polling check after it would also accept a window that came forward
            // later.
            EXPECT_TRUE (X11Desktop::isAbove (*manager, settings)) << "as it shows";
            EXPECT_TRUE (standsAbove (*manager, { &settings }));
            EXPECT_TRUE (standsAbove (settings, { &hub.main() }));

            auto* chooser = openLate ([&]() -> juce::Component*
            {
                auto* scan = buttonShowing (*manager, L10n::text ("Scan for Plugins", "プラグインをスキャン"));
                // A null result makes openLate report that no window opened, so a missing button
                // fails the test instead of being dereferenced.
                if (scan == nullptr)
                    return nullptr;
                UiInput::click (*scan, scan->getLocalBounds().getCentre());
                return UiInput::waitForAlert (L10n::text ("Select folders to scan...", "スキャンするフォルダーを選択..."));
            });
            ASSERT_NE (chooser, nullptr);
            EXPECT_TRUE (X11Desktop::isAbove (*chooser, *manager) && X11Desktop::isAbove (*chooser, settings)) << "as it shows";
            EXPECT_TRUE (standsAbove (*chooser, { manager, &settings }));
            EXPECT_TRUE (standsAbove (*manager, { &settings }));
            EXPECT_TRUE (standsAbove (settings, { &hub.main() }));

            UiInput::closeAlerts();
            delete PluginTestSupport::pluginManagerWindow();
            EXPECT_TRUE (standsAbove (settings, { &hub.main() })) << "and once the manager closed";
            SettingsDialogTestSupport::closeSettings();
        }
    }

    /** The window of the open "Enter Shortcut" dialog, or null. */
    juce::DialogWindow* shortcutCaptureWindow()
    {
        // Goes through the open windows from the last to the first: the index is lowered before
        // the test, so it runs from the count less one down to 0. The dialog is recognised by the
        // type of its content, which does not change with the language as a title may.
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (dynamic_cast<KeyCaptureComponent*> (window->getContentComponent()) != nullptr)
                    return window;
        return nullptr;
    }

    // A window opened over the settings dialog (the plug-in manager, the shortcut dialog) leaves
    // the settings where they stood once it is closed: in front of the main window, with the focus,
    // still open on their page. A window manager gave the focus to the blocked main window, and the
    // next click put it over the settings.
    TEST_F (PluginPage, ClosingAWindowOpenedOverTheSettingsLeavesThemInFrontOfTheMainWindow)
    {
        // These must match the positions of the tabs in the settings dialog. They are used to open
        // a page, to fetch it by type and to check that the same tab is still selected at the end.
        constexpr int kPluginsTab = 1, kShortcutsTab = 3;
        struct Case
        {
            const char* name;
            bool japanese;
            int tab;
            // Opens the window over the settings and returns it, or null if a step fails. The
            // matching close function does what a user would do, so each case runs the window's
            // own way of closing instead of deleting it.
            std::function<juce::DialogWindow* (SettingsComponent&)> open;
            std::function<void (juce::DialogWindow&)> close;
        };
        const auto openManager = [] (SettingsComponent& settings) -> juce::DialogWindow*
        {
            auto* page = pluginPage (&settings);
            if (page == nullptr)
                return nullptr;
            clickOnPage (settings, page->getPluginManagerButton());
            return PluginTestSupport::pluginManagerWindow();
        };
        const Case cases[] = {
            { "the plug-in manager, closed by Escape", false, kPluginsTab, openManager, [] (juce::DialogWindow& window)
              { EXPECT_TRUE (UiInput::pressKey (*window.getContentComponent(), juce::KeyPress (juce::KeyPress::escapeKey))); } },
            { "the plug-in manager, closed by its close button, in Japanese", true, kPluginsTab, openManager, [] (juce::DialogWindow& window)
              { window.getPeer()->handleUserClosingWindow(); } },   // as the window manager's close button asks
            { "the shortcut dialog, closed by the key it takes", false, kShortcutsTab,
              [] (SettingsComponent& settings) -> juce::DialogWindow*
              {
                  auto* page = settings.getPage<ShortcutsSettingsPage> (kShortcutsTab);
                  if (page == nullptr)
                      return nullptr;
                  clickOnPage (settings, page->getRowButton (1));
                  return shortcutCaptureWindow();
              },
              [] (juce::DialogWindow& window)
              {
                  // As the system delivers a key to the dialog: its window takes the focus, then the key.
                  window.getPeer()->handleFocusGain();
                  window.getPeer()->handleKeyPress (juce::KeyPress ('J', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));
              } },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            const ScopedLanguage language (c.japanese);
            HeadlessMain hub (HeadlessMain::inWindow());
            auto* settingsContent = openSettings (hub.main(), c.tab);
            ASSERT_NE (settingsContent, nullptr);
            auto& settings = *SettingsDialogTestSupport::findSettingsWindow();
            ASSERT_TRUE (standsAbove (settings, { &hub.main() }));

            // The pointer turns null by itself when the window is deleted, and that is what the
            // wait below looks for. A plain pointer would be left dangling and could not show it.
            juce::Component::SafePointer<juce::DialogWindow> window (c.open (*settingsContent));
            ASSERT_NE (window, nullptr);
            ASSERT_TRUE (standsAbove (*window, { &settings, &hub.main() }));
            c.close (*window);
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&window] { return window == nullptr; }, 10000));

            // Compares addresses, so settings that were closed and opened again would not pass as
            // having stayed open.
            EXPECT_EQ (SettingsDialogTestSupport::findSettingsWindow(), &settings) << "the settings stay open";
            EXPECT_EQ (settingsContent->getTabs().getCurrentTabIndex(), c.tab);
            EXPECT_TRUE (standsAbove (settings, { &hub.main() }));
            // and stay there once the window manager has given the focus to a window of its choice
            const auto focused = [] (juce::Component& w) { return w.getPeer() != nullptr && w.getPeer()->isFocused(); };
            // The result of this wait is not used. Without a window manager the focus may go to
            // neither window, so the wait only gives a focus change time to happen before the
            // order is checked a second time.
            TestSupport::pumpMessagesUntil ([&] { return focused (settings) || focused (hub.main()); }, 5000);
            EXPECT_TRUE (standsAbove (settings, { &hub.main() }));
            EXPECT_FALSE (focused (hub.main())) << "the main window is blocked by the settings";
            SettingsDialogTestSupport::closeSettings();
        }
    }

    /** Opens the plug-in manager from the settings page and starts its scan of `folder`. */
    juce::DialogWindow* startManagerScan (HeadlessMain& hub, const juce::File& folder)
    {
        // Takes the same steps as a user: page, manager button, scan button, folder chooser,
        // start. Null is returned if a window or control is missing, so callers need one check. On
        // success the scan has been started and the caller deletes the returned window.
        auto* settings = openSettings (hub.main(), 1);
        auto* page = pluginPage (settings);
        if (page == nullptr)
            return nullptr;
        clickOnPage (*settings, page->getPluginManagerButton());
        auto* manager = PluginTestSupport::pluginManagerWindow();
        auto* scan = manager != nullptr ? buttonShowing (*manager, L10n::text ("Scan for Plugins", "プラグインをスキャン")) : nullptr;
        if (scan == nullptr)
            return nullptr;
        UiInput::click (*scan, scan->getLocalBounds().getCentre());
        auto* chooser = UiInput::waitForAlert (L10n::text ("Select folders to scan...", "スキャンするフォルダーを選択..."));
        auto* folders = chooser != nullptr ? findInside<juce::FileSearchPathListComponent> (*chooser) : nullptr;
        auto* start = chooser != nullptr ? buttonShowing (*chooser, L10n::text ("Scan", "スキャン")) : nullptr;
        if (folders == nullptr || start == nullptr)
            return nullptr;
        // The folder has to be set before the start button is clicked, since the scan takes its
        // folders from this list.
        folders->setPath (juce::FileSearchPath (folder.getFullPathName()));
        UiInput::click (*start, start->getLocalBounds().getCentre());
        return manager;
    }

    // The manager's scan runs beside the window, as the page's does: while a plug-in's library
    // never finishes loading, every window answers, and Cancel stops the scan at once without
    // blaming that plug-in. A scan left to run skips the plug-in once its child ends without an
    // answer (ended here as its time limit would end it, which on a loaded machine would race the
    // check that the window answers) and finds the rest.
    TEST_F (PluginPage, ThePluginManagersScanLeavesTheWindowAnsweringAndCancelBlamesNoPlugin)
    {
        const auto folder = TestSupport::freshFolder ("manager-hang");
        const auto blocking = PluginTestSupport::linkBundleAs (PluginTestSupport::blockingBundle(), folder, "Blocking Plugin");
        PluginTestSupport::linkBundleAs (PluginTestSupport::gainBundle(), folder, "Good Gain");
        // One program object serves both cases, unlike in the other tests, so the first must leave
        // nothing behind. If cancelling put the plug-in on the skip list, the second scan would
        // pass over it and no child would be held.
        HeadlessMain hub (HeadlessMain::inWindow());
        PluginTestSupport::holdScansUntilEnded (hub->getPluginHost());
        const auto skipList = hub.root.getChildFile ("data/plugin-scan-blacklist.txt");
        const TestSupport::HangGuard guard ("the plug-in manager's scan of a plug-in that never loads", 120000);

        struct Case { const char* name; bool japanese; bool cancel; };
        // The order of the cases matters. The cancelled scan comes first because the one left to
        // run puts the plug-in on the skip list, after which no scan would be held by it.
        for (const auto& c : { Case { "cancelled", false, true }, Case { "left to run", true, false } })
        {
            SCOPED_TRACE (c.name);
            const ScopedLanguage language (c.japanese);
            auto* manager = startManagerScan (hub, folder);
            ASSERT_NE (manager, nullptr);
            auto* progress = UiInput::waitForAlert (L10n::text ("Scanning for plug-ins...", "プラグインをスキャン中..."));
            ASSERT_NE (progress, nullptr);

            // While the child waits in the plug-in's library, a timer of the window's thread ticks on.
            TestSupport::TickGaps gaps;
            const auto child = PluginTestSupport::waitForHeldScanChild (blocking, gaps);
            // Also guards the kill further down, which must not be given a process id of 0 or
            // less.
            ASSERT_GT (child, 0) << "the window did not answer while the plug-in held the scan";
            RecordProperty ("longestGapMs", (int) gaps.longest);

            if (c.cancel)
            {
                auto* cancel = buttonShowing (*progress, L10n::text ("Cancel", "キャンセル"));
                ASSERT_NE (cancel, nullptr);
                // The manager deletes its progress box as its scan ends: only its title is asked after.
                const auto progressTitle = progress->getName();
                UiInput::click (*cancel, cancel->getLocalBounds().getCentre());
                // The child is waited for by its own id, so the check is about this very process
                // being gone and not about no scan being visible for a moment.
                ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! TestSupport::isProcessAlive (child); }, 10000))
                    << "Cancel left the child waiting";
                ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return UiInput::alertClosed (progressTitle); }, 10000));
                // A skip list that does not exist reads as an empty text, so this holds both when
                // no file was written and when one was written without this plug-in.
                EXPECT_FALSE (skipList.loadFileAsString().contains (blocking.getFullPathName())) << "Cancel blamed the plug-in";
            }
            else
            {
                ::kill (child, SIGKILL);
                auto* complete = UiInput::waitForAlert (L10n::text ("Scan complete", "スキャン完了"), 60000);
                ASSERT_NE (complete, nullptr);
                EXPECT_TRUE (UiInput::messageOf (*complete).contains ("Blocking Plugin.vst3")) << UiInput::messageOf (*complete);
                UiInput::closeAlerts();
                // The list holds exactly one path, that of the plug-in whose child was killed. The
                // good plug-in was scanned in the same run and is not on it.
                EXPECT_EQ (skipList.loadFileAsString().trim(), blocking.getFullPathName());
                EXPECT_EQ (hub->getPluginHost().knownPluginList.getNumTypes(), 1);
                // The plug-in found is not just known in memory but has been written to the host's
                // list file by the time the scan reports its end.
                EXPECT_TRUE (hub->getPluginHost().getPluginListFile().loadFileAsString().contains ("Fixture Gain"));
            }
            EXPECT_TRUE (TestSupport::childProcessesWith ("--scan-plugin-file=").isEmpty());
            EXPECT_EQ (PluginTestSupport::pluginManagerWindow(), manager) << "the manager stays open";
            // The manager was opened over the settings, so it is removed before they are closed.
            // The next round then starts with neither window open.
            delete manager;
            SettingsDialogTestSupport::closeSettings();
        }
    }
}
