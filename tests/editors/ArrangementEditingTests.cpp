/*
 * Drives the arrangement lanes with key presses and mouse gestures and checks what becomes of the
 * song, the selection, the undo history and the transport. A test builds a song with songWith,
 * puts it in a TimelineRig, acts through UiInput at places mostly computed by xOf and rowY, and
 * reads the rig's song back. Two selections are in play: the lanes' list of (track, clip) index
 * pairs, on which the keys act, and the main component's single track and clip index. A clip
 * dragged along its row changes in the song while the mouse moves, but the transport hears of it
 * when the gesture ends, and the whole gesture is one undo step.
 */
#include "editors/TimelineGeometry.h"
#include "model/ProjectUndoManager.h"
#include "model/TrackLookup.h"
#include "editors/TimelineTestRig.h"
#include "support/SongBuilders.h"
#include "support/TestSupport.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

using EditTool = MainComponent::EditTool;

// At the start zoom (0.03 pixels per tick) tick t lies at x 172 + 0.03 t; rows are 68 pixels high.
namespace
{
    constexpr int kRow = 68;
    int rowY (int row) { return row * kRow + 34; }
    // Rounding up keeps the pixel at or after the tick: tick 2880 gives 86.4, so x 259, which is
    // tick 2900 and still inside a clip starting at 2880. Rounding down would give tick 2866,
    // before that clip. The result holds for the start zoom without scrolling.
    int xOf (int tick) { return 172 + (int) std::ceil (tick * 0.03); }

    // Note starts are relative to the clip, not to the song. The fresh id keeps clips apart even
    // when their other fields match.
    MusicClip editingClipAt (int start, int length, std::vector<MusicNote> notes = {})
    {
        MusicClip clip;
        clip.id = juce::Uuid().toString();
        clip.name = "Clip";
        clip.startTick = start;
        clip.lengthTick = length;
        clip.notes = std::move (notes);
        return clip;
    }

    MusicNote note (const char* id, int start, int duration)
    {
        MusicNote n;
        n.id = id;
        n.startTick = start;
        n.durationTick = duration;
        return n;
    }

    /** `tracks` empty tracks, then the clips given as (track, clip) in that order. */
    MusicProject songWith (int tracks, std::vector<std::pair<int, MusicClip>> clips, int snap = 480)
    {
        auto song = SongBuilders::emptySong();
        for (int i = 0; i < tracks; ++i)
        {
            auto track = SongBuilders::trackWithClip ("Track " + juce::String (i + 1), "melody", 0, 1920, 0);
            track.clips.clear();
            song.tracks.push_back (track);
        }
        // Appending in list order makes a clip's index its position among the entries for its
        // track, which is what the selection pairs in the tests refer to. The track number is not
        // checked here, so it must be below `tracks`.
        for (auto& [track, clip] : clips)
            song.tracks[(size_t) track].clips.push_back (clip);
        // A positive snap is a grid in ticks, 480 being a quarter; 0 snaps to bars and -1 turns
        // snapping off.
        song.snapGridTicks = snap;
        return song;
    }

    // Counts the steps that can be undone. Tests compare it before and after an action, since a
    // refused edit must not leave an empty step behind. The undo manager is used without a null
    // check, so the song has to have one.
    int editingUndoSteps (const MusicProject& song)
    {
        return song.getUndoManager()->getHistory().getUndoDescriptions().size();
    }

    juce::String lastUndo (const MusicProject& song)
    {
        return song.getUndoManager()->getHistory().getUndoDescription();
    }

    // Keeps the stored order and does not sort, so the expected lists also pin the order in which
    // clips were inserted.
    std::vector<int> startsOf (const MusicTrack& track)
    {
        std::vector<int> starts;
        for (const auto& clip : track.clips)
            starts.push_back (clip.startTick);
        return starts;
    }

    /** A change the song holds but the transport only learns from a fan-out. */
    constexpr float kFanOutTempo = 133.0f;
    // Writes the tempo straight into the song, so the transport keeps its old one until the song
    // is passed on. In a gesture test the mark goes in after the press; a fan-out caused by the
    // press itself is then not counted.
    void markForFanOut (TimelineRig& rig) { rig.song().tempoBpm = kFanOutTempo; }
    bool fannedOut (TimelineRig& rig) { return rig.main().getTransport().getTempoBpm() == kFanOutTempo; }
}

//==============================================================================
TEST (ArrangementSelection, SnapRoundsDownToTheGridOfTheMeter)
{
    TimelineRig rig (songWith (1, {}));
    struct Case { int numerator, denominator, snap, tick, expected; };
    // Snap 0 takes a bar as the grid: 3 * 480 = 1440 for 3/4, 6 * 240 = 1440 for 6/8, 1920 for
    // 4/4. A tick below zero goes towards zero, -700 to -480 and not to -960.
    const Case cases[] = {
        { 3, 4, 0, 2000, 1440 }, { 6, 8, 0, 2000, 1440 }, { 4, 4, 0, 2000, 1920 },
        { 4, 4, -1, 2000, 2000 }, { 4, 4, 480, 1000, 960 }, { 4, 4, 480, -700, -480 },
    };
    for (const auto& c : cases)
    {
        rig.song().timeSigNumerator = c.numerator;
        rig.song().timeSigDenominator = c.denominator;
        rig.song().snapGridTicks = c.snap;
        EXPECT_EQ (rig.lanes().snapTick (c.tick), c.expected) << c.numerator << "/" << c.denominator << " snap " << c.snap;
    }
}

TEST (ArrangementSelection, DownMovesTheWholeBatchOrNothing)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> selection;
        bool blockerOnLastRow;
        std::vector<int> expectedCounts;   // clips per track after the key
    };
    // Each clip of the batch heads for a row below, and the one from index 1 lands where the one
    // from index 2 still lies, so clips that move along must not count as obstacles, whatever
    // their order in the list. The blocker at 960 to 2880 stops the clip from index 2, and the
    // other then stays as well.
    const Case cases[] = {
        { "both fit", { { 1, 0 }, { 2, 0 } }, false, { 0, 0, 1, 1 } },
        { "reverse arrival order", { { 2, 0 }, { 1, 0 } }, false, { 0, 0, 1, 1 } },
        { "one overlaps a clip outside the batch", { { 1, 0 }, { 2, 0 } }, true, { 0, 1, 1, 1 } },
    };
    for (const auto& c : cases)
    {
        std::vector<std::pair<int, MusicClip>> clips { { 1, editingClipAt (0, 1920) }, { 2, editingClipAt (0, 1920) } };
        if (c.blockerOnLastRow)
            clips.push_back ({ 3, editingClipAt (960, 1920) });
        TimelineRig rig (songWith (4, clips));
        const auto steps = editingUndoSteps (rig.song());
        rig.lanes().setSelectedClips (c.selection);

        EXPECT_TRUE (UiInput::pressKey (rig.lanes(), juce::KeyPress (juce::KeyPress::downKey))) << c.name;
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ ((int) rig.song().tracks[(size_t) t].clips.size(), c.expectedCounts[(size_t) t])
                << c.name << ", track " << t;
        // A refused move still reports the key as used, but it must not add an undo step that
        // would undo nothing.
        EXPECT_EQ (editingUndoSteps (rig.song()), steps + (c.blockerOnLastRow ? 0 : 1)) << c.name;
    }

    // Two clips of one track arrive in reverse order: the former clip 3 first.
    TimelineRig rig (songWith (2, { { 0, editingClipAt (0, 100) }, { 0, editingClipAt (200, 100) }, { 0, editingClipAt (400, 100) }, { 0, editingClipAt (600, 100) } }));
    rig.lanes().setSelectedClips ({ { 0, 1 }, { 0, 3 } });
    EXPECT_TRUE (UiInput::pressKey (rig.lanes(), juce::KeyPress (juce::KeyPress::downKey)));
    // The clip with the higher index moves first, so taking it out does not shift the index of the
    // one still to move. That is why 600 comes before 200 in the new track.
    EXPECT_EQ (startsOf (rig.song().tracks[1]), (std::vector<int> { 600, 200 }));
    EXPECT_EQ (startsOf (rig.song().tracks[0]), (std::vector<int> { 0, 400 }));
    EXPECT_EQ (lastUndo (rig.song()), "move clips to track");
    EXPECT_EQ (rig.main().getSelectedTrackIndex(), 1);
}

TEST (ArrangementSelection, NudgeMovesEveryClipOrNone)
{
    TimelineRig rig (songWith (1, { { 0, editingClipAt (100, 1820) }, { 0, editingClipAt (1920, 1920) } }));
    auto& lanes = rig.lanes();
    const auto steps = editingUndoSteps (rig.song());
    lanes.setSelectedClips ({ { 0, 0 }, { 0, 1 } });

    // One bar left would start the first clip before the song.
    EXPECT_TRUE (UiInput::pressKey (lanes, juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0)));
    // 100 - 1920 is below zero for the first clip, so the second stays too, although its own
    // target of 0 would be in range.
    EXPECT_EQ (startsOf (rig.song().tracks[0]), (std::vector<int> { 100, 1920 }));
    EXPECT_EQ (editingUndoSteps (rig.song()), steps);

    // Right by the snap: the first clip may take the second's old place since both move.
    EXPECT_TRUE (UiInput::pressKey (lanes, juce::KeyPress (juce::KeyPress::rightKey)));
    // The first clip's new span, 580 to 2400, runs into the second's old one from 1920 but just
    // touches its new start at 2400. Overlap is therefore judged against where the batch will be,
    // not where it was.
    EXPECT_EQ (startsOf (rig.song().tracks[0]), (std::vector<int> { 580, 2400 }));
    EXPECT_EQ (lastUndo (rig.song()), "nudge clips");

    // Without a selection list the arrows are not used.
    lanes.clearClipSelection();
    EXPECT_FALSE (lanes.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
}

TEST (ArrangementSelection, DeleteTakesTheClipsChosenInTheLanesOnlyAndSparesATypedName)
{
    TimelineRig rig (songWith (2, { { 0, editingClipAt (0, 1920) }, { 0, editingClipAt (1920, 1920) }, { 1, editingClipAt (0, 1920) } }));
    auto& lanes = rig.lanes();
    auto& song = rig.song();

    // A track chosen elsewhere (a mixer strip, the inspector) brings its first clip along as the
    // hub's clip: no choice of the user's in the lanes, which Delete leaves alone.
    rig.main().setSelectedTrackIndex (0);
    const auto chosenWithTheTrack = song.toJson();
    EXPECT_TRUE (UiInput::pressKey (lanes, juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (song.toJson(), chosenWithTheTrack);
    EXPECT_EQ (editingUndoSteps (song), 0);

    // Tick 2400 is inside the second clip. The click puts that clip in the lanes' list, which sets
    // this Delete apart from the one above.
    UiInput::click (lanes, { xOf (2400), rowY (0) });
    EXPECT_TRUE (UiInput::pressKey (lanes, juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (startsOf (song.tracks[0]), (std::vector<int> { 0 }));
    EXPECT_EQ (lastUndo (song), "delete clips");
    EXPECT_EQ (rig.main().getSelectedClipIndex(), -1);

    rig.main().setSelectedTrackIndex (-1);
    const auto steps = editingUndoSteps (song);
    EXPECT_TRUE (UiInput::pressKey (lanes, juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (editingUndoSteps (song), steps) << "nothing selected: no undo step";

    // Backspace in the rename field edits the name and deletes no clip.
    rig.main().setSelectedTrackIndex (1);
    rig.main().setSelectedClipIndex (0);
    lanes.renameTrackWithDialog (1);
    auto* alert = UiInput::findAlert ("Rename Track");
    ASSERT_NE (alert, nullptr);
    auto* field = alert->getTextEditor ("name");
    // The box's window takes the keys once the window manager has given them to it; a field
    // focused before that would lose them then.
    ASSERT_TRUE (UiInput::waitForKeys (*field));
    field->grabKeyboardFocus();
    field->moveCaretToEnd();   // focus may select the whole name
    // While the rename box is open the lanes refuse Backspace instead of taking it as they did
    // above, so the key is left to the text field.
    EXPECT_FALSE (lanes.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    UiInput::pressKey (*field, juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_EQ (field->getText(), "Track ");
    EXPECT_EQ (song.tracks[1].clips.size(), 1u);
    UiInput::closeAlerts();
    EXPECT_EQ (song.tracks[1].name, "Track 2") << "cancelled";
}

TEST (ArrangementSelection, DeleteAfterACutGlueUndoOrTrackDeletionTakesTheClipsTheUserChose)
{
    // Track 2 holds "Part 0" to "Part 3", a bar each, side by side; track 1 one clip of its own.
    const auto cutPartOne = [] (TimelineRig& rig)
    {
        // Tick 2880 is the middle of "Part 1", 1920 to 3840, so the cut leaves two halves of 960.
        // The Select tool is put back because the Shift-clicks that may follow have to choose
        // clips, not cut them.
        rig.main().setEditTool (EditTool::Cut);
        UiInput::click (rig.lanes(), { xOf (2880), rowY (1) });
        rig.main().setEditTool (EditTool::Select);
    };
    struct Case
    {
        const char* name;
        std::function<void (TimelineRig&)> before;   // runs before the Shift-clicks
        std::vector<int> chosenTicks;                 // Shift-clicked on track 2
        std::function<void (TimelineRig&)> edit;     // changes the clip lists before Delete
        std::vector<juce::String> left;               // track 2's clips after Delete
    };
    // The edits shift clip or track indices under a selection kept as index pairs. After the cut
    // "Part 1 (R)" sits at index 2 and "Part 2" moves from 2 to 3, so a list left as it was would
    // delete the new half. The glue and the undo move the later parts down by one, and the track
    // deletion moves the whole track from index 1 to 0.
    const Case cases[] = {
        { "cut", {}, { 960, 4800 }, cutPartOne, { "Part 1", "Part 1 (R)", "Part 3" } },
        { "glue", {}, { 4800, 6720 }, [] (TimelineRig& rig)
          {
              rig.main().setEditTool (EditTool::Glue);
              UiInput::click (rig.lanes(), { xOf (960), rowY (1) });
              rig.main().setEditTool (EditTool::Select);
          }, { "Part 0" } },
        { "undo", cutPartOne, { 960, 4800 }, [] (TimelineRig& rig)
          {
              UiInput::pressKey (rig.lanes(), juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
          }, { "Part 1", "Part 3" } },
        { "track deletion", {}, { 2880, 6720 }, [] (TimelineRig& rig)
          {
              rig.lanes().handleTrackMenuResult (ArrangementComponent::deleteTrackItem, rig.song().tracks[0].id);
          }, { "Part 0", "Part 2" } },
    };
    for (const auto& c : cases)
    {
        std::vector<std::pair<int, MusicClip>> clips { { 0, editingClipAt (0, 1920) } };
        for (int i = 0; i < 4; ++i)
        {
            auto part = editingClipAt (i * 1920, 1920);
            part.name = "Part " + juce::String (i);
            clips.push_back ({ 1, part });
        }
        TimelineRig rig (songWith (2, clips));
        // The id is kept because deleting track 0 changes this track's index; after the edit the
        // track is looked up by id.
        const auto partsId = rig.song().tracks[1].id;
        if (c.before)
            c.before (rig);
        for (const auto tick : c.chosenTicks)
            UiInput::click (rig.lanes(), { xOf (tick), rowY (1) }, juce::ModifierKeys::shiftModifier);
        ASSERT_EQ (rig.lanes().getSelectedClips().size(), 2u) << c.name;

        c.edit (rig);
        EXPECT_TRUE (UiInput::pressKey (rig.lanes(), juce::KeyPress (juce::KeyPress::deleteKey))) << c.name;
        const auto& parts = rig.song().tracks[(size_t) TrackLookup::indexOfId (rig.song(), partsId)];
        std::vector<juce::String> left;
        for (const auto& clip : parts.clips)
            left.push_back (clip.name);
        EXPECT_EQ (left, c.left) << c.name;
    }
}

TEST (ArrangementSelection, PasteLandsAtTheNextFreePlaceWithFreshIds)
{
    TimelineRig rig (songWith (1, { { 0, editingClipAt (0, 1920, { note ("n1", 0, 480) }) } }));
    auto& lanes = rig.lanes();
    UiInput::click (lanes, { xOf (960), rowY (0) });
    EXPECT_TRUE (UiInput::pressKey (lanes, juce::KeyPress ('c', juce::ModifierKeys::commandModifier, 0)));

    rig.main().getTransport().seek (1000);   // snapped to 960, where the copy would overlap
    EXPECT_TRUE (UiInput::pressKey (lanes, juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0)));
    const auto& clips = rig.song().tracks[0].clips;
    ASSERT_EQ (clips.size(), 2u);
    // A copy at 960 would overlap the original, which ends at 1920, so the paste moves on to that
    // tick. Clips that merely touch do not count as overlapping.
    EXPECT_EQ (clips[1].startTick, 1920);
    EXPECT_NE (clips[1].id, clips[0].id);
    ASSERT_EQ (clips[1].notes.size(), 1u);
    // The notes get new ids as well, so that looking up a note by its id cannot find the original
    // in place of the copy.
    EXPECT_NE (clips[1].notes[0].id, "n1");
    EXPECT_EQ (rig.main().getSelectedClipIndex(), 1);
}

TEST (ArrangementSelection, ClipsChosenInOneTabAreLetGoWhenAnotherTabIsShown)
{
    // Tab "A" shows tracks 1 and 2 (three clips), tab "B" track 3 (one clip).
    const auto build = []
    {
        auto song = songWith (3, { { 0, editingClipAt (0, 1920) }, { 0, editingClipAt (3840, 1920) }, { 1, editingClipAt (0, 1920) },
                                   { 2, editingClipAt (0, 1920) } });
        song.tabs = { { "tab-a", "A", { 0, 1 } }, { "tab-b", "B", { 2 } } };
        return song;
    };
    struct Road
    {
        const char* name;
        std::function<void (TimelineRig&)> leaveTabA;
    };
    const Road roads[] = {
        { "a click on tab B", [] (TimelineRig& rig)
          {
              auto& tabs = rig.timeline().getTabBar();
              UiInput::click (tabs, tabs.getTabBounds (1).getCentre());
          } },
        { "Ctrl+Tab", [] (TimelineRig& rig)
          { UiInput::pressKey (rig.main(), juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::commandModifier, 0)); } },
        { "a new tab", [] (TimelineRig& rig)
          {
              auto& tabs = rig.timeline().getTabBar();
              UiInput::click (tabs, tabs.getAddButtonBounds().getCentre());
          } },
    };
    const std::vector<std::pair<int, int>> none;
    for (const auto& road : roads)
    {
        SCOPED_TRACE (road.name);
        TimelineRig rig (build());
        auto& lanes = rig.lanes();
        // Tick 7000 lies beyond the last clip's end at 5760, so the press lands on empty lane and
        // can grow into a rubber band. It is drawn left and down to tick 100 in row 1, touching
        // the three clips on the way.
        UiInput::drag (lanes, { xOf (7000), rowY (0) - 20 }, { xOf (100), rowY (1) + 20 });
        ASSERT_EQ (lanes.getSelectedClips().size(), 3u) << "the rubber band took tab A's three clips";
        const auto steps = editingUndoSteps (rig.song());

        road.leaveTabA (rig);
        ASSERT_NE (rig.song().activeTabIndex, 0);
        EXPECT_EQ (lanes.getSelectedClips(), none);
        // With a stale list each of these keys would change tab A: one deletes, one nudges and one
        // moves clips a row down.
        for (const auto key : { juce::KeyPress::deleteKey, juce::KeyPress::rightKey, juce::KeyPress::downKey })
            UiInput::pressKey (lanes, juce::KeyPress (key));

        rig.main().switchToTab (0);
        // Adding a tab is an undoable edit of its own and accounts for the extra step; the three
        // keys must add none.
        EXPECT_EQ (editingUndoSteps (rig.song()), steps + (juce::String (road.name) == "a new tab" ? 1 : 0)) << "no clip was touched";
        EXPECT_EQ (startsOf (rig.song().tracks[0]), (std::vector<int> { 0, 3840 }));
        EXPECT_EQ (startsOf (rig.song().tracks[1]), (std::vector<int> { 0 }));
        EXPECT_EQ (lanes.getSelectedClips(), none);
    }

    // A selection the program sets for clips out of view is not acted on either, and the tab in
    // view keeps its keys.
    TimelineRig rig (build());
    rig.main().switchToTab (1);
    // The pair { 0, 0 } is on tab A and out of view, { 2, 0 } is on the shown tab B. Delete passes
    // over the hidden pair instead of refusing the list as a whole.
    rig.lanes().setSelectedClips ({ { 0, 0 }, { 2, 0 } });
    EXPECT_TRUE (UiInput::pressKey (rig.lanes(), juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (rig.song().tracks[0].clips.size(), 2u) << "tab A's clip stays";
    EXPECT_TRUE (rig.song().tracks[2].clips.empty()) << "tab B's clip is deleted";
}

//==============================================================================
TEST (ArrangementGestures, ASnappedMoveKeepsTheBatchApartWithOneStepAndOneFanOut)
{
    TimelineRig rig (songWith (1, { { 0, editingClipAt (1920, 1920) }, { 0, editingClipAt (5760, 960) } }));
    auto& lanes = rig.lanes();
    auto& song = rig.song();
    lanes.setSelectedClips ({ { 0, 0 }, { 0, 1 } });
    const auto steps = editingUndoSteps (song);

    UiInput::mouseDown (lanes, { 249, rowY (0) });     // tick 2566
    UiInput::dragTo (lanes, { 260, rowY (0) });
    markForFanOut (rig);
    UiInput::dragTo (lanes, { 270, rowY (0) });        // tick 3266: the press moved by 700
    // A move of 700 ticks takes the pressed clip from 1920 to 2620, snapped down to 2400. The
    // resulting shift of 480 goes to the whole batch, so the second clip moves from 5760 to 6240
    // and the distance of 3840 is kept.
    EXPECT_EQ (startsOf (song.tracks[0]), (std::vector<int> { 2400, 6240 }));
    EXPECT_FALSE (fannedOut (rig)) << "a drag only repaints";
    UiInput::mouseUp (lanes, { 270, rowY (0) });
    EXPECT_TRUE (fannedOut (rig));
    EXPECT_EQ (editingUndoSteps (song), steps + 1);
    EXPECT_EQ (lastUndo (song), "move clip");
    EXPECT_EQ (lanes.getSelectedClips().size(), 2u);
}

TEST (ArrangementGestures, CutSplitsInsideTheClipWithAFreshIdForTheRightHalf)
{
    // Snap -1 lets the cut fall on the exact tick. Note "b" sounds from 1000 to 1500 and so
    // straddles a cut at 1234, while "a" lies wholly left of it and "c" wholly right.
    TimelineRig rig (songWith (1, { { 0, editingClipAt (0, 3840, { note ("a", 0, 480), note ("b", 1000, 500), note ("c", 2000, 100) }) } }, -1));
    auto& song = rig.song();
    rig.main().setEditTool (EditTool::Cut);
    g_timelinePixelsPerTick = 0.5f;   // x 789 is tick 1234
    rig.timeline().refresh();

    const auto steps = editingUndoSteps (song);
    // x 172 is tick 0, the clip's start. A cut there would leave a left half of no length, so it
    // is refused without an undo step.
    UiInput::click (rig.lanes(), { 172, rowY (0) });   // the first tick: nothing
    EXPECT_EQ (song.tracks[0].clips.size(), 1u);
    EXPECT_EQ (editingUndoSteps (song), steps);

    UiInput::click (rig.lanes(), { 789, rowY (0) });
    const auto& clips = song.tracks[0].clips;
    ASSERT_EQ (clips.size(), 2u);
    EXPECT_EQ (lastUndo (song), "cut clip");
    EXPECT_EQ (clips[0].lengthTick, 1234);
    EXPECT_EQ (clips[1].startTick, 1234);
    EXPECT_EQ (clips[1].lengthTick, 2606);
    EXPECT_EQ (clips[1].name, "Clip (R)");
    ASSERT_EQ (clips[0].notes.size(), 2u);
    EXPECT_EQ (clips[0].notes[1].id, "b");
    EXPECT_EQ (clips[0].notes[1].durationTick, 234);
    ASSERT_EQ (clips[1].notes.size(), 2u);
    EXPECT_EQ (clips[1].notes[0].startTick, 0);
    EXPECT_EQ (clips[1].notes[0].durationTick, 266);
    EXPECT_NE (clips[1].notes[0].id, "b") << "both halves sound: the right one has its own id";
    EXPECT_EQ (clips[1].notes[1].id, "c");
    // Starts in the right half are counted from the cut: 2000 - 1234 = 766. This note exists in
    // one half alone, so it keeps its id.
    EXPECT_EQ (clips[1].notes[1].startTick, 766);
}

TEST (ArrangementGestures, GlueTakesOnlyAPartnerThatFollowsWithinAQuarter)
{
    struct Case
    {
        const char* name;
        int hitStart, hitLength, partnerStart, partnerLength;
        int expectedLength;   // 0: nothing glued
        int partnerNoteStart;
    };
    // From 1920 to 2400 is a gap of 480, the widest that is bridged. The glued clip runs to the
    // partner's end, 2400 + 960 = 3360, and an overlapping partner follows the same sum, 1800 +
    // 960 = 2760. In the last case the partner starts before the clicked clip and is left alone.
    const Case cases[] = {
        { "a quarter apart", 0, 1920, 2400, 960, 3360, 2400 },
        { "a quarter and a tick apart", 0, 1920, 2401, 960, 0, 0 },
        { "overlapping", 0, 1920, 1800, 960, 2760, 1800 },
        { "the partner lies earlier", 3840, 960, 0, 1920, 0, 0 },
    };
    for (const auto& c : cases)
    {
        TimelineRig rig (songWith (1, { { 0, editingClipAt (c.hitStart, c.hitLength, { note ("h", 0, 100) }) },
                                        { 0, editingClipAt (c.partnerStart, c.partnerLength, { note ("p", 0, 100) }) } }));
        rig.main().setEditTool (EditTool::Glue);
        UiInput::click (rig.lanes(), { xOf (c.hitStart + 100), rowY (0) });
        const auto& clips = rig.song().tracks[0].clips;
        if (c.expectedLength == 0)
        {
            EXPECT_EQ (clips.size(), 2u) << c.name;
            EXPECT_EQ (clips[0].lengthTick, c.hitLength) << c.name;
            continue;
        }
        ASSERT_EQ (clips.size(), 1u) << c.name;
        EXPECT_EQ (clips[0].lengthTick, c.expectedLength) << c.name;
        ASSERT_EQ (clips[0].notes.size(), 2u) << c.name;
        // The partner's note moves by the distance between the two clip starts, so it still sounds
        // at the same tick of the song.
        EXPECT_EQ (clips[0].notes[1].startTick, c.partnerNoteStart) << c.name;
        EXPECT_EQ (lastUndo (rig.song()), "glue clips") << c.name;
    }
}

TEST (ArrangementGestures, PencilRefusesAnOverlapAndStretchesInSixteenths)
{
    TimelineRig rig (songWith (1, { { 0, editingClipAt (3000, 960) } }));
    auto& song = rig.song();
    rig.main().setEditTool (EditTool::Pencil);
    const auto steps = editingUndoSteps (song);

    UiInput::click (rig.lanes(), { xOf (2500), rowY (0) });   // snapped to 2400: a bar would overlap
    EXPECT_EQ (song.tracks[0].clips.size(), 1u);
    EXPECT_EQ (editingUndoSteps (song), steps);

    UiInput::mouseDown (rig.lanes(), { xOf (0), rowY (0) });
    markForFanOut (rig);
    UiInput::dragTo (rig.lanes(), { xOf (5000), rowY (0) });   // 4800 would overlap: back in sixteenths to 3000
    ASSERT_EQ (song.tracks[0].clips.size(), 2u);
    // The pointer's end snaps to 4800, past the clip at 3000. Going back 15 steps of 120 ticks
    // gives 3000, where the new clip just touches the old one.
    EXPECT_EQ (song.tracks[0].clips[1].lengthTick, 3000);
    EXPECT_EQ (song.tracks[0].clips[1].name, "Clip 2");
    EXPECT_FALSE (fannedOut (rig));
    UiInput::mouseUp (rig.lanes(), { xOf (5000), rowY (0) });
    EXPECT_TRUE (fannedOut (rig));
    EXPECT_EQ (editingUndoSteps (song), steps + 1);
    EXPECT_EQ (lastUndo (song), "pencil create clip");
}

TEST (ArrangementGestures, EdgeResizesRebuildTheNotes)
{
    const auto notes = std::vector<MusicNote> { note ("a", 0, 400), note ("b", 300, 600), note ("c", 1800, 500) };
    struct Case
    {
        const char* name;
        int pressX, toTick, start, length;
        std::vector<std::tuple<const char*, int, int>> notes;   // id, start, duration
    };
    // The clip spans 1920 to 5760, x 229 to 344, so x 230 and 340 fall in its edge zones. Moving
    // the start to 2400 shifts the notes back by 480: "a" ended at 400 and is dropped, "b" keeps
    // 900 - 480 = 420 ticks from 0, and "c" goes to 1320. Moving the end to 3840 leaves a length
    // of 1920, which cuts "c" from 500 to 1920 - 1800 = 120.
    const Case cases[] = {
        { "start edge to the right", 230, 2450, 2400, 3360, { { "b", 0, 420 }, { "c", 1320, 500 } } },
        { "end edge to the left", 340, 3920, 1920, 1920, { { "a", 0, 400 }, { "b", 300, 600 }, { "c", 1800, 120 } } },
    };
    for (const auto& c : cases)
    {
        TimelineRig rig (songWith (1, { { 0, editingClipAt (1920, 3840, notes) } }));
        UiInput::drag (rig.lanes(), { c.pressX, rowY (0) }, { xOf (c.toTick), rowY (0) });
        const auto& clip = rig.song().tracks[0].clips[0];
        EXPECT_EQ (clip.startTick, c.start) << c.name;
        EXPECT_EQ (clip.lengthTick, c.length) << c.name;
        ASSERT_EQ (clip.notes.size(), c.notes.size()) << c.name;
        for (size_t i = 0; i < c.notes.size(); ++i)
        {
            EXPECT_EQ (clip.notes[i].id, std::get<0> (c.notes[i])) << c.name;
            EXPECT_EQ (clip.notes[i].startTick, std::get<1> (c.notes[i])) << c.name;
            EXPECT_EQ (clip.notes[i].durationTick, std::get<2> (c.notes[i])) << c.name;
        }
        EXPECT_EQ (lastUndo (rig.song()), "resize clip") << c.name;
    }
}

TEST (ArrangementGestures, AnEmptyLaneSeeksHoldingThePlayheadUntilFivePixelsMakeARubberBand)
{
    TimelineRig rig (songWith (2, { { 0, editingClipAt (0, 1920) }, { 1, editingClipAt (0, 1920) } }));
    auto& lanes = rig.lanes();
    auto& transport = rig.main().getTransport();

    UiInput::mouseDown (lanes, { 600, rowY (0) });
    EXPECT_EQ (transport.getPlayheadTick(), 13920);   // tick 14266 snapped
    EXPECT_TRUE (transport.isPlayheadHeld());
    UiInput::dragTo (lanes, { 604, rowY (0) });
    EXPECT_TRUE (transport.isPlayheadHeld()) << "4 pixels: still a seek";
    UiInput::dragTo (lanes, { 605, rowY (0) });
    EXPECT_FALSE (transport.isPlayheadHeld()) << "5 pixels: a rubber band";
    // x 200 is about tick 933, inside both clips at 0 to 1920, so the band from x 600 meets one
    // clip in either row.
    UiInput::dragTo (lanes, { 200, rowY (1) });
    UiInput::mouseUp (lanes, { 200, rowY (1) });
    EXPECT_EQ (lanes.getSelectedClips(), (std::vector<std::pair<int, int>> { { 0, 0 }, { 1, 0 } }));
    EXPECT_EQ (rig.main().getSelectedTrackIndex(), 0);

    // Alt seeks without the snap; hiding the view mid-press lets the playhead go.
    UiInput::mouseDown (lanes, { 600, rowY (0) }, juce::ModifierKeys::altModifier);
    EXPECT_EQ (transport.getPlayheadTick(), 14266);
    rig.timeline().setVisible (false);
    EXPECT_FALSE (transport.isPlayheadHeld());
    EXPECT_FALSE (lanes.isGestureActive());
    // Hiding the view has already ended the gesture, so this release arrives with nothing left to
    // finish.
    UiInput::mouseUp (lanes, { 600, rowY (0) });
}

TEST (ArrangementGestures, PressesOnClipsSelectMoveAndChangeRowsAsAUserExpects)
{
    TimelineRig rig (songWith (2, { { 0, editingClipAt (0, 1920) }, { 0, editingClipAt (3840, 1920) }, { 0, editingClipAt (7680, 1920) } }));
    auto& lanes = rig.lanes();
    auto& song = rig.song();
    const std::vector<std::pair<int, int>> three { { 0, 0 }, { 0, 1 }, { 0, 2 } };

    lanes.setSelectedClips (three);
    // A press on a clip of the list must not cut the list down at once, or the drag tested next
    // would lose the other two clips. The choice has to wait until it is known whether the mouse
    // was dragged.
    UiInput::click (lanes, { xOf (4500), rowY (0) });
    EXPECT_EQ (lanes.getSelectedClips(), (std::vector<std::pair<int, int>> { { 0, 1 } })) << "a click selects the one clip";

    lanes.setSelectedClips (three);
    UiInput::drag (lanes, { xOf (4500), rowY (0) }, { xOf (4500 + 960), rowY (0) });
    // The pointer moves 29 pixels, about 966 ticks. The pressed clip goes from 3840 to 4806,
    // snapped to 4800, and the others get the same shift of 960.
    EXPECT_EQ (startsOf (song.tracks[0]), (std::vector<int> { 960, 4800, 8640 })) << "a drag moves all three";

    // A single clip changes its row only at the release.
    lanes.clearClipSelection();
    // Tick 9000 is in the third clip, which now starts at 8640. The x stays the same during the
    // drag, so the row is the one thing that changes.
    UiInput::mouseDown (lanes, { xOf (9000), rowY (0) });
    UiInput::dragTo (lanes, { xOf (9000), rowY (1) });
    EXPECT_EQ (song.tracks[1].clips.size(), 0u);
    UiInput::mouseUp (lanes, { xOf (9000), rowY (1) });
    EXPECT_EQ (song.tracks[1].clips.size(), 1u);
    EXPECT_EQ (song.tracks[0].clips.size(), 2u);
    EXPECT_EQ (lastUndo (song), "move clip to track");
    EXPECT_EQ (rig.main().getSelectedTrackIndex(), 1);

    // The Eraser's right click opens the track menu and erases nothing.
    rig.main().setEditTool (EditTool::Eraser);
    UiInput::rightClick (lanes, { xOf (1000), rowY (0) });
    EXPECT_EQ (song.tracks[0].clips.size(), 2u);
    // The return value tells that a menu was open, so this also checks that the right click
    // brought one up.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    ASSERT_TRUE (TestSupport::deliverPostedCalls());   // the dismissed menu's callback ran
    UiInput::click (lanes, { xOf (1000), rowY (0) });
    EXPECT_EQ (song.tracks[0].clips.size(), 1u);
    EXPECT_EQ (lastUndo (song), "erase clip");
}

// The arrow keys act on the selection list: a click on a clip outside it makes the list that
// clip, a Shift+click adds one, and what is outlined is what the keys move.
TEST (ArrangementGestures, AClickMakesTheListTheClipAndAShiftClickAddsToIt)
{
    TimelineRig rig (songWith (2, { { 0, editingClipAt (0, 1920) }, { 0, editingClipAt (3840, 1920) } }));
    auto& lanes = rig.lanes();
    auto& song = rig.song();
    rig.main().setEditTool (EditTool::Select);

    UiInput::click (lanes, { xOf (1000), rowY (0) });
    EXPECT_EQ (lanes.getSelectedClips(), (std::vector<std::pair<int, int>> { { 0, 0 } }));
    EXPECT_TRUE (UiInput::pressKey (lanes, juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (startsOf (song.tracks[0]), (std::vector<int> { 480, 3840 })) << "Right nudged the clicked clip";

    UiInput::click (lanes, { xOf (4500), rowY (0) }, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (lanes.getSelectedClips(), (std::vector<std::pair<int, int>> { { 0, 0 }, { 0, 1 } }));
    EXPECT_TRUE (lanes.isClipSelected (0, 0));
    EXPECT_TRUE (lanes.isClipSelected (0, 1));
    EXPECT_TRUE (UiInput::pressKey (lanes, juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (song.tracks[0].clips.size(), 0u);
    EXPECT_EQ (startsOf (song.tracks[1]), (std::vector<int> { 3840, 480 })) << "Down moved both";
}

TEST (ArrangementGestures, APressOnAnAudioClipOnlyClearsTheSelection)
{
    auto song = songWith (1, { { 0, editingClipAt (3840, 1920) } });
    AudioClip audio;
    audio.id = "audio";
    audio.startTick = 0;
    audio.lengthTick = 1920;
    song.tracks[0].audioClips.push_back (audio);
    TimelineRig rig (std::move (song));
    rig.lanes().setSelectedClips ({ { 0, 0 } });
    // The lanes' list and the main component's clip index are both filled here, because the press
    // has to clear both.
    rig.main().setSelectedClipIndex (0);

    // The drag covers 75 pixels, far past the five that turn a press on empty lane into a rubber
    // band. It still neither moves the clip nor seeks, so an audio clip is not treated as empty
    // lane.
    UiInput::drag (rig.lanes(), { xOf (500), rowY (0) }, { xOf (3000), rowY (0) });
    EXPECT_TRUE (rig.lanes().getSelectedClips().empty());
    EXPECT_EQ (rig.main().getSelectedClipIndex(), -1);
    EXPECT_EQ (rig.main().getTransport().getPlayheadTick(), 0) << "no seek";
    EXPECT_EQ (rig.song().tracks[0].audioClips[0].startTick, 0);
}

TEST (ArrangementGestures, EndingAGestureReleasesItAndKeysWaitForIt)
{
    TimelineRig rig (songWith (2, { { 0, editingClipAt (0, 1920) }, { 0, editingClipAt (3840, 1920) } }));
    auto& lanes = rig.lanes();
    auto& song = rig.song();
    const auto steps = editingUndoSteps (song);

    UiInput::mouseDown (lanes, { xOf (500), rowY (0) });
    UiInput::dragTo (lanes, { xOf (1500), rowY (0) });
    // During a gesture the lanes report the key as used and drop it. Deleting now would take away
    // the clip that the drag is still moving.
    EXPECT_TRUE (lanes.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (song.tracks[0].clips.size(), 2u) << "no delete while dragging";

    markForFanOut (rig);
    // endGesture finishes the drag as a release would: the transport is told and one undo step is
    // left, though the mouse is still down.
    rig.timeline().endGesture();
    EXPECT_TRUE (fannedOut (rig));
    EXPECT_FALSE (lanes.isGestureActive());
    EXPECT_EQ (editingUndoSteps (song), steps + 1);
    // Kept for the last check, which shows that the drag had really moved the clip; otherwise the
    // song could match simply because nothing had happened.
    const auto moved = startsOf (song.tracks[0]);

    song.undo();   // what the hub does next: the song goes back under the still-pressed mouse
    UiInput::dragTo (lanes, { xOf (2500), rowY (0) });
    UiInput::mouseUp (lanes, { xOf (2500), rowY (0) });
    EXPECT_EQ (startsOf (song.tracks[0]), (std::vector<int> { 0, 3840 })) << "the drag wrote nothing after it ended";
    EXPECT_NE (moved, startsOf (song.tracks[0]));
}
