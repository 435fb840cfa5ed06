/*
 * Drives the list of sounds in the assistant panel inside the real main window, from the known
 * plug-ins to the instrument a track ends up with. The rig opens a two-track song, registers
 * plug-ins, shows the Sounds tab and delivers the posted calls; the tests then read the categories
 * and the rows laid out from them. Categories hold the sounds and their expanded flags, while rows
 * refer back to them by index, so a row number is good only until the layout changes. Tests that
 * use the mouse are skipped without a display, and those that change a track let the window settle
 * before reading the song.
 */
#include "assistant/AIPanelComponent.h"
#include "assistant/InstrumentBrowserComponent.h"
#include "audio/PluginHost.h"
#include "audio/PluginTestSupport.h"
#include "editors/ArrangementComponent.h"
#include "editors/TimelineComponent.h"
#include "main/InstrumentSelection.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include "AIPanelTestAccess.h"

#include <gtest/gtest.h>

#include <array>

using UiTestSupport::HeadlessMain;
using Browser = InstrumentBrowserComponent;

namespace
{
    /** A plug-in the host has heard of (never loaded here). */
    juce::PluginDescription plugin (const juce::String& name, const juce::String& maker, const juce::String& format = "VST3",
                                    bool instrument = true)
    {
        // JUCE's plug-in list treats entries with the same file and ids as duplicates. Deriving
        // both from the name keeps differently named plug-ins apart, so several can be registered
        // in one rig.
        juce::PluginDescription description;
        description.name = name;
        description.manufacturerName = maker;
        description.pluginFormatName = format;
        description.isInstrument = instrument;
        description.fileOrIdentifier = "/plugins/" + name + ".vst3";
        description.uniqueId = description.deprecatedUid = name.hashCode();
        return description;
    }

    /** Two built-in-synthesiser tracks, "Lead" and "Keys". */
    MusicProject twoTrackSong()
    {
        // Both tracks start on program 80 and MIDI channel 1. Later tests read 80 as "nothing was
        // applied" and channel 10 as "the drum kit arrived".
        auto song = SongBuilders::emptySong();
        for (auto* name : { "Lead", "Keys" })
        {
            auto track = SongBuilders::track ({ { 60, 0, 480 } });
            track.name = name;
            track.instrument = InstrumentSelection::makeBuiltInInstrumentChoice (80);
            song.tracks.push_back (track);
        }
        song.ensureTabsExist();
        return song;
    }

    juce::StringArray categoryNames (const Browser& browser)
    {
        juce::StringArray names;
        for (const auto& category : browser.getCategories())
            names.add (category.name);
        return names;
    }

    std::vector<bool> expandedFlags (const Browser& browser)
    {
        std::vector<bool> flags;
        for (const auto& category : browser.getCategories())
            flags.push_back (category.expanded);
        return flags;
    }

    /** The rows as comparable tuples. */
    std::vector<std::array<int, 5>> rowsOf (const Browser& browser)
    {
        // The kind, indices, position and height are copied out, so two layouts can be compared
        // after the browser has rebuilt its own rows.
        std::vector<std::array<int, 5>> rows;
        for (const auto& row : browser.getRows())
            rows.push_back ({ row.kind, row.category, row.item, row.y, row.height });
        return rows;
    }

    /** The first row of that kind whose category (and item, for items) has that name; -1 if none. */
    int findRow (const Browser& browser, int kind, const juce::String& name)
    {
        const auto& rows = browser.getRows();
        for (int i = 0; i < (int) rows.size(); ++i)
        {
            const auto& category = browser.getCategories()[(size_t) rows[(size_t) i].category];
            // The kind is checked before the name because a row's item index is used only for item
            // rows; for headers and banners the category's name is compared instead.
            if (rows[(size_t) i].kind != kind)
                continue;
            if (kind == Browser::VisRow::itemRow ? category.items[(size_t) rows[(size_t) i].item].name == name : category.name == name)
                return i;
        }
        return -1;
    }

    /** The real main window (on the desktop when a display is there) with its panel showing Sounds. */
    struct BrowserRig
    {
        // The order matters: the song is opened first, the plug-ins are registered next, and the
        // Sounds tab is selected last. Tests can then expect the plug-ins in the list without
        // calling refreshEntries() themselves.
        explicit BrowserRig (const juce::Array<juce::PluginDescription>& known = {}, bool withSynth = false)
            : hub (HeadlessMain::windowsAvailable() ? AIPanelTestSupport::inWindow() : HeadlessMain::Setup())
        {
            UiTestSupport::openSong (hub.main(), twoTrackSong());
            auto& host = hub->getPluginHost();
            for (const auto& description : known)
                host.knownPluginList.addType (description);
            if (withSynth)
                host.knownPluginList.addType (PluginTestSupport::describe (host, PluginTestSupport::synthBundle()));
            panel().selectAssistantTab (AIPanelComponent::AssistantTab::Instruments);
            // Selecting the tab may leave calls in the message queue; they are delivered here so
            // that a test starts from a finished list.
            EXPECT_TRUE (TestSupport::deliverPostedCalls());
        }

        AIPanelComponent& panel() { return AIPanelTestSupport::settledPanel (hub); }
        Browser& browser() { return AIPanelTestSupport::panelChild<Browser> (panel(), "instrumentBrowser"); }
        Browser::ListContent& list() { return browser().getListContent(); }
        const MusicInstrument& instrumentOf (int track) { return hub->getProject().tracks[(size_t) track].instrument; }

        // A point in the list's own coordinates: 60 pixels in and halfway down the row. It is
        // worked out from the current layout, so it must be asked for again after rows move.
        juce::Point<int> centreOf (int row) { return { 60, browser().getRows()[(size_t) row].y + browser().getRows()[(size_t) row].height / 2 }; }
        juce::Point<int> applyOf (int row) { return browser().applyButtonBoundsForRow (row).getCentre(); }

        void search (const juce::String& text)
        {
            browser().getSearchBox().setText (text, true);
            EXPECT_TRUE (TestSupport::deliverPostedCalls());   // the search box's change is a posted call
        }

        HeadlessMain hub;
    };

    juce::StringArray gmNamesContaining (const juce::String& text)
    {
        // The names come back in program order, which is the order a search is expected to show
        // the built-in sounds in.
        juce::StringArray names;
        for (int program = 0; program < 128; ++program)
            if (InstrumentSelection::gmProgramName (program).containsIgnoreCase (text))
                names.add (InstrumentSelection::gmProgramName (program));
        return names;
    }

    void writePicture (const juce::File& file)
    {
        juce::Image picture (juce::Image::RGB, 64, 40, true);
        juce::Graphics (picture).fillAll (juce::Colours::orange);
        // The folder has to exist first, since opening the output stream does not create it.
        file.getParentDirectory().createDirectory();
        juce::FileOutputStream out (file);
        // A fatal assertion in a helper leaves only the helper; the calling test goes on with the
        // failure recorded.
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (picture, out);
    }
}

TEST (InstrumentBrowser, TheFirstRefreshListsMakersThenTheBuiltInsWithTheFirstTwoExpanded)
{
    ScopedLanguage language (false);
    BrowserRig rig ({ plugin ("Zed Synth", "Zed Audio"), plugin ("Old Synth", "Old Co", "VST"),
                      plugin ("Zed Delay", "Zed Audio", "VST3", false) },
                    true);
    const auto& browser = rig.browser();

    // No VST2 host here: the VST2 instrument is left out; effects never appear.
    auto expectedNames = juce::StringArray ("Brindlestave Tests", "Zed Audio", "Drums", "Piano", "Chromatic Percussion");
    // Two makers, then Drums, then the 16 General MIDI families give 19 categories, so the last
    // family is at index 18.
    ASSERT_EQ (browser.getCategories().size(), 2u + 1u + 16u);
    for (int i = 0; i < expectedNames.size(); ++i)
        EXPECT_EQ (categoryNames (browser)[i], expectedNames[i]);
    EXPECT_EQ (categoryNames (browser)[18], "Sound Effects");

    // Opening goes by position, not by kind: with two makers in front, both of them are open and
    // Drums stays closed.
    auto expanded = std::vector<bool> (19, false);
    expanded[0] = expanded[1] = true;
    EXPECT_EQ (expandedFlags (browser), expanded);

    const auto synth = PluginTestSupport::describe (rig.hub->getPluginHost(), PluginTestSupport::synthBundle());
    const auto& fixture = browser.getCategories()[0].items.at (0);
    EXPECT_EQ (fixture.name, "Fixture Sine Synth");
    EXPECT_EQ (fixture.tag, "VST3");
    EXPECT_EQ (fixture.instrument.kind, "vst3");
    EXPECT_EQ (fixture.instrument.preset, "Fixture Sine Synth");
    // The sound keeps the plug-in's identifier string, which is compared with a description
    // freshly read from the same bundle.
    EXPECT_EQ (fixture.instrument.pluginId, synth.createIdentifierString());
    EXPECT_EQ (fixture.instrument.midiChannel, 1);

    const auto& drums = browser.getCategories()[2].items;
    ASSERT_EQ (drums.size(), 1u);
    EXPECT_EQ (drums[0].name, "GM Drums");
    // Channel 10 is the General MIDI percussion channel; it tells the drum kit apart from the
    // melodic sounds.
    EXPECT_EQ (drums[0].instrument.midiChannel, 10);

    // Skipping two makers, Drums and four families lands on the fifth family. Each family has
    // eight programs, so this one starts at 4 * 8 = 32.
    const auto& bass = browser.getCategories()[2 + 1 + 4];
    ASSERT_EQ (bass.items.size(), 8u);
    EXPECT_TRUE (bass.icon.isValid()) << "each family has its picture";
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (bass.items[(size_t) i].name, InstrumentSelection::gmProgramName (32 + i));
        EXPECT_EQ (bass.items[(size_t) i].tag, "GM");
        EXPECT_EQ (bass.items[(size_t) i].instrument.gmProgram, 32 + i);
    }

    // Laid out: the two makers open (header and items), the built-ins closed (headers only).
    const auto& rows = browser.getRows();
    // Each open maker has a header and one item, which makes 4 rows; 17 closed headers bring the
    // total to 21. Makers have no banner, so row 1 is already an item.
    ASSERT_EQ (rows.size(), 2u * 2u + 17u);
    EXPECT_EQ (rows[1].kind, Browser::VisRow::itemRow);
    EXPECT_EQ (rows[3].height, 26);
    EXPECT_EQ (rows[4].kind, Browser::VisRow::headerRow);
    // The two makers take 2 * 30 + 2 * 26 = 112 pixels. Sixteen closed headers precede the last
    // one, which puts it at 112 + 480 = 592.
    EXPECT_EQ (rows.back().y, 2 * 30 + 2 * 26 + 16 * 30);
    // The content ends 8 pixels below the last header: 592 + 30 + 8 = 630.
    EXPECT_EQ (rig.list().getHeight(), rows.back().y + 30 + 8);
}

TEST (InstrumentBrowser, WithoutPlugInsDrumsAndPianoOpenFirst)
{
    BrowserRig rig;
    // With no makers listed there are 17 categories, and the two opened first are Drums and Piano.
    auto expanded = std::vector<bool> (17, false);
    expanded[0] = expanded[1] = true;
    EXPECT_EQ (expandedFlags (rig.browser()), expanded);
    // Drums: header, banner, GM Drums; Piano: header, banner, eight sounds; 15 closed families.
    EXPECT_EQ (rig.browser().getRows().size(), 3u + 10u + 15u);
    // Built-in categories have a picture, and when open they show it in a banner 88 pixels high
    // between the header and the sounds.
    EXPECT_EQ (rig.browser().getRows()[1].height, 88);
}

TEST (InstrumentBrowser, MakersAreGroupedIgnoringCaseAndUnnamedOnesGoUnderVst)
{
    // The three spellings of one maker differ in case and outer spaces. The maker in brackets and
    // the blank one count as unnamed.
    BrowserRig rig ({ plugin ("Zeta", "acme audio"), plugin ("alpha", "Acme Audio"), plugin ("Mid", "  ACME audio "),
                      plugin ("Quick", "(quick scan)"), plugin ("Blank", "  ") });
    const auto& categories = rig.browser().getCategories();

    ASSERT_GE (categories.size(), 2u);
    EXPECT_EQ (categories[0].name, "acme audio") << "the header is the maker of the last plug-in in name order";
    ASSERT_EQ (categories[0].items.size(), 3u);
    // Names are sorted ignoring case: a plain character comparison would put "alpha" after "Zeta".
    EXPECT_EQ (categories[0].items[0].name, "alpha");
    EXPECT_EQ (categories[0].items[1].name, "Mid");
    EXPECT_EQ (categories[0].items[2].name, "Zeta");
    EXPECT_EQ (categories[1].name, "VST");
    ASSERT_EQ (categories[1].items.size(), 2u);
    EXPECT_EQ (categories[1].items[0].name, "Blank");
    EXPECT_EQ (categories[1].items[1].name, "Quick");
    EXPECT_EQ (categories[2].name, "Drums");
}

TEST (InstrumentBrowser, ASearchShowsEveryMatchOpenAndClearingItRestoresTheLayout)
{
    BrowserRig rig ({ plugin ("Bass Station", "Zed Audio"), plugin ("Pad Machine", "Zed Audio") });
    auto& browser = rig.browser();
    // The layout and the flags are captured before the search, as it may change the first for a
    // while but must not touch the second.
    const auto before = rowsOf (browser);
    const auto flagsBefore = expandedFlags (browser);

    // The outer spaces and the lower case are deliberate: the text is trimmed and matched without
    // regard to case.
    rig.search ("  bass ");
    auto expected = gmNamesContaining ("bass");
    // Makers come before the built-in sounds, so the matching plug-in heads the list. "Pad
    // Machine" does not match and must not appear.
    expected.insert (0, "Bass Station");
    juce::StringArray shown;
    for (int row = 0; row < (int) browser.getRows().size(); ++row)
    {
        // itemForRow() gives null for headers and banners, so the rows that pass here are sounds,
        // collected in the order shown.
        if (const auto* item = browser.itemForRow (row))
        {
            shown.add (item->name);
            continue;
        }
        // A category is shown open (its banner, then its items), and only with a match.
        const auto& visible = browser.getRows()[(size_t) row];
        const bool hasBanner = browser.getCategories()[(size_t) visible.category].icon.isValid();
        if (visible.kind == Browser::VisRow::headerRow)
        {
            // A header must be followed by a sound, one row down or two when a banner lies
            // between. This also fails for a category shown without a match.
            EXPECT_NE (browser.itemForRow (row + (hasBanner ? 2 : 1)), nullptr) << browser.getCategories()[(size_t) visible.category].name;
        }
    }
    EXPECT_EQ (shown, expected);
    EXPECT_EQ (expandedFlags (browser), flagsBefore) << "the search leaves the flags alone";

    rig.search ({});
    // The whole layout is compared, including positions and heights, so a section left open or a
    // shifted row would show up.
    EXPECT_EQ (rowsOf (browser), before);
}

TEST (InstrumentBrowser, HeadersToggleBannersDoNothingAndARefreshKeepsTheStates)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs a display";

    BrowserRig rig;
    auto& browser = rig.browser();
    const auto organ = findRow (browser, Browser::VisRow::headerRow, "Organ");
    ASSERT_GE (organ, 0);
    UiInput::click (rig.list(), rig.centreOf (organ));
    // Drums, Piano and Chromatic Percussion come first, which makes Organ category 3. Its header
    // keeps its row number when it opens, since only the rows below it move.
    EXPECT_TRUE (browser.getCategories()[3].expanded);
    EXPECT_EQ (browser.getRows()[(size_t) organ + 1].kind, Browser::VisRow::bannerRow);

    const auto opened = rowsOf (browser);
    UiInput::click (rig.list(), rig.centreOf (organ + 1));
    EXPECT_EQ (rowsOf (browser), opened) << "a banner click changes nothing";

    const auto piano = findRow (browser, Browser::VisRow::headerRow, "Piano");
    UiInput::click (rig.list(), rig.centreOf (piano));
    // A refresh must not apply the opening rule for a new list again: that would reopen Piano and
    // close Organ.
    browser.refreshEntries();
    auto expanded = std::vector<bool> (17, false);
    expanded[0] = expanded[3] = true;
    EXPECT_EQ (expandedFlags (browser), expanded) << "Drums stays open, Piano closed and Organ open";
}

TEST (InstrumentBrowser, ApplyActsOnlyWhenPressedAndReleasedOnItWithATrackSelected)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs a display";

    BrowserRig rig;
    auto& browser = rig.browser();
    // Piano is open from the start here, so its sounds already have rows to press.
    const auto bright = findRow (browser, Browser::VisRow::itemRow, "Bright Acoustic Piano");
    ASSERT_GE (bright, 0);

    rig.hub->setSelectedTrackIndex (1);
    // The press and the release are sent separately, with a drag in between, so the button goes up
    // over the Apply button of the next sound.
    UiInput::mouseDown (rig.list(), rig.applyOf (bright));
    UiInput::dragTo (rig.list(), rig.applyOf (bright + 1));
    UiInput::mouseUp (rig.list(), rig.applyOf (bright + 1));
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    // Waiting before the check matters: a change still on its way would otherwise be missed and
    // the test would pass wrongly.
    rig.hub.settle();
    EXPECT_EQ (rig.instrumentOf (1).gmProgram, 80) << "released over another row: nothing";

    // An index of -1 stands for no selected track. Both tracks are checked, so falling back to the
    // first one would be noticed.
    rig.hub->setSelectedTrackIndex (-1);
    UiInput::click (rig.list(), rig.applyOf (bright));
    rig.hub.settle();
    EXPECT_EQ (rig.instrumentOf (0).gmProgram, 80) << "no track selected: nothing";
    EXPECT_EQ (rig.instrumentOf (1).gmProgram, 80);

    rig.hub->setSelectedTrackIndex (1);
    UiInput::click (rig.list(), rig.applyOf (bright));
    ASSERT_TRUE (rig.hub.settle());
    // Bright Acoustic Piano is program 1, counted from 0. The other track must keep its 80.
    EXPECT_EQ (rig.instrumentOf (1).gmProgram, 1);
    EXPECT_EQ (rig.instrumentOf (1).preset, "Bright Acoustic Piano");
    EXPECT_EQ (rig.instrumentOf (0).gmProgram, 80);
}

TEST (InstrumentBrowser, DoubleClickingGmDrumsGivesTheSelectedTrackTheDrumKit)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs a display";

    BrowserRig rig;
    // The two clicks must fall within this time, at the same place, to count as a double click.
    juce::MouseEvent::setDoubleClickTimeout (400);
    rig.hub->setSelectedTrackIndex (0);
    const auto drums = findRow (rig.browser(), Browser::VisRow::itemRow, "GM Drums");
    ASSERT_GE (drums, 0);

    UiInput::click (rig.list(), rig.centreOf (drums));
    EXPECT_EQ (rig.instrumentOf (0).midiChannel, 1) << "one click only selects the row";
    UiInput::click (rig.list(), rig.centreOf (drums));
    ASSERT_TRUE (rig.hub.settle());

    EXPECT_EQ (rig.instrumentOf (0).kind, "builtin_synth");
    EXPECT_EQ (rig.instrumentOf (0).preset, "GM Drums");
    EXPECT_EQ (rig.instrumentOf (0).midiChannel, 10);
}

TEST (InstrumentBrowser, PlugInRowsWithAPictureAreTallAndBuiltInRowsNeverLookForOne)
{
    BrowserRig rig ({ plugin ("Zed Synth", "Zed Audio"), plugin ("Broken Pic", "Zed Audio"), plugin ("No Pic", "Zed Audio") });
    // One plug-in gets a real picture, one a file that cannot be decoded and one no file. The two
    // built-in sounds get valid pictures as well, to show that these are not used.
    writePicture (Browser::thumbnailFileFor ("Zed Synth"));
    ASSERT_TRUE (Browser::thumbnailFileFor ("Broken Pic").replaceWithText ("not a picture"));
    writePicture (Browser::thumbnailFileFor ("GM Drums"));
    writePicture (Browser::thumbnailFileFor ("Acoustic Grand Piano"));
    // The list was already built when the rig opened, so it is refreshed now that the files exist.
    rig.browser().refreshEntries();
    rig.search ("n");   // every name below holds an "n"

    auto& browser = rig.browser();
    // Only a picture that loads doubles the row from 26 to 52 pixels; a broken file is treated
    // like a missing one.
    const struct { const char* name; int height; } cases[] = {
        { "Zed Synth", 52 }, { "Broken Pic", 26 }, { "No Pic", 26 }, { "Acoustic Grand Piano", 26 },
    };
    for (const auto& c : cases)
    {
        const auto row = findRow (browser, Browser::VisRow::itemRow, c.name);
        ASSERT_GE (row, 0) << c.name;
        EXPECT_EQ (browser.getRows()[(size_t) row].height, c.height) << c.name;
    }
    rig.search ("drums");
    const auto drums = findRow (browser, Browser::VisRow::itemRow, "GM Drums");
    ASSERT_GE (drums, 0);
    EXPECT_EQ (browser.getRows()[(size_t) drums].height, 26);
    EXPECT_FALSE (browser.itemForRow (drums)->thumbTried) << "built-in sounds have no editor picture";
    // Sorted by name, the first item is "Broken Pic": the flag records that a picture was looked
    // for, even though none could be loaded.
    EXPECT_TRUE (browser.getCategories()[0].items[0].thumbTried);
}

TEST (InstrumentBrowser, ADragOfSixPixelsCarriesTheInstrumentOntoTheArrangement)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs a display";

    // Released while the song's processors are being rebuilt (the window dimmed), the drop still lands.
    for (const bool rebuildingAtTheDrop : { false, true })
    {
        SCOPED_TRACE (rebuildingAtTheDrop ? "rebuilding at the drop" : "idle");
        // Each pass gets a new window and song, so the kit dropped in the first pass cannot
        // satisfy the second.
        BrowserRig rig;
        auto& main = rig.hub.main();
        const auto drums = findRow (rig.browser(), Browser::VisRow::itemRow, "GM Drums");
        ASSERT_GE (drums, 0);
        const auto start = rig.centreOf (drums);

        UiInput::mouseDown (rig.list(), start);
        // The distance is measured from the press, so 5 and then 6 pixels test both sides of the
        // threshold within one gesture.
        UiInput::dragTo (rig.list(), start + juce::Point<int> (5, 0));
        EXPECT_FALSE (main.isDragAndDropActive()) << "5 pixels are still a click";
        UiInput::dragTo (rig.list(), start + juce::Point<int> (6, 0));
        ASSERT_TRUE (main.isDragAndDropActive());
        // The drag description is only a marker; the instrument itself waits in the main window
        // until the drop.
        EXPECT_EQ (main.getCurrentDragDescription().toString(), "instrument-drag");
        EXPECT_EQ (main.getPendingDragInstrument().preset, "GM Drums");
        EXPECT_EQ (main.getPendingDragInstrument().midiChannel, 10);

        // Dropped on the second track's lane, the arrangement gives that track the kit.
        auto& lanes = main.getTimeline()->getArrangement();
        // The lane's position is found by asking the arrangement, and 10 pixels are added to the
        // first matching y to aim inside the lane rather than at its edge.
        int laneY = -1;
        for (int y = 0; y < lanes.getHeight() && laneY < 0; ++y)
            if (lanes.getTrackIndexAtY (y) == 1)
                laneY = y + 10;
        ASSERT_GE (laneY, 0);
        // The mouse events are sent relative to the list where the drag began, so the point in the
        // arrangement is converted to the list's coordinates.
        const auto target = rig.list().getLocalPoint (&lanes, juce::Point<int> (lanes.getWidth() / 2, laneY));
        UiInput::dragTo (rig.list(), target);
        if (rebuildingAtTheDrop)
        {
            // The rebuild starts after the drag has reached the lane, and the overlay must be
            // visible, or the pass would not test a drop onto a dimmed window.
            main.rebuildProcessorsAsync ({});
            ASSERT_TRUE (main.getLoadingOverlay().isVisible());
        }
        // One more small move is sent while the window may be dimmed, so the drop target is looked
        // up again before the release.
        UiInput::dragTo (rig.list(), target + juce::Point<int> (1, 0));
        UiInput::mouseUp (rig.list(), target + juce::Point<int> (1, 0));
        // The change may arrive some time after the button goes up, so messages are pumped for up
        // to 5 seconds until the track shows it.
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return rig.instrumentOf (1).midiChannel == 10; }, 5000))
            << "the drop was lost";
        // The drag image goes on its own timer once the button is up.
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&main] { return ! main.isDragAndDropActive(); }, 10000));
        ASSERT_TRUE (rig.hub.settle());
        // Checked again after settling, so that a rebuild finishing late cannot put the old
        // instrument back unnoticed.
        EXPECT_EQ (rig.instrumentOf (1).midiChannel, 10);
        EXPECT_EQ (rig.instrumentOf (0).midiChannel, 1);
    }
}
