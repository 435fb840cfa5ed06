/*
 * Opens the instrument window on a real main component, makes choices in it as a user would, and
 * checks what reaches the song, its undo history and the track selection. The fixture's helpers
 * carry the usual path: `open` shows the window, `visibleRow` finds a row, `chooseAndWait` picks
 * it with Return and waits for the window to go. The window's content holds one list of all rows
 * and a second list of indices into it for the rows on show, and the helpers translate between the
 * two. Choices, searches and scans finish later on the message loop, so a test has to pump
 * messages before it checks their result.
 */
#include "audio/AudioEngine.h"
#include "audio/TrackProcessor.h"
#include "audio/PluginTestSupport.h"
#include "main/ChangeInstrContent.h"
#include "main/DialogTestSupport.h"
#include "main/InstrumentSelection.h"
#include "model/InstrumentAssignment.h"
#include "model/ProjectUndoManager.h"
#include "support/ScopedLanguage.h"

using namespace DialogTestSupport;

namespace
{
    // Upper limit for what follows a choice: the window closing, the box about a plug-in that did
    // not load, and a rebuild of the processors.
    constexpr int kAssignTimeoutMs = 20000;
    // Each file is scanned by a child run of the test program: sanitized and on a busy machine,
    // every child takes seconds to start.
    constexpr int kScanTimeoutMs = 120000;

    // Compared word for word with the status label by two tests, so a change to the window's
    // English wording has to be made here too.
    constexpr const char* kNoInstrumentsForANewTrack =
        "No instrument plug-ins were found (effects are not listed here). For the built-in sounds, cancel and choose \"Built-in Synth\".";

    /** A known instrument whose file is not there: it can be chosen, and never loads (so no live
        instance replaces the state the song holds). */
    juce::PluginDescription ghostSynth()
    {
        juce::PluginDescription description;
        description.name = "Ghost Synth";
        description.manufacturerName = "Nobody";
        description.pluginFormatName = "VST3";
        description.fileOrIdentifier = "/nowhere/Ghost Synth.vst3";
        // JUCE's known plug-in list takes two descriptions with the same file and the same ID for
        // one plug-in, and the later replaces the earlier. A test that wants two ghosts side by
        // side must therefore give one of them another ID.
        description.uniqueId = 1234;
        // A new description counts as an effect until this is set, and the window lists no
        // effects.
        description.isInstrument = true;
        return description;
    }

    class ChangeInstrumentDialog : public DialogTest
    {
    protected:
        // Looks the track up by its present position on each call, so the same index can mean
        // another track after an edit: once track 0 is removed, the former track 2 is `track (1)`.
        // The index must name an existing track.
        MusicTrack& track (int index) { return main().getProject().tracks[(size_t) index]; }

        // For a new track the index is one past the last, so 3 in a song of three tracks. The
        // result is null when no window opened, and it must not be used after the window has
        // closed.
        ChangeInstrContent* open (int trackIndex, bool newTrack)
        {
            main().showChangeInstrumentDialog (trackIndex, newTrack);
            return findContent<ChangeInstrContent>();
        }

        /** The visible row whose description satisfies `test`, or -1. */
        static int visibleRow (ChangeInstrContent& content, const std::function<bool (const juce::PluginDescription&)>& test)
        {
            // The visible rows are indices into all rows. The result is the position `i` among the
            // visible ones, which is what the list box selects by, and not the index stored there.
            const auto& visible = content.getVisibleRows();
            for (int i = 0; i < (int) visible.size(); ++i)
                if (test (content.getAllRows()[(size_t) visible[(size_t) i]]))
                    return i;
            return -1;
        }

        static const juce::PluginDescription& selectedRow (ChangeInstrContent& content)
        {
            auto& list = child<juce::ListBox> (content, "list");
            // With nothing selected the list box reports -1, which is raised to 0, so the caller
            // gets the first visible row. At least one row must be visible.
            const auto row = juce::jmax (0, list.getSelectedRow());
            return content.getAllRows()[(size_t) content.getVisibleRows()[(size_t) row]];
        }

        /** Chooses visible row `row` with Return in the list and waits until the window closed. */
        static bool chooseAndWait (ChangeInstrContent& content, int row)
        {
            // Callers check first that the row was found, since `visibleRow` gives -1 for no
            // match.
            auto& list = child<juce::ListBox> (content, "list");
            list.selectRow (row);
            UiInput::pressKey (list, juce::KeyPress (juce::KeyPress::returnKey));
            // Searches for the window anew instead of asking `content`, which may be destroyed by
            // the time the condition is tested.
            return TestSupport::pumpMessagesUntil ([] { return findContent<ChangeInstrContent>() == nullptr; }, kAssignTimeoutMs);
        }

        /** Waits for the box that says a chosen plug-in did not load (it comes once the editor
            the choice opens found no plug-in) and answers it, so that the next step meets no box. */
        static bool answerPluginNotLoaded()
        {
            if (UiInput::waitForAlert ("Plugin Not Loaded", kAssignTimeoutMs) == nullptr)
                return false;
            UiInput::closeAlerts();
            return true;
        }

        /** The two fixture plug-ins in the user's VST3 folder, known to the host. */
        void installFixturePlugins()
        {
            auto& host = main().getPluginHost();
            const auto folder = hub->root.getChildFile ("home/.vst3");
            // The description is kept so that tests can find the synth's row by its file and
            // compare the stored name with it. The gain effect's description is not needed later.
            synth = PluginTestSupport::describe (host, PluginTestSupport::linkBundleAs (PluginTestSupport::synthBundle(), folder, "Fixture Sine Synth"));
            PluginTestSupport::describe (host, PluginTestSupport::linkBundleAs (PluginTestSupport::gainBundle(), folder, "Fixture Gain"));
        }

        // Stays empty until `installFixturePlugins` has run, so a test that compares with it must
        // call that first.
        juce::PluginDescription synth;
    };
}

TEST_F (ChangeInstrumentDialog, AnIndexOutOfRangeOpensNothing)
{
    // The two nearest indices outside the song: one below the first track and one past the last.
    // The latter is accepted when the window is opened for a new track, so the `false` below
    // matters.
    for (const auto index : { -1, (int) main().getProject().tracks.size() })
    {
        main().showChangeInstrumentDialog (index, false);
        EXPECT_EQ (findContent<ChangeInstrContent>(), nullptr) << index;
    }
}

TEST_F (ChangeInstrumentDialog, ItOpensOnTheTracksCurrentInstrument)
{
    struct Case
    {
        const char* name;
        MusicInstrument instrument;
        bool builtInMode;
        juce::String selectedId;
    };
    auto drumsOnChannel10 = InstrumentSelection::makeBuiltInInstrumentChoice (5);
    // The channel outweighs the program: the sound is made as program 5, yet the row expected is
    // "builtin:drums" and not "builtin:gm:5".
    drumsOnChannel10.midiChannel = 10;
    const Case cases[] = {
        { "program 33", InstrumentSelection::makeBuiltInInstrumentChoice (33), true, "builtin:gm:33" },
        { "channel 10", drumsOnChannel10, true, "builtin:drums" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        track (0).instrument = c.instrument;
        auto* content = open (0, false);
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content->isBuiltInMode(), c.builtInMode);
        // 128 General MIDI programs, numbered 0 to 127, and the drums row make 129.
        EXPECT_EQ (content->getVisibleRows().size(), 129u);
        EXPECT_EQ (selectedRow (*content).fileOrIdentifier, c.selectedId);

        auto& list = child<juce::ListBox> (*content, "list");
        // The row's position is taken relative to the list box, so a row scrolled out of view
        // would lie outside its bounds. A row partly in view passes.
        EXPECT_TRUE (list.getLocalBounds().intersects (list.getRowPosition (list.getSelectedRow(), true)))
            << "the selected row is scrolled into view";
        EXPECT_TRUE (child<juce::TextButton> (*content, "select").isEnabled());
        // The next round opens its own window, and `findContent` must not come upon this one.
        closeAll();
    }
}

TEST_F (ChangeInstrumentDialog, ASearchSelectsItsFirstMatchAndClearingItTheCurrentInstrument)
{
    track (0).instrument = InstrumentSelection::makeBuiltInInstrumentChoice (33);
    auto* content = open (0, false);
    ASSERT_NE (content, nullptr);
    auto& search = child<juce::TextEditor> (*content, "search");

    // Types one key at a time, as a user does, so the filter also runs on the unfinished words
    // "v", "vi" and so on.
    for (const auto character : juce::String ("violin"))
        UiInput::pressKey (search, juce::KeyPress (character, {}, character));
    // The list is filtered some time after the last key, so the count label serves as the sign
    // that the whole word has been applied.
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([content] { return child<juce::Label> (*content, "count").getText() == "1 instrument"; }, 10000));
    EXPECT_EQ (selectedRow (*content).name, "Violin");

    // One backspace for each of the six letters of "violin".
    for (int i = 0; i < 6; ++i)
        UiInput::pressKey (search, juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([content] { return content->getVisibleRows().size() == 129u; }, 10000));
    // Clearing the search goes back to the track's own program 33. Staying on Violin would let a
    // Return change the sound by accident.
    EXPECT_EQ (selectedRow (*content).fileOrIdentifier, "builtin:gm:33");
    EXPECT_EQ (content->getVisibleRows().size(), 129u);
}

TEST_F (ChangeInstrumentDialog, AKnownPluginIsListedOnceAndAnEffectNeverEvenUnscanned)
{
    installFixturePlugins();
    // Linked but not described to the host, unlike the two fixture plug-ins, so this file is still
    // unscanned when the window opens.
    PluginTestSupport::linkBundleAs (PluginTestSupport::gainBundle(), hub->root.getChildFile ("home/.vst3"), "Quick Gain");
    // One bundle that holds two instruments: each is a row.
    auto strings = ghostSynth(), brass = ghostSynth();
    strings.name = "Ghost Strings";
    brass.name = "Ghost Brass";
    // Strings keeps the ID 1234 and Brass gets 5678. With the same file and the same ID the second
    // `addType` would overwrite the first, and one row would be missing.
    brass.uniqueId = 5678;
    main().getPluginHost().knownPluginList.addType (strings);
    main().getPluginHost().knownPluginList.addType (brass);

    auto* content = open (0, false);
    ASSERT_NE (content, nullptr);
    // Returns copies, so a result stays valid if the window rebuilds its rows when the scan ends.
    const auto rowsNamed = [content] (const juce::String& name)
    {
        std::vector<juce::PluginDescription> found;
        for (const auto& row : content->getAllRows())
            if (row.name == name)
                found.push_back (row);
        return found;
    };
    // Before and after the file never scanned was looked into: it is an effect, so never a row.
    for (const auto* when : { "while the file is scanned", "once it was scanned" })
    {
        SCOPED_TRACE (when);
        EXPECT_EQ (rowsNamed ("Ghost Strings").size(), 1u);
        EXPECT_EQ (rowsNamed ("Ghost Brass").size(), 1u);
        ASSERT_EQ (rowsNamed ("Fixture Sine Synth").size(), 1u);
        // The name alone could also come from a row made up from the file name. The manufacturer
        // shows that the row carries what the host learned from the plug-in.
        EXPECT_EQ (rowsNamed ("Fixture Sine Synth")[0].manufacturerName, synth.manufacturerName) << "the known description";
        EXPECT_TRUE (rowsNamed ("Fixture Gain").empty());
        EXPECT_TRUE (rowsNamed ("Quick Gain").empty());
        EXPECT_EQ (content->getAllRows().back().fileOrIdentifier, "builtin:gm:127") << "the built-in choices come last";
        auto& status = child<juce::Label> (*content, "status");
        // Ends the first round by waiting for the scan, so the same checks in the second round see
        // the list as the scan left it.
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&status] { return ! status.isVisible(); }, kScanTimeoutMs));
    }
    juce::PluginDescription known;
    // Without this lookup, a scan that failed would pass as well: the effect would be missing from
    // the rows for the wrong reason.
    ASSERT_TRUE (main().getPluginHost().findKnownPluginDescription (hub->root.getChildFile ("home/.vst3/Quick Gain.vst3").getFullPathName(), known));
    EXPECT_FALSE (known.isInstrument) << "the scan told what the file holds";
}

TEST_F (ChangeInstrumentDialog, ForANewTrackItListsPluginsOnlyAndACancelLeavesTheSongAndItsHistory)
{
    ASSERT_EQ (main().getProject().tracks.size(), 3u);
    // Selects the last track, so that a selection moved by opening or cancelling the window shows
    // up below.
    main().setSelectedTrackIndex (2);
    const auto song = main().getProject().toJson();
    const auto steps = main().getProject().getUndoManager()->getHistory().getUndoDescriptions().size();

    auto* content = open (3, true);
    ASSERT_NE (content, nullptr);
    EXPECT_FALSE (child<juce::TextButton> (*content, "builtInTab").isVisible());
    for (const auto& row : content->getAllRows())
        EXPECT_NE (row.pluginFormatName, ChangeInstrContent::kBuiltInFormat) << row.name;

    auto& cancel = child<juce::TextButton> (*content, "cancel");
    UiInput::click (cancel, cancel.getLocalBounds().getCentre());
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return findContent<ChangeInstrContent>() == nullptr; }, 10000));
    // Work posted while the window closed may still be waiting. It has to run before the song is
    // compared, or a late change would go unnoticed.
    ASSERT_TRUE (TestSupport::deliverPostedCalls());

    EXPECT_EQ (main().getProject().toJson(), song);
    EXPECT_EQ (main().getSelectedTrackIndex(), 2);
    EXPECT_EQ (main().getProject().getUndoManager()->getHistory().getUndoDescriptions().size(), steps)
        << "no step: an Undo never brings the cancelled track back";
}

TEST_F (ChangeInstrumentDialog, ForANewTrackAChoiceAddsTheTrackWithItsPluginAsOneStep)
{
    installFixturePlugins();
    const auto song = main().getProject().toJson();
    auto* content = open (3, true);
    ASSERT_NE (content, nullptr);
    // Matches by file, which tells the synth apart from any other plug-in that shares its name.
    const auto row = visibleRow (*content, [this] (const auto& d) { return d.fileOrIdentifier == synth.fileOrIdentifier; });
    ASSERT_GE (row, 0);
    ASSERT_TRUE (chooseAndWait (*content, row));

    ASSERT_EQ (main().getProject().tracks.size(), 4u);
    EXPECT_EQ (track (3).name, "Instrument 4");
    EXPECT_EQ (track (3).instrument.kind, "vst3");
    EXPECT_EQ (track (3).instrument.preset, synth.name);
    EXPECT_EQ (main().getSelectedTrackIndex(), 3);
    // A track added in one step and given its plug-in in another would need two undos, and the
    // comparison below would then find a fourth track.
    ASSERT_TRUE (main().getProject().undo());
    EXPECT_EQ (main().getProject().toJson(), song) << "one Undo takes back the track and its plug-in";
}

TEST_F (ChangeInstrumentDialog, ANewTracksWindowClosedAfterTheMainComponentWentTouchesNothing)
{
    ASSERT_NE (open (3, true), nullptr);
    // Destroys the main component while the window is still open. Nothing after this line may use
    // `main()`.
    hub.reset();
    closeAll();   // would remove the track through a destroyed main component
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([] { return findContent<ChangeInstrContent>() == nullptr; }, 10000))
        << "the window goes with its answer";
}

TEST_F (ChangeInstrumentDialog, ABuiltInChoiceSetsTheRoleAndRenamesAnAutomaticName)
{
    struct Case
    {
        const char* choiceId;
        const char* role;
    };
    // The role follows from the program number, counted from 0: 36 is a bass, 90 a pad, 0 a melody
    // instrument. The drums have a choice ID without a number.
    const Case cases[] = {
        { "builtin:gm:36", "bass" },
        { "builtin:gm:90", "pad" },
        { "builtin:gm:0", "melody" },
        { "builtin:drums", "drums" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.choiceId);
        // Set again in each round, because the round before gave the track the name of its sound,
        // which is no longer an automatic name.
        track (0).name = "Track 1";
        track (0).role = "melody";
        // Program 20 is in none of the cases, so each choice is a real change of sound.
        track (0).instrument = InstrumentSelection::makeBuiltInInstrumentChoice (20);
        // Another track is selected beforehand, so the last check of the round proves that the
        // choice itself selects track 0.
        main().setSelectedTrackIndex (1);

        auto* content = open (0, false);
        ASSERT_NE (content, nullptr);
        const auto row = visibleRow (*content, [&c] (const auto& d) { return d.fileOrIdentifier == c.choiceId; });
        ASSERT_GE (row, 0);
        ASSERT_TRUE (chooseAndWait (*content, row));

        EXPECT_EQ (track (0).role, c.role);
        EXPECT_EQ (track (0).name, InstrumentSelection::decodeBuiltInChoiceId (c.choiceId).preset);
        EXPECT_EQ (track (0).instrument.preset, InstrumentSelection::decodeBuiltInChoiceId (c.choiceId).preset);
        EXPECT_EQ (main().getSelectedTrackIndex(), 0);
    }
}

TEST_F (ChangeInstrumentDialog, ChoosingTheSoundTheTrackHasAlreadyTakesNoStep)
{
    track (0).instrument = InstrumentSelection::makeBuiltInInstrumentChoice (33);
    // The sound was written straight into the song. The change is announced and left to settle
    // before the baseline is taken, so that its after-effects are not mistaken for those of the
    // choice.
    main().projectChanged();
    UiTestSupport::settle (main());
    const auto song = main().getProject().toJson();
    const auto steps = main().getProject().getUndoManager()->getHistory().getUndoDescriptions().size();

    // The window opens on the current sound; Return chooses it.
    auto* content = open (0, false);
    ASSERT_NE (content, nullptr);
    ASSERT_TRUE (chooseAndWait (*content, child<juce::ListBox> (*content, "list").getSelectedRow()));
    UiTestSupport::settle (main());

    EXPECT_TRUE (main().getProject().toJson() == song) << "the song is as it was";
    EXPECT_EQ (main().getProject().getUndoManager()->getHistory().getUndoDescriptions().size(), steps)
        << "no step: an Undo would take back nothing the user can hear";
}

TEST_F (ChangeInstrumentDialog, TheChoiceReachesItsTrackAfterAnEditMovedItOrNothingWhenItIsGone)
{
    ASSERT_EQ (main().getProject().tracks.size(), 3u);
    // Positions shift when a track is deleted, so the tracks are recognised by their IDs
    // afterwards.
    const auto chosenId = track (2).id, neighbourId = track (1).id;
    const auto neighbourSound = track (1).instrument;

    // The window stays open while the song changes under it (the assistant deletes a track in front).
    auto* content = open (2, false);
    ASSERT_NE (content, nullptr);
    // The chosen track moves from 2 to 1 and its neighbour from 1 to 0. The window was opened with
    // index 2, which now lies past the end, so a choice applied by position would miss its track.
    main().edit ("chat-delete-track", [] (MusicProject& song) { song.removeTrackAt (0); });
    const auto row = visibleRow (*content, [] (const auto& d) { return d.fileOrIdentifier == "builtin:gm:40"; });
    ASSERT_GE (row, 0);
    ASSERT_TRUE (chooseAndWait (*content, row));
    UiTestSupport::settle (main());

    ASSERT_EQ (track (1).id, chosenId);
    EXPECT_EQ (track (1).instrument.gmProgram, 40);
    EXPECT_EQ (track (0).id, neighbourId);
    EXPECT_TRUE (InstrumentAssignment::sameSound (track (0).instrument, neighbourSound)) << "the neighbour keeps its sound";

    // A window whose track went away changes nothing.
    content = open (1, false);
    ASSERT_NE (content, nullptr);
    main().edit ("delete track", [] (MusicProject& song) { song.removeTrackAt (1); });
    // Taken after the deletion, so any difference found below comes from the choice.
    const auto song = main().getProject().toJson();
    ASSERT_TRUE (chooseAndWait (*content, row));
    EXPECT_TRUE (main().getProject().toJson() == song);
}

// Files never scanned are scanned on a worker when the window opens, while the window says so:
// the window stays usable, counts no effect as an instrument, and lists what the scan found.
TEST_F (ChangeInstrumentDialog, FilesNeverScannedAreScannedOnAWorkerAndOnlyTheirInstrumentsAreListed)
{
    // On a machine whose plug-in folder holds only effects, and then one with an instrument too.
    const auto folder = hub->root.getChildFile ("home/.vst3");
    PluginTestSupport::linkBundleAs (PluginTestSupport::gainBundle(), folder, "Quick Gain");
    PluginTestSupport::linkBundleAs (PluginTestSupport::gainBundle(), folder, "Quick Gain Two");

    // The cases build on each other and must keep their order: the effects scanned in the first
    // are known in the second, which leaves one file unscanned, the synth that its `stage` adds.
    struct Case
    {
        const char* name;
        std::function<void()> stage;
        int unscanned;   // -1: the two effects and whatever the system's folders hold
        const char* counted;
        // Names as the plug-ins give them, not as the files are called: "Quick Synth.vst3" appears
        // as "Fixture Sine Synth".
        std::vector<juce::String> listed;
        const char* note;   // the status once the scan is done; empty: hidden
    };
    const Case cases[] = {
        { "effects only", [] {}, -1, "0 instruments", {}, kNoInstrumentsForANewTrack },
        { "and an instrument", [&folder] { PluginTestSupport::linkBundleAs (PluginTestSupport::synthBundle(), folder, "Quick Synth"); },
          1, "1 instrument", { "Fixture Sine Synth" }, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.stage();
        // Counted before the window opens, because opening it starts the scan that makes these
        // files known.
        const auto unscanned = ChangeInstrContent::filesNeverScanned (main().getPluginHost()).size();
        if (c.unscanned >= 0)
        {
            EXPECT_EQ (unscanned, c.unscanned);
        }
        else
        {
            EXPECT_GE (unscanned, 2);
        }
        auto* content = open (3, true);
        ASSERT_NE (content, nullptr);
        auto& status = child<juce::Label> (*content, "status");
        EXPECT_TRUE (status.isVisible()) << "the window says it is looking";
        EXPECT_EQ (status.getText(), "Looking for instruments in " + juce::String (unscanned)
                                         + (unscanned == 1 ? " plug-in file never scanned..." : " plug-in files never scanned..."));
        EXPECT_TRUE (child<juce::ListBox> (*content, "list").isEnabled()) << "and stays usable meanwhile";

        // The scan can end in two ways: the label disappears when there are instruments to list,
        // or its text turns into the note when there are none.
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&status]
        {
            return ! status.isVisible() || ! status.getText().startsWith ("Looking");
        }, kScanTimeoutMs));
        // A hidden label may still hold its old text, so it is read as empty, which matches the
        // empty note of a case that expects no label.
        EXPECT_EQ (status.isVisible() ? status.getText() : juce::String(), c.note);
        EXPECT_EQ (child<juce::Label> (*content, "count").getText(), c.counted);
        std::vector<juce::String> listed;
        for (const auto index : content->getVisibleRows())
            listed.push_back (content->getAllRows()[(size_t) index].name);
        EXPECT_EQ (listed, c.listed);

        auto& cancel = child<juce::TextButton> (*content, "cancel");
        UiInput::click (cancel, cancel.getLocalBounds().getCentre());
        // Cancelling leaves the song at three tracks, so index 3 is still the place for a new
        // track in the next round.
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return findContent<ChangeInstrContent>() == nullptr; }, 10000));
    }

    // The instrument found is chosen as any known one; nothing scans when it is chosen.
    auto* content = open (3, true);
    ASSERT_NE (content, nullptr);
    EXPECT_FALSE (child<juce::Label> (*content, "status").isVisible()) << "nothing left to scan";
    const auto row = visibleRow (*content, [] (const auto& d) { return d.name == "Fixture Sine Synth"; });
    ASSERT_GE (row, 0);
    ASSERT_TRUE (chooseAndWait (*content, row));
    juce::PluginDescription known;
    // The host finds the plug-in by its file, and the track must then hold the identifier made
    // from that description.
    ASSERT_TRUE (main().getPluginHost().findKnownPluginDescription (folder.getChildFile ("Quick Synth.vst3").getFullPathName(), known));
    EXPECT_EQ (track (3).instrument.pluginId, known.createIdentifierString());
    EXPECT_EQ (track (3).instrument.kind, "vst3");
}

// A file a scan skipped (it crashed or hung its scan) is on the skip list: it is not announced as
// never scanned, no scan starts for it, and a window without instruments says why its list is
// empty, where the built-in sounds are, and which file was skipped.
TEST_F (ChangeInstrumentDialog, AFileTheScanSkippedIsNotScannedAgainAndAnEmptyListSaysWhy)
{
    auto& host = main().getPluginHost();
    const auto folder = hub->root.getChildFile ("home/.vst3");
    const auto blocking = PluginTestSupport::linkBundleAs (PluginTestSupport::blockingBundle(), folder, "Blocking Plugin");
    // The skip list is a text file beside the host's plug-in list, with one full path to a line.
    ASSERT_TRUE (host.getPluginListFile().getSiblingFile ("plugin-scan-blacklist.txt").replaceWithText (blocking.getFullPathName() + "\n"));
    // Whatever else the machine's folders hold has been scanned: only the skipped file is left.
    for (const auto& path : ChangeInstrContent::filesNeverScanned (host))
        if (path != blocking.getFullPathName())
            host.knownPluginList.addToBlacklist (path);
    // The expected note names a single skipped file. The machine's other files get a description
    // each, so that they count as known and do not turn up in that note.
    for (const auto& path : host.knownPluginList.getBlacklistedFiles())
    {
        juce::PluginDescription placeholder;
        placeholder.name = juce::File (path).getFileNameWithoutExtension();
        placeholder.fileOrIdentifier = path;
        placeholder.pluginFormatName = "VST3";
        host.knownPluginList.addType (placeholder);   // an effect: known, never an instrument
    }
    EXPECT_FALSE (ChangeInstrContent::filesNeverScanned (host).contains (blocking.getFullPathName()));

    // The advice depends on the kind of window: for an existing track the built-in sounds are
    // behind a tab, while a window for a new track hides that tab and can only send the user back
    // to cancel.
    struct Case { bool japanese; bool newTrack; const char* note; };
    const Case cases[] = {
        { false, true, kNoInstrumentsForANewTrack },
        { false, false, "No instrument plug-ins were found (effects are not listed here). The built-in sounds are under \"Built-in\"." },
        { true, true, "インストゥルメントのプラグインが見つかりません（エフェクトはここに表示されません）。内蔵音源を使うには、キャンセルして「内蔵シンセ」を選んでください。" },
        { true, false, "インストゥルメントのプラグインが見つかりません（エフェクトはここに表示されません）。内蔵音源は「内蔵音源」にあります。" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.japanese ? "Japanese" : "English") + (c.newTrack ? ", new track" : ", track"));
        // Must come before the window opens, which builds its status text at that point, and lives
        // until the end of the round.
        const ScopedLanguage language (c.japanese);
        auto* content = open (c.newTrack ? 3 : 0, c.newTrack);
        ASSERT_NE (content, nullptr);
        auto& status = child<juce::Label> (*content, "status");
        EXPECT_TRUE (status.isVisible());
        // The note and the report on skipped files stand on two lines of one label. The Japanese
        // texts go through `fromUTF8` because a plain `juce::String` constructor expects ASCII.
        EXPECT_EQ (status.getText(), juce::String::fromUTF8 (c.note) + "\n"
                                         + (c.japanese ? juce::String::fromUTF8 ("スキップ1件（クラッシュまたは応答なし）: Blocking Plugin.vst3")
                                                       : juce::String ("Skipped 1 file (crashed or did not answer): Blocking Plugin.vst3")));
        EXPECT_FALSE (host.isBackgroundScanRunning()) << "no scan for a skipped file";
        // Each scan runs in a child process started with this argument, so a scan begun by any
        // other route would show here.
        EXPECT_TRUE (TestSupport::childProcessesWith ("--scan-plugin-file=").isEmpty());
        EXPECT_TRUE (child<juce::ListBox> (*content, "list").isEnabled());

        auto& cancel = child<juce::TextButton> (*content, "cancel");
        UiInput::click (cancel, cancel.getLocalBounds().getCentre());
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return findContent<ChangeInstrContent>() == nullptr; }, 10000));
    }
}

TEST_F (ChangeInstrumentDialog, APluginChoiceClearsTheStateOfAnotherPluginOnly)
{
    main().getPluginHost().knownPluginList.addType (ghostSynth());
    const auto ghostId = ghostSynth().createIdentifierString();

    struct Case
    {
        const char* name;
        juce::String previousId;
        bool stateKept;
    };
    // The first ID only has to differ from the ghost's. The second equals it, so the choice names
    // the plug-in the track already has.
    const Case cases[] = {
        { "another plug-in", "Other Synth", false },
        { "the same plug-in", ghostId, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& instrument = track (0).instrument;
        instrument.kind = "vst3";
        instrument.pluginId = c.previousId;
        // Three bytes of stand-alone data: the size alone, 3 or 0, tells afterwards whether the
        // state was kept.
        instrument.state.replaceAll ("abc", 3);
        instrument.pluginProgramName = "Warm";
        instrument.pluginProgramIndex = 3;

        auto* content = open (0, false);
        ASSERT_NE (content, nullptr);
        const auto row = visibleRow (*content, [] (const auto& d) { return d.name == "Ghost Synth"; });
        ASSERT_GE (row, 0);
        ASSERT_TRUE (chooseAndWait (*content, row));

        const auto& chosen = track (0).instrument;
        EXPECT_EQ (chosen.pluginId, ghostId);
        EXPECT_EQ (chosen.preset, "Ghost Synth");
        EXPECT_EQ (chosen.state.getSize(), c.stateKept ? 3u : 0u);
        // The program's name and index are reset in both cases, even where the state is kept:
        // "Warm" and 3 become empty and -1.
        EXPECT_TRUE (chosen.pluginProgramName.isEmpty());
        EXPECT_EQ (chosen.pluginProgramIndex, -1);
        EXPECT_TRUE (answerPluginNotLoaded());
    }
}

TEST_F (ChangeInstrumentDialog, ASecondChoiceWhileTheFirstRunsDoesNothing)
{
    auto strings = ghostSynth();
    strings.name = "Ghost Strings";
    strings.uniqueId = 4321;
    main().getPluginHost().knownPluginList.addType (ghostSynth());
    main().getPluginHost().knownPluginList.addType (strings);
    const auto song = main().getProject().toJson();
    auto* content = open (3, true);
    ASSERT_NE (content, nullptr);
    // Both rows are looked up before the first choice, while the list is still in its normal
    // state.
    const auto ghost = visibleRow (*content, [] (const auto& d) { return d.name == "Ghost Synth"; });
    const auto other = visibleRow (*content, [] (const auto& d) { return d.name == "Ghost Strings"; });
    ASSERT_GE (ghost, 0);
    ASSERT_GE (other, 0);

    // Called directly, not through the Return key: the list is disabled while a choice runs, so a
    // second key press would test the list and not this method's own guard.
    content->performAssign (ghost);
    EXPECT_TRUE (content->isBusy());
    EXPECT_FALSE (child<juce::ListBox> (*content, "list").isEnabled());
    // If this call were carried out, the song would gain a fifth track or the new track would end
    // up with Ghost Strings. Both are checked below.
    content->performAssign (other);
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return findContent<ChangeInstrContent>() == nullptr; }, kAssignTimeoutMs));

    ASSERT_EQ (main().getProject().tracks.size(), 4u) << "one track added";
    EXPECT_EQ (track (3).instrument.preset, "Ghost Synth");
    EXPECT_TRUE (answerPluginNotLoaded());
    ASSERT_TRUE (main().getProject().undo());
    EXPECT_EQ (main().getProject().toJson(), song) << "one assignment, one undo step";
}

TEST_F (ChangeInstrumentDialog, ARunningPluginNeverHandsItsStateToTheInstrumentThatReplacedIt)
{
    // The fixture synth plays on track 0; the song then names another plug-in (as an undo or the
    // assistant leaves it) before the processors are rebuilt.
    installFixturePlugins();
    track (0).instrument.kind = "vst3";
    track (0).instrument.changePlugin (synth.createIdentifierString());
    bool rebuilt = false;
    main().rebuildProcessorsAsync ([&rebuilt] { rebuilt = true; });
    // The rebuild reports back later through the callback, which writes to the local `rebuilt`.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&rebuilt] { return rebuilt; }, kAssignTimeoutMs));
    // The plug-in must really be running here. Without a live instance there would be no state to
    // hand over, and the test would prove nothing.
    ASSERT_NE (main().getAudioEngine().getTrackProcessor (0)->getInstrument().getPlugin(), nullptr);

    main().getProject().pushUndoSnapshot();
    // From here the song names the ghost while the processor of track 0 still runs the synth.
    track (0).instrument.changePlugin (ghostSynth().createIdentifierString());
    main().projectChanged();
    // Any bytes here would be the synth's state stored under the ghost's identifier.
    EXPECT_EQ (track (0).instrument.state.getSize(), 0u);
}
