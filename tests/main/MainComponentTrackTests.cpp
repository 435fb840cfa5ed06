/*
 * Checks how tracks in a main component get their instruments, by adding, applying, hosting,
 * automatic assignment and filing into collections. A test builds a hub from prepared settings,
 * puts a song in, makes its calls on the component and reads the result from the live project.
 * Changes to an instrument reach the audio engine through a rebuild that runs later, so `settle`
 * stands between a call and checks on strips, plug-ins or follow-up work. Undo steps, saved
 * settings and written files are checked beside the song, because a call may have to leave them
 * alone.
 */
#include "app/foundation/AppBrand.h"
#include "app/foundation/SettingsFile.h"
#include "audio/PluginTestSupport.h"
#include "main/InstrumentSelection.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

using SongBuilders::twoTabSong;
using UiTestSupport::HeadlessMain;
using UiTestSupport::openSong;
using UiTestSupport::settle;

namespace
{
    // The hosting setting goes in before the component is built, so the component starts with it.
    // `inWindow` is for the test that opens a menu and steers it with keys.
    HeadlessMain::Setup withHosting (bool enabled, bool inWindow = false)
    {
        HeadlessMain::Setup setup;
        setup.settings.set ("plugins.hostingEnabled", enabled ? "1" : "0");
        setup.inWindow = inWindow;
        return setup;
    }

    // Only kind, identifier and preset are filled. The state stays empty, which later lets a test
    // tell that any bytes found there came from elsewhere.
    MusicInstrument pluginInstrument (const juce::PluginDescription& description, const juce::String& preset)
    {
        MusicInstrument instrument;
        instrument.kind = "vst3";
        instrument.pluginId = description.createIdentifierString();
        instrument.preset = preset;
        return instrument;
    }
}

// Blanks are filled one by one: an empty name becomes "New Track", an empty role "melody", and an
// empty instrument the built-in preset that fits the role.
TEST (MainComponentTracks, NewTracksFillTheirBlanksJoinTheActiveTabAndAreOneUndoStepEach)
{
    struct Case
    {
        const char* name;
        const char* role;
        const char* instrument;
        const char* expectedName;
        const char* expectedRole;
        const char* expectedPreset;
        int channel;
    };
    // The drums role puts the track on channel 10 and turns both a blank and "Built-in Synth" into
    // "GM Drums". A preset named otherwise is kept, so "808 Kit" stays "808 Kit" on channel 10.
    const Case cases[] = {
        { "", "", "", "New Track", "melody", "Built-in Synth", 1 },
        { "Beat", "drums", "", "Beat", "drums", "GM Drums", 10 },
        { "", "drums", "Built-in Synth", "New Track", "drums", "GM Drums", 10 },
        { "", "drums", "808 Kit", "New Track", "drums", "808 Kit", 10 },
        { "Low", "bass", "Fretless", "Low", "bass", "Fretless", 1 },
    };

    HeadlessMain hub (withHosting (false));
    openSong (hub.main(), twoTabSong());
    // A reference to the live project, so the additions below show up in it without fetching it
    // again.
    auto& song = hub->getProject();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + "/" + c.role + "/" + c.instrument);
        const auto before = song.tracks.size();
        hub->addTrack (c.name, c.role, c.instrument);
        ASSERT_EQ (song.tracks.size(), before + 1);

        // Taken anew for each case, since adding a track can move the vector's elements and leave
        // an older reference dangling.
        const auto& track = song.tracks.back();
        const auto index = (int) song.tracks.size() - 1;
        EXPECT_EQ (track.name, c.expectedName);
        EXPECT_EQ (track.role, c.expectedRole);
        EXPECT_EQ (track.instrument.kind, "builtin_synth");
        EXPECT_EQ (track.instrument.preset, c.expectedPreset);
        EXPECT_EQ (track.instrument.midiChannel, c.channel);
        EXPECT_EQ (track.instrument.pluginProgramIndex, -1);
        EXPECT_EQ (track.id.length(), 32);
        EXPECT_EQ (song.tabs[1].trackIndices.back(), index) << "the active tab holds it";
        // The first tab still holds only track 0, so the additions went to the active tab and not
        // to both.
        EXPECT_EQ (song.tabs[0].trackIndices, std::vector<int> { 0 });
        EXPECT_EQ (hub->getSelectedTrackIndex(), index);
        EXPECT_EQ (hub->getSelectedClipIndex(), -1);
    }

    ASSERT_TRUE (song.undo());
    // The song starts with 3 tracks and the five cases make 8. One undo must leave 7; a single
    // step shared by all additions would leave 3.
    EXPECT_EQ (song.tracks.size(), 3u + std::size (cases) - 1) << "the last addition alone is undone";
}

// A plug-in is chosen by the words of the requested name. Where one matches, the track keeps the
// requested name as its preset; where none does, as with "Grand Piano", the built-in synthesiser
// keeps that name instead. The channel follows the role either way.
TEST (MainComponentTracks, WithHostingOnAMatchingPluginPlaysTheNewTrackAndItsPresetFollowsTheRule)
{
    struct Case
    {
        const char* role;
        const char* instrument;
        const char* expectedKind;
        const char* expectedPreset;
        int channel;
    };
    const Case cases[] = {
        { "melody", "", "builtin_synth", "Built-in Synth", 1 },                // no name: the built-in synthesiser
        { "melody", "Built-in Synth", "builtin_synth", "Built-in Synth", 1 },  // though a plug-in is filed under "Synth"
        { "melody", "Sine Synth", "vst3", "Sine Synth", 1 },
        { "melody", "Sine Lead", "vst3", "Sine Lead", 1 },   // a named one stays
        { "drums", "Synth Drums", "vst3", "Synth Drums", 10 },
        { "drums", "", "builtin_synth", "GM Drums", 10 },    // nothing matches "GM Drums"
        { "bass", "Grand Piano", "builtin_synth", "Grand Piano", 1 },
    };

    HeadlessMain hub (withHosting (true));
    settle (hub.main());
    // Describing the bundle also makes the plug-in known to this hub's host; without it there
    // would be nothing to match. The description supplies the identifier expected below.
    const auto synth = PluginTestSupport::describe (hub->getPluginHost(), PluginTestSupport::synthBundle());
    auto& song = hub->getProject();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.role) + "/" + c.instrument);
        hub->addTrack ("", c.role, c.instrument);
        const auto& instrument = song.tracks.back().instrument;
        EXPECT_EQ (instrument.kind, c.expectedKind);
        EXPECT_EQ (instrument.preset, c.expectedPreset);
        EXPECT_EQ (instrument.midiChannel, c.channel);
        // A built-in track must carry no identifier at all, so the expected value is an empty
        // string there.
        EXPECT_EQ (instrument.pluginId, juce::String (c.expectedKind) == "vst3" ? synth.createIdentifierString() : juce::String());
        // The strip for the new track comes with the rebuild, so it can be looked up only after
        // this. Strips are numbered like the song's tracks.
        settle (hub.main());
        auto* strip = hub->getAudioEngine().getTrackProcessor ((int) song.tracks.size() - 1);
        ASSERT_NE (strip, nullptr);
        EXPECT_EQ (strip->getInstrument().hasPlugin(), juce::String (c.expectedKind) == "vst3") << "the plug-in plays it";
    }
}

// Two ways in which a track appears without being asked for by name. Both must give the built-in
// synthesiser even though hosting is on and a plug-in could play it.
TEST (MainComponentTracks, RecordingOrAClipWithoutASelectedTrackAddsABuiltInSynthTrackThoughASynthPluginIsKnown)
{
    HeadlessMain hub (withHosting (true));
    settle (hub.main());
    // Called only for its effect on the host; the description itself is not needed here.
    PluginTestSupport::describe (hub->getPluginHost(), PluginTestSupport::synthBundle());

    for (const bool recording : { true, false })
    {
        SCOPED_TRACE (recording ? "recording" : "a clip");
        // Each round opens an empty song, so the one track found at the end comes from this
        // round's action and no earlier one.
        openSong (hub.main(), SongBuilders::emptySong());
        if (recording)
        {
            // The take's track comes with its first note.
            hub->setRecordingEnabled (true);
            ASSERT_TRUE (hub.receiveMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
            hub->stopPlayback();
        }
        else
        {
            EXPECT_EQ (hub->addClipToSelectedTrackAt (0, 1920, "Clip"), 0);
        }

        const auto& song = hub->getProject();
        ASSERT_EQ (song.tracks.size(), 1u);
        EXPECT_EQ (song.tracks[0].instrument.kind, "builtin_synth");
        EXPECT_EQ (song.tracks[0].instrument.pluginId, "");
        EXPECT_EQ (song.tracks[0].instrument.preset, "Built-in Synth");
    }
}

// A built-in instrument leaves hosting as it is, while one that names a plug-in turns it on, saves
// that choice and enters the recent instruments.
TEST (MainComponentTracks, ATrackWithAPluginInstrumentSwitchesHostingOnAndIsRemembered)
{
    HeadlessMain hub (withHosting (false));
    openSong (hub.main(), twoTabSong());
    const auto synth = PluginTestSupport::describe (hub->getPluginHost(), PluginTestSupport::synthBundle());

    auto drums = InstrumentSelection::makeBuiltInDrumChoice();
    // The new track is named after the instrument's preset, as "Glass Lead" is below. Emptying it
    // here forces the fallback "New Track", while the role still comes from the drum choice.
    drums.preset = "";
    hub->addTrackWithInstrument (drums);
    EXPECT_EQ (hub->getProject().tracks.back().name, "New Track");
    EXPECT_EQ (hub->getProject().tracks.back().role, "drums");
    EXPECT_FALSE (hub->isPluginHostingEnabled());

    auto lead = pluginInstrument (synth, "Glass Lead");
    // The bank and the five bytes of state are not needed to find the plug-in. They are set to
    // show that the whole instrument is carried over and not just its identifier and preset.
    lead.gmBankMsb = 3;
    lead.state.append ("state", 5);
    hub->addTrackWithInstrument (lead);
    const auto& track = hub->getProject().tracks.back();
    EXPECT_EQ (track.name, "Glass Lead");
    EXPECT_EQ (track.role, "melody");
    EXPECT_EQ (track.instrument.gmBankMsb, 3);
    EXPECT_EQ (track.instrument.state, lead.state) << "the whole instrument is copied";
    EXPECT_EQ (hub->getProject().tabs[1].trackIndices.back(), (int) hub->getProject().tracks.size() - 1);

    EXPECT_TRUE (hub->isPluginHostingEnabled());
    // The fallback is false, so a key that was never written would fail this check.
    EXPECT_TRUE (SettingsFile (0).getBoolValue ("plugins.hostingEnabled", false));
    ASSERT_FALSE (hub->getRecentInstruments().getEntries().empty());
    EXPECT_EQ (hub->getRecentInstruments().getEntries().front().instrument.pluginId, lead.pluginId);
    EXPECT_TRUE (AppBrand::appDataRoot().getChildFile ("recent-instruments.json").existsAsFile());
}

// A difference in any of these four fields alone does not count as another instrument for this
// track. The call then returns without storing the field, pushing an undo step or starting a
// rebuild.
TEST (MainComponentTracks, AnInstrumentThatSoundsTheSameChangesNothingAndPushesNoUndoStep)
{
    HeadlessMain hub (withHosting (false));
    openSong (hub.main(), twoTabSong());
    auto& song = hub->getProject();
    ASSERT_FALSE (song.canUndo());
    const auto before = song.toJson();

    struct Case
    {
        const char* what;
        std::function<void (MusicInstrument&)> change;
    };
    const Case cases[] = {
        { "program name", [] (MusicInstrument& i) { i.pluginProgramName = "Another"; } },
        { "channel", [] (MusicInstrument& i) { i.midiChannel = 7; } },
        { "banks", [] (MusicInstrument& i) { i.gmBankMsb = 1; i.gmBankLsb = 2; } },
        { "state", [] (MusicInstrument& i) { i.state.append ("x", 1); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A copy, so the change reaches the project only if `applyInstrumentToTrack` puts it
        // there.
        auto instrument = song.tracks[1].instrument;
        c.change (instrument);
        hub->applyInstrumentToTrack (1, instrument);
        EXPECT_FALSE (song.canUndo());
        EXPECT_FALSE (hub->isRebuildInProgress());
        // Comparing the whole song shows that the ignored field was not stored quietly either.
        EXPECT_EQ (song.toJson(), before);
    }

    // The song has three tracks, indices 0 to 2, so 3 is the first index past the end. Indices
    // outside the range must be ignored without an undo step.
    for (const int outside : { -1, 3, 99 })
        hub->applyInstrumentToTrack (outside, InstrumentSelection::makeBuiltInInstrumentChoice (40));
    EXPECT_FALSE (song.canUndo());
}

// Applying an instrument works in two stages. The track's instrument, its name and the undo step
// change at once; the selection and the recent instruments follow when the rebuild has finished.
TEST (MainComponentTracks, AppliedInstrumentsRenameAutomaticTracksAndFollowUpOnceTheRebuildIsDone)
{
    HeadlessMain hub (withHosting (false));
    auto base = twoTabSong();
    // "Track 2" counts as a name nobody chose, so it may be replaced by the new preset's name.
    // "Keys" on track 0 does not count as such.
    base.tracks[1].name = "Track 2";
    base.tracks[1].instrument.preset = "Piano";
    openSong (hub.main(), base);
    auto& song = hub->getProject();
    // Another track is selected first, so that the later move of the selection to track 1 can be
    // seen.
    hub->setSelectedTrackIndex (2);

    hub->applyInstrumentToTrack (1, InstrumentSelection::makeBuiltInInstrumentChoice (40));
    EXPECT_TRUE (song.canUndo());
    EXPECT_EQ (song.tracks[1].name, "Violin");
    EXPECT_EQ (song.tracks[1].instrument.gmProgram, 40);
    EXPECT_TRUE (hub->isRebuildInProgress());
    EXPECT_EQ (hub->getSelectedTrackIndex(), 2) << "the selection waits for the rebuild";
    EXPECT_TRUE (hub->getRecentInstruments().getEntries().empty());

    settle (hub.main());
    EXPECT_EQ (hub->getSelectedTrackIndex(), 1);
    ASSERT_EQ (hub->getRecentInstruments().getEntries().size(), 1u);
    EXPECT_EQ (hub->getRecentInstruments().getEntries().front().instrument.preset, "Violin");

    // A name the user gave stays.
    hub->applyInstrumentToTrack (0, InstrumentSelection::makeBuiltInInstrumentChoice (0));
    EXPECT_EQ (song.tracks[0].name, "Keys");
    settle (hub.main());

    // The two applications are undone newest first: this step restores track 0, the next one track
    // 1. The second also brings back "Track 2", so the renaming belongs to the same step as the
    // instrument.
    ASSERT_TRUE (song.undo());
    EXPECT_EQ (song.tracks[0].instrument.preset, base.tracks[0].instrument.preset);
    ASSERT_TRUE (song.undo());
    EXPECT_EQ (song.tracks[1].name, "Track 2");
}

// Until the rebuild has run, the strip still holds the old plug-in while the song already names
// the new one. State read from the strip in that interval must not be stored under the new
// identifier.
TEST (MainComponentTracks, APluginChosenForATrackNeverTakesTheStateOfThePluginItReplaces)
{
    HeadlessMain hub (withHosting (true));
    auto& host = hub->getPluginHost();
    const auto synth = PluginTestSupport::describe (host, PluginTestSupport::synthBundle());
    // The same bundle linked under another name gives a second plug-in with its own identifier,
    // which the check below makes sure of. With equal identifiers the test would prove nothing.
    const auto copy = PluginTestSupport::describe (
        host, PluginTestSupport::linkBundleAs (PluginTestSupport::synthBundle(), TestSupport::freshFolder ("other-synth"), "Other Synth"));
    ASSERT_NE (copy.createIdentifierString(), synth.createIdentifierString());

    auto song = twoTabSong();
    song.tracks[1].instrument = pluginInstrument (synth, "Sine");
    openSong (hub.main(), song);
    // The first plug-in must really be running, or there would be no foreign state that could
    // leak.
    ASSERT_TRUE (hub->getAudioEngine().getTrackProcessor (1)->getInstrument().hasPlugin());

    hub->applyInstrumentToTrack (1, pluginInstrument (copy, "Other"));
    hub->projectChanged();   // an edit before the rebuild has run
    // The instrument was applied with an empty state, so any byte here would come from the plug-in
    // being replaced.
    EXPECT_EQ (hub->getProject().tracks[1].instrument.state.getSize(), 0u)
        << "the running plug-in is not the one the track now names";

    settle (hub.main());
    auto playing = hub->getAudioEngine().getTrackProcessor (1)->getInstrument().getPlugin();
    ASSERT_NE (playing, nullptr);
    EXPECT_EQ (playing->getIdentifier(), copy.createIdentifierString());
}

// Setting the switch to the value it already has must neither write the key nor notify anyone. A
// real change does both and starts a rebuild.
TEST (MainComponentTracks, TheHostingSwitchWritesAndFansOutOnlyWhenItChanges)
{
    // Built without settings of its own: the key is absent and hosting is on by default, which
    // makes the first call below a call without change.
    HeadlessMain hub;
    auto song = twoTabSong();
    openSong (hub.main(), song);
    auto& project = hub->getProject();

    project.tempoBpm = 77.0f;   // changed without a fan-out: only a fan-out hands it to the transport
    hub->setPluginHostingEnabled (true);
    // Asks for the key itself, since reading the value could not tell a stored "on" from the
    // default.
    EXPECT_FALSE (SettingsFile (0).containsKey ("plugins.hostingEnabled"));
    EXPECT_NE (hub->getTransport().getTempoBpm(), 77.0f);
    EXPECT_FALSE (hub->isRebuildInProgress());

    hub->setPluginHostingEnabled (false);
    EXPECT_FALSE (hub->isPluginHostingEnabled());
    ASSERT_TRUE (SettingsFile (0).containsKey ("plugins.hostingEnabled"));
    // The fallback is true, the opposite of what is expected, so only a stored false passes.
    EXPECT_FALSE (SettingsFile (0).getBoolValue ("plugins.hostingEnabled", true));
    EXPECT_FLOAT_EQ (hub->getTransport().getTempoBpm(), 77.0f);
    EXPECT_TRUE (hub->isRebuildInProgress());
    settle (hub.main());

    hub->setPluginHostingEnabled (true);
    // Going back to the default value is written out as well; the key is not merely dropped.
    EXPECT_TRUE (SettingsFile (0).getBoolValue ("plugins.hostingEnabled", false));
}

// Only tracks whose ids are handed in may be changed, and only while hosting is on. The return
// value counts the tracks that were given a plug-in, not those looked at.
TEST (MainComponentTracks, TheAssistantsTracksGetPluginsByNameRoleAndPresetWordsOnlyWithHostingOn)
{
    HeadlessMain hub (withHosting (false));
    settle (hub.main());
    const auto synth = PluginTestSupport::describe (hub->getPluginHost(), PluginTestSupport::synthBundle());
    const auto identifier = synth.createIdentifierString();

    auto song = SongBuilders::emptySong();
    const auto addTrack = [&song] (const char* name, const char* role, const char* kind, const char* pluginId, const char* preset)
    {
        MusicTrack track;
        track.id = juce::String ("id-") + name;
        track.name = name;
        track.role = role;
        track.instrument.kind = kind;
        track.instrument.pluginId = pluginId;
        track.instrument.preset = preset;
        // A mark to see whether the program index is reset. It becomes -1 where a built-in track
        // turns into a plug-in track and stays 4 where the track named a plug-in already or
        // nothing was assigned.
        track.instrument.pluginProgramIndex = 4;
        song.tracks.push_back (track);
    };
    addTrack ("Lead", "melody", "vst3", "Sine Synth", "");              // a name where an identifier belongs
    addTrack ("Ghost", "melody", "vst3", "Nonexistent Horn", "Horn");   // nothing of that name: stays referenced
    addTrack ("Keys", "melody", "builtin_synth", "", "Built-in Synth"); // by role and preset words
    addTrack ("Beat", "drums", "builtin_synth", "", "GM Drums");        // nothing matches
    addTrack ("Air", "pad", "builtin_synth", "", "Si");                 // too short for words, found by name
    addTrack ("Known", "melody", "vst3", identifier.toRawUTF8(), "Mine");
    // Tracks the result neither added nor gave an instrument keep theirs, whatever would fit.
    addTrack ("Users", "melody", "builtin_synth", "", "Built-in Synth");
    addTrack ("Away", "melody", "vst3", "Sine Synth", "");
    addTrack ("Gone", "bass", "vst3", "Fixture Sine Synth 9", "Mine");

    juce::StringArray named;
    // The first six tracks, "Lead" to "Known", are named. "Users", "Away" and "Gone" are left out
    // although their contents resemble tracks that do get a plug-in.
    for (size_t i = 0; i < 6; ++i)
        named.add (song.tracks[i].id);

    // Done before the copy is taken, so both songs start with the same tabs and can be compared
    // whole.
    song.ensureTabsExist();
    auto untouched = song;
    // With hosting off even "Lead" keeps the plain name where an identifier belongs.
    EXPECT_EQ (hub->autoAssignVstInstrumentsForAiTracks (untouched, named), 0);
    EXPECT_EQ (untouched.toJson(), song.toJson());

    hub->setPluginHostingEnabled (true);
    // Taken before the call, to compare all that the last track saves, beyond the four fields in
    // the table.
    const auto unnamed = song.tracks.back().toVar();
    TestSupport::ScopedLogCapture log;
    // The three are "Lead", "Keys" and "Air". "Ghost" and "Beat" find no match, and "Known"
    // already has its identifier and so is not counted.
    EXPECT_EQ (hub->autoAssignVstInstrumentsForAiTracks (song, named), 3);
    EXPECT_TRUE (log.contains ("AI compose: assigned 3 VST instrument(s) by track role."));

    struct Expected { const char* kind; juce::String pluginId; const char* preset; int programIndex; };
    // In the order the tracks were added. A blank preset, as on "Lead", takes the name that was
    // asked for; "Built-in Synth" on "Keys" gives way to the plug-in's own name; "Si" and "Mine"
    // stay.
    const Expected expected[] = {
        { "vst3", identifier, "Sine Synth", 4 },
        { "vst3", "Nonexistent Horn", "Horn", 4 },
        { "vst3", identifier, "Fixture Sine Synth", -1 },
        { "builtin_synth", {}, "GM Drums", 4 },
        { "vst3", identifier, "Si", -1 },
        { "vst3", identifier, "Mine", 4 },
        { "builtin_synth", {}, "Built-in Synth", 4 },
        { "vst3", "Sine Synth", "", 4 },
        { "vst3", "Fixture Sine Synth 9", "Mine", 4 },
    };
    ASSERT_EQ (song.tracks.size(), std::size (expected));
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        SCOPED_TRACE (song.tracks[i].name);
        const auto& instrument = song.tracks[i].instrument;
        EXPECT_EQ (instrument.kind, expected[i].kind);
        EXPECT_EQ (instrument.pluginId, expected[i].pluginId);
        EXPECT_EQ (instrument.preset, expected[i].preset);
        EXPECT_EQ (instrument.pluginProgramIndex, expected[i].programIndex);
    }
    EXPECT_EQ (juce::JSON::toString (song.tracks.back().toVar()), juce::JSON::toString (unnamed));
}

// The entry is made from a copy of the instrument taken when the menu opens. Its label is the
// preset, or without one "Built-in Synth" for a built-in instrument and the track's name for a
// plug-in.
TEST (MainComponentTracks, AnInstrumentIsFiledInTheCollectionChosenAsItWasWhenTheMenuOpened)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    // Alert titles and messages are compared word for word below, so the language has to be fixed.
    const ScopedLanguage english (false);
    HeadlessMain hub (withHosting (false, true));
    auto song = twoTabSong();
    song.tracks[0].instrument.preset = "";                        // built-in without a preset
    song.tracks[1] = SongBuilders::pluginTrack (song.tracks[1]);  // a plug-in without a preset
    song.tracks[1].name = "Lead Line";
    song.tracks[1].instrument.pluginId = "Some Plugin";
    song.tracks[1].instrument.preset = "";
    song.tracks[2].instrument.preset = "Violin";
    openSong (hub.main(), song);

    auto& collections = hub->getVstCollections();
    // Starting from nothing fixes the menu's order: item 1 is "Favourites" and item 2 is
    // "Strings".
    collections.collections.clear();
    collections.collections.push_back ({ "c1", "Favourites", {} });
    collections.collections.push_back ({ "c2", "Strings", {} });
    const auto file = AppBrand::appDataRoot().getChildFile ("vst-collections.json");

    // Opens the menu for a track, lets `meanwhile` run while it is open, then picks item `choice`
    // with the keys (0: Escape).
    const auto fileFromMenu = [&] (int track, int choice, const std::function<void()>& meanwhile)
    {
        // Deleted before each use, so that a file found afterwards was written by this very
        // choice.
        file.deleteFile();
        hub->addTrackInstrumentToCollection (track, {});
        auto* menu = UiInput::findMenu (hub.main());
        // A failed ASSERT leaves only this lambda, not the test that called it.
        ASSERT_NE (menu, nullptr);
        EXPECT_EQ (menu->getParentComponent(), &hub.main());
        if (meanwhile)
            meanwhile();
        // The first press of the down key lands on the first item, so `choice` presses reach item
        // `choice`; 2 reaches "Strings".
        for (int i = 0; i < choice; ++i)
            UiInput::pressKey (hub.main(), juce::KeyPress (juce::KeyPress::downKey));
        UiInput::pressKey (hub.main(), juce::KeyPress (choice > 0 ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
        // The menu closes through the message loop, so messages are pumped until it is gone, for
        // at most ten seconds.
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return UiInput::findMenu (hub.main()) == nullptr; }, 10000));
        ASSERT_TRUE (TestSupport::deliverPostedCalls());   // the menu's choice arrived
    };

    fileFromMenu (0, 1, {});
    fileFromMenu (1, 2, {});
    // The track changes to "Cello" while the menu is open, yet "Violin" must be filed.
    fileFromMenu (2, 1, [&] { hub->getProject().tracks[2].instrument.preset = "Cello"; });
    // Tracks 0 and 2 went to the first collection and track 1 to the second. The sizes are
    // asserted because the entries are indexed right after.
    ASSERT_EQ (collections.collections[0].entries.size(), 2u);
    ASSERT_EQ (collections.collections[1].entries.size(), 1u);
    EXPECT_EQ (collections.collections[0].entries[0].label, "Built-in Synth");
    EXPECT_EQ (collections.collections[1].entries[0].label, "Lead Line");
    EXPECT_EQ (collections.collections[1].entries[0].instrument.pluginId, "Some Plugin");
    EXPECT_EQ (collections.collections[0].entries[1].label, "Violin") << "the instrument as it was when the menu opened";
    EXPECT_EQ (collections.collections[0].entries[1].instrument.preset, "Violin");
    EXPECT_EQ (collections.collections[0].entries[1].id.length(), 32);
    EXPECT_TRUE (file.existsAsFile());

    // Undoes the change to "Cello", so the track again holds the instrument already filed; a
    // different one would count as a new entry.
    hub->getProject().tracks[2].instrument.preset = "Violin";
    fileFromMenu (2, 1, {});
    EXPECT_EQ (collections.collections[0].entries.size(), 2u) << "the same instrument is not filed twice";
    EXPECT_TRUE (file.existsAsFile()) << "the file is written all the same";

    fileFromMenu (1, 0, {});
    EXPECT_EQ (collections.collections[1].entries.size(), 1u);
    EXPECT_FALSE (file.existsAsFile()) << "a dismissed menu changes nothing";

    // Without collections there is nothing to choose from: the user is told where to make one.
    collections.collections.clear();
    hub->addTrackInstrumentToCollection (0, {});
    EXPECT_EQ (UiInput::findMenu (hub.main()), nullptr);
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return UiInput::findAlert ("No Collections") != nullptr; }, 10000));
    EXPECT_EQ (UiInput::messageOf (*UiInput::findAlert ("No Collections")), "No collections found. Create one in the Inspector panel first.");
    // Closed here so that the search for the same alert at the end can only find a new one.
    UiInput::closeAlerts();

    // The collections are still empty, so an existing track would bring the alert up. Its absence
    // shows that the track index is checked first.
    hub->addTrackInstrumentToCollection (7, {});   // no such track: nothing at all
    EXPECT_EQ (UiInput::findMenu (hub.main()), nullptr);
    EXPECT_EQ (UiInput::findAlert ("No Collections"), nullptr);
}

// Both ways of adding a track must refuse at the limit, before an undo step is pushed, and tell
// the user why.
TEST (MainComponentTracks, ASongHoldingAsManyTracksAsItMayTakesNoMore)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const ScopedLanguage english (false);
    HeadlessMain hub (withHosting (false));
    settle (hub.main());   // the start's rebuild, before the song grows
    auto song = SongBuilders::emptySong();
    song.tracks.resize ((size_t) MusicProject::kMaxTracks, SongBuilders::trackWithClip ("Many", "melody", 0, 480, 1));
    // Assigned straight into the live project instead of being opened, so the engine is not told
    // to build strips for ten thousand tracks.
    hub->getProject() = std::move (song);
    const auto before = hub->getProject().tracks.size();

    hub->addTrack ("One more", "melody", "");
    hub->addTrackWithInstrument (InstrumentSelection::makeBuiltInDrumChoice());
    EXPECT_EQ (hub->getProject().tracks.size(), before);
    EXPECT_FALSE (hub->getProject().canUndo());
    // The alert appears through the message loop, not during the call, so it has to be waited for.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return UiInput::findAlert ("Too Many Tracks") != nullptr; }, 10000));
    EXPECT_EQ (UiInput::messageOf (*UiInput::findAlert ("Too Many Tracks")), "A song holds at most 10000 tracks, so nothing was added.");
    UiInput::closeAlerts();
}
