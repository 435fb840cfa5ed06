/*
 * Drives the piano roll inside the real main component with synthetic clicks, keys and wheel
 * turns, then reads back the song, view, transport and undo history. Each test builds a small
 * song, hands it to a RollRig and reaches the roll, its grid, velocity lane and strip through that
 * rig. Expected pixels rest on two scales: pixels per tick across and the global row height down,
 * so tests that name exact positions set the view first. Work that JUCE posts to the message queue
 * has to be pumped before its result can be checked, which matters above all for the Quantize box.
 */
#include "editors/NoteGridComponent.h"
#include "editors/PianoRollComponent.h"
#include "mixing/LowerPanelComponent.h"
#include "model/ProjectUndoManager.h"
#include "model/TickMath.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/TestSupport.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    using UiInput::cmd;
    using UiInput::shift;
    using UiInput::alt;
    // On the wheel these two combinations zoom different axes: command with shift changes the row
    // height, alt with shift the pixels per tick.
    const auto cmdShift = juce::ModifierKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
    const auto altShift = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier);

    /** The real main component in a window with its MIDI-editor page in front (1400 x 700), holding
        a song whose tracks all lie in the first tab; track 0 and its first clip selected. */
    struct RollRig
    {
        // Takes the song by value and moves it into the application, so a test changes the song
        // through song() afterwards and not through its own local variable.
        explicit RollRig (MusicProject song) : hub (UiTestSupport::HeadlessMain::inWindow())
        {
            // The timeout is a global JUCE setting. At 0, two quick synthetic clicks on the same
            // spot count as separate clicks instead of a double click; the destructor sets it to
            // 400 again.
            juce::MouseEvent::setDoubleClickTimeout (0);
            // The row height is a global that the zoom tests change, so it is put back here before
            // the view is laid out; expected vertical positions count on rows of 14 pixels.
            g_pianoNoteHeight = 14;
            song.ensureTabsExist();
            UiTestSupport::openSong (hub.main(), std::move (song));
            hub->switchWorkspace (MainComponent::WorkspaceView::midiEditor);
            // Larger than the main area, over the panels beside it.
            roll().setSize (1400, 700);
            // The enlarged roll covers its neighbours, so it has to lie in front of them.
            roll().toFront (false);
            hub->setSelectedTrackIndex (0);
            hub->setSelectedClipIndex (0);
            // Posted updates from opening the song and selecting the clip run here, before the
            // history is cleared, so they cannot arrive in the middle of a test.
            EXPECT_TRUE (TestSupport::deliverPostedCalls());
            // The parameter hides the method of the same name, hence "this->". Starting from an
            // empty history lets a test read canUndo() as "this test's action recorded a step".
            this->song().clearUndoHistory();
        }

        ~RollRig()
        {
            // A box left open by a failed test would otherwise still be found by title in the next
            // one.
            UiInput::closeAlerts();
            juce::MouseEvent::setDoubleClickTimeout (400);
        }

        // The accessors go through the hub at each call. The page is dereferenced without a check,
        // so the MIDI editor page has to exist.
        PianoRollComponent& roll()  { return *hub->getMidiEditorPage(); }
        NoteGridComponent& grid()   { return roll().getNoteGrid(); }
        MusicProject& song()        { return hub->getProject(); }
        // Indices are not range-checked, and the reference points into nested vectors: fetch it
        // again after an edit or undo that may add, remove or replace notes or clips.
        MusicNote& note (int n, int clip = 0, int track = 0) { return song().tracks[(size_t) track].clips[(size_t) clip].notes[(size_t) n]; }
        /** The velocities of the first clip's notes, in order. */
        std::vector<int> velocities()
        {
            // Returned as a copy, so a list taken before an edit can be compared with one taken
            // after it.
            std::vector<int> v;
            for (const auto& n : song().tracks[0].clips[0].notes)
                v.push_back (n.velocity);
            return v;
        }

        // Owns the application under test; the references handed out by the methods above are good
        // only as long as the rig lives.
        UiTestSupport::HeadlessMain hub;
    };

    // Builds a song of one track with one clip. The notes are given as pitch, start and duration,
    // with starts counted from the clip: a note at 480 in a clip at 960 sounds at tick 1440.
    MusicProject rollSongOf (std::initializer_list<SongBuilders::NoteSpec> notes, int clipStart = 0, int ppq = 480)
    {
        auto song = SongBuilders::emptySong (ppq);
        song.tracks.push_back (SongBuilders::track (notes, clipStart));
        return song;
    }

    /** Answers the open "Quantize" box: fields set as given, then its "Quantize" button. */
    void answerQuantize (const juce::String& amount, int meterId, int targetId = 2)
    {
        // The box is found by its English title and the button by its English text, so this helper
        // works only while the interface is in English.
        auto* box = UiInput::findAlert ("Quantize");
        // A failed ASSERT leaves only this helper, not the test that called it; the caller's own
        // expectations still run.
        ASSERT_NE (box, nullptr);
        box->getTextEditor ("amount")->setText (amount);
        box->getComboBoxComponent ("meter")->setSelectedId (meterId);
        box->getComboBoxComponent ("target")->setSelectedId (targetId);
        // The button is looked for among the box's children by type and text; if several matched,
        // the last one would be taken.
        juce::Button* button = nullptr;
        for (auto* child : box->getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == "Quantize")
                button = b;
        ASSERT_NE (button, nullptr);
        // triggerClick() only posts the click, so the answer has not been applied when it returns.
        // The pumping below waits until the box is gone, up to the given limit.
        button->triggerClick();
        TestSupport::pumpMessagesUntil ([] { return UiInput::alertClosed ("Quantize"); }, 5000);
    }
}

//==============================================================================
TEST (PianoRoll, FollowsTheSelectedClipButNeverMovesOnAPlainRefresh)
{
    // The view is compared after each of three causes: choosing another clip, which scrolls; a
    // change notice or refresh, which must not; and an explicit request to show a tick, which
    // scrolls again.
    auto song = rollSongOf ({ { 60, 0, 240 } }, 400);
    // This track serves only as a source for its clip, which joins the first track so that both
    // clips can be selected there.
    auto second = SongBuilders::track ({ { 72, 0, 240 } }, 1920);
    song.tracks[0].clips.push_back (second.clips[0]);
    RollRig rig (std::move (song));
    auto& roll = rig.roll();

    // At 0.08 px per tick the clip at 400 starts at x 32 (under 41): the view starts at 0; 1920 is 153 px in.
    EXPECT_EQ (roll.getScrollX(), 0);
    rig.hub->setSelectedClipIndex (1);
    // 1920 * 0.08 is 153 whole pixels, less a margin of 40 that keeps the clip's start off the
    // left edge: 113.
    EXPECT_EQ (roll.getScrollX(), 113);
    // The grid and the velocity lane each hold a scroll position of their own; if one lagged
    // behind, notes and velocity columns would no longer line up.
    EXPECT_EQ (rig.grid().scrollX, 113);
    EXPECT_EQ (rig.roll().getVelocityLane().scrollX, 113);

    // Moves the view away from where the selection put it, so a refresh that jumped back to the
    // clip would show up as a difference.
    roll.scrollByPixels (50, 30);
    const auto x = roll.getScrollX(), y = roll.getScrollY();
    rig.hub->projectChanged();
    roll.refresh();
    // A scroll could also come from a posted call, so the queue is emptied before the position is
    // compared.
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    EXPECT_EQ (roll.getScrollX(), x);
    EXPECT_EQ (roll.getScrollY(), y);

    // Showing the clip at a tick scrolls even without a selection change.
    roll.refreshAndScrollTo (1000);
    // The tick counts from the selected clip: 1920 + 1000 = 2920, which lies 233 pixels in, less
    // the margin of 40 gives 193.
    EXPECT_EQ (roll.getScrollX(), (int) (2920 * 0.08f) - 40);
}

// Drawing outside the clips creates and selects a new clip. Selecting a clip normally scrolls to
// it, which here would pull the grid away from under a pressed mouse button.
TEST (PianoRoll, ANoteDrawnWhereNoClipIsStaysUnderThePointerWithTheView)
{
    // One bar of clip; the user looks at bars 2 to 4 and draws at bar 2 and a half.
    RollRig rig (rollSongOf ({ { 60, 0, 240 } }));
    auto& roll = rig.roll();
    auto& grid = rig.grid();
    roll.setView (100, roll.getScrollY(), roll.getPixelsPerTick());
    UiInput::pressKey (grid, juce::KeyPress ('3'));
    ASSERT_EQ (grid.getTool(), NoteEditTool::Pencil);
    // Tick 4800 is two and a half bars of 1920 and lies at x 284 in this view. The trip from y to
    // pitch and back finds the top of a row, so 3 pixels further down is surely inside it.
    const auto x = (int) grid.tickToX (4800), y = grid.pitchToY (rig.grid().yToPitch (grid.getHeight() / 2)) + 3;

    UiInput::mouseDown (grid, { x, y });
    // Checked before the drag: the press alone makes the clip, so the selection has already
    // changed while the button is down.
    ASSERT_EQ (rig.song().tracks[0].clips.size(), 2u) << "the note made a clip of its own";
    EXPECT_EQ (rig.hub->getSelectedClipIndex(), 1);
    EXPECT_EQ (roll.getScrollX(), 100) << "the view stays where the user draws";
    // 120 pixels at 0.08 pixels per tick are 1500 ticks, well over the 960 that the note's length
    // is compared with below.
    UiInput::dragTo (grid, { x + 120, y });
    UiInput::mouseUp (grid, { x + 120, y });
    EXPECT_EQ (roll.getScrollX(), 100);

    const auto& clip = rig.song().tracks[0].clips[1];
    ASSERT_EQ (clip.notes.size(), 1u);
    // A note's start is relative to its clip, so both are added to get its place in the grid.
    const auto noteX = grid.tickToX (clip.startTick + clip.notes[0].startTick);
    // The tolerance is a quarter note, about 38 pixels at this zoom, which leaves room for the
    // start to snap to the grid.
    EXPECT_NEAR (noteX, (float) x, 480 * roll.getPixelsPerTick()) << "the note lies under the pointer";
    EXPECT_GT (clip.notes[0].durationTick, 960) << "the drag stretched the note it drew";
}

// The grid's tool can be changed from the keyboard or the context menu without touching the strip,
// so the strip has to be told; both sides are compared after each change.
TEST (PianoRoll, TheStripLightsTheToolChosenByKeyOrMenu)
{
    RollRig rig (rollSongOf ({ { 60, 0, 240 } }));
    auto& strip = rig.roll().getToolStrip();
    struct Case { const char* how; std::function<void()> choose; NoteEditTool tool; };
    // The cases run in order on one rig, and each picks a tool other than the one before it, so a
    // strip that missed a change shows the wrong tool.
    const Case cases[] = {
        { "key 3", [&] { UiInput::pressKey (rig.grid(), juce::KeyPress ('3')); }, NoteEditTool::Pencil },
        { "key 4", [&] { UiInput::pressKey (rig.grid(), juce::KeyPress ('4')); }, NoteEditTool::Eraser },
        { "key 1", [&] { UiInput::pressKey (rig.grid(), juce::KeyPress ('1')); }, NoteEditTool::Select },
        { "the Tool submenu", [&] { rig.grid().handleEmptyMenuResult (NoteGridComponent::emptyToolItemBase + 1, 0, 60, 480); },
          NoteEditTool::Pencil },
    };
    for (const auto& c : cases)
    {
        c.choose();
        EXPECT_EQ (rig.grid().getTool(), c.tool) << c.how;
        EXPECT_EQ (strip.getActiveTool(), c.tool) << c.how;
    }
}

// A scroll position kept from the previous song could leave the new song's notes out of sight.
// Both rolls are checked: the one on the page and the one in the lower panel.
TEST (PianoRoll, AfterAnotherSongOpensBothRollsShowItsNotes)
{
    // The first song's clip lies far right and high; the second's at the start and low.
    auto first = rollSongOf ({ { 100, 0, 240 } }, 7680);
    RollRig rig (std::move (first));
    auto& page = rig.roll();
    auto& lower = rig.hub->getLowerPanel()->getPianoRoll();
    // Makes sure the first song really scrolled the view: its clip at 7680 lies 614 pixels in.
    // With the view still at 0 the test would prove nothing.
    ASSERT_GT (page.getScrollX(), 0);

    UiTestSupport::openSong (rig.hub.main(), rollSongOf ({ { 40, 0, 240 }, { 43, 480, 240 } }));
    // Gives the lower roll a real size, since the check below needs a grid with some height.
    lower.setSize (1000, 400);
    for (auto* roll : { &page, &lower })
    {
        auto& grid = roll->getNoteGrid();
        ASSERT_GT (grid.getHeight(), 0);
        const auto x = grid.tickToX (0);
        const auto y = grid.pitchToY (40);
        // The clip begins at tick 0 and its first note has pitch 40, so this point is the top left
        // corner of that note; it has to lie within the grid on both axes.
        EXPECT_TRUE (x >= 0.0f && x < (float) grid.getWidth() && y >= 0 && y < grid.getHeight())
            << (roll == &page ? "the MIDI editor page" : "the lower panel") << " shows the new song's notes, at x " << x << ", y " << y;
    }
}

// Covers which axis each modifier scrolls or zooms, the point that stays fixed while zooming, and
// the limits of both zooms.
TEST (PianoRoll, WheelScrollsAndZoomsByItsModifiers)
{
    RollRig rig (rollSongOf ({ { 60, 0, 240 } }));
    auto& roll = rig.roll();
    auto& grid = rig.grid();
    const juce::Point<int> at { 200, 100 };

    // dx and dy are the wheel's movement. A scrollX or scrollY of -1 means the position is not
    // checked, because zooming moves it.
    struct Case { const char* name; juce::ModifierKeys mods; float dx, dy; int scrollX, scrollY; bool zoomsX, zoomsRows; };
    // Half a turn down scrolls 60 pixels vertically. With shift both wheel axes scroll sideways,
    // 300 pixels per unit: dx 0.1 takes away 30 and dy -0.5 adds 150, so 500 becomes 620.
    const Case cases[] = {
        { "none", {}, 0.0f, -0.5f, 500, 1060, false, false },
        { "shift", shift, 0.1f, -0.5f, 500 - 30 + 150, 1000, false, false },
        { "cmd+shift", cmdShift, 0.0f, 1.0f, -1, -1, false, true },
        { "alt+shift", altShift, 0.0f, 1.0f, -1, 1000, true, false },
        { "alt", alt, 0.0f, -1.0f, -1, 1000, true, false },
    };
    for (const auto& c : cases)
    {
        // Row height and view are set anew for each case; a zoom from the case before would
        // otherwise carry over.
        g_pianoNoteHeight = 14;
        roll.setView (500, 1000, 0.08f);
        UiInput::wheel (grid, at, c.dx, c.dy, c.mods);
        // An exact comparison is enough: the value set two lines up comes back unchanged unless
        // the wheel zoomed.
        EXPECT_EQ (roll.getPixelsPerTick() != 0.08f, c.zoomsX) << c.name;
        EXPECT_EQ (g_pianoNoteHeight != 14, c.zoomsRows) << c.name;
        if (c.scrollX >= 0)
        {
            EXPECT_EQ (roll.getScrollX(), c.scrollX) << c.name;
        }
        if (c.scrollY >= 0)
        {
            EXPECT_EQ (roll.getScrollY(), c.scrollY) << c.name;
        }
        // The grid draws from its own copies of scroll and scale, so they have to follow the roll
        // after each kind of wheel turn.
        EXPECT_EQ (grid.scrollX, roll.getScrollX()) << c.name;
        EXPECT_EQ (grid.pixelsPerTick, roll.getPixelsPerTick()) << c.name;
    }

    // The tick under the pointer stays put while zooming in.
    roll.setView (500, 1000, 0.08f);
    // Pointer x plus scroll, divided by the scale, gives the tick below the pointer: (500 + 200) /
    // 0.08 = 8750.
    const auto tickUnder = (500 + at.x) / 0.08f;
    UiInput::wheel (grid, at, 0.0f, 1.0f, cmd);
    // The allowed error is one pixel expressed in ticks at the new zoom, since the scroll position
    // moves in whole pixels.
    EXPECT_NEAR ((roll.getScrollX() + at.x) / roll.getPixelsPerTick(), tickUnder, 1.0f / roll.getPixelsPerTick());

    // Zoom limits: 2.0 at the 29th step in, 0.01 at the 19th step out.
    for (const auto& [delta, limit, steps] : { std::tuple { 1.0f, 2.0f, 29 }, std::tuple { -1.0f, 0.01f, 19 } })
    {
        roll.setView (0, 0, 0.08f);
        int reached = 0;
        // Stops at the first step that lands exactly on the limit. If 40 steps do not reach it,
        // "reached" stays 0 and the comparison below fails.
        for (int step = 1; step <= 40 && reached == 0; ++step)
        {
            UiInput::wheel (grid, at, 0.0f, delta, cmd);
            // Only the limit itself counts, so the last step has to be cut off at 2.0 or 0.01 and
            // not merely come near it.
            if (roll.getPixelsPerTick() == limit)
                reached = step;
        }
        EXPECT_EQ (reached, steps) << limit;
    }

    // Row height stops at 8 and 32.
    for (const auto& [delta, limit] : { std::pair { -1.0f, 8 }, std::pair { 1.0f, 32 } })
    {
        // 30 turns are enough to cross the 24 pixels between the two limits, even at one pixel a
        // turn; the second pass starts from the 8 the first one left.
        for (int step = 0; step < 30; ++step)
            UiInput::wheel (grid, at, 0.0f, delta, cmdShift);
        EXPECT_EQ (g_pianoNoteHeight, limit);
        // At the limit a further turn must leave the scroll alone too; otherwise the rows would
        // creep although their height no longer changes.
        const auto scrollY = roll.getScrollY();
        UiInput::wheel (grid, at, 0.0f, delta, cmdShift);
        EXPECT_EQ (g_pianoNoteHeight, limit);
        EXPECT_EQ (roll.getScrollY(), scrollY);
    }
    // Later tests share this global, and the loop above leaves it at 32.
    g_pianoNoteHeight = 14;
}

// Goes through three widths and checks which controls give way, and that the ones left keep their
// room and do not cover each other.
TEST (PianoRoll, ControlRowShowsItsLabelsOnlyWhenWide)
{
    RollRig rig (rollSongOf ({ { 60, 0, 240 } }));
    auto& roll = rig.roll();

    struct Case { int width; bool labels, vertical, ghost; };
    // At 500 pixels the Amount slider keeps a usable track and "Vertical" gives way (the View menu opens the window too).
    for (const auto& c : { Case { 500, false, false, false }, Case { 700, true, true, false }, Case { 1400, true, true, true } })
    {
        roll.setSize (c.width, 700);
        EXPECT_EQ (roll.getGridLabel().isVisible(), c.labels) << c.width;
        EXPECT_EQ (roll.getAmountLabel().isVisible(), c.labels) << c.width;
        EXPECT_EQ (roll.getVerticalButton().isVisible(), c.vertical) << c.width;
        EXPECT_EQ (roll.getGhostButton().isVisible(), c.ghost) << c.width;
        // The slider's width includes its text box, so that is taken off to get the part that can
        // be dragged.
        EXPECT_GE (roll.getAmountSlider().getWidth() - roll.getAmountSlider().getTextBoxWidth(), 60) << c.width << ": the Amount slider's track";
        // The right group ends 8 pixels from the edge and nothing in the row overlaps.
        EXPECT_EQ (roll.getQuantizeButton().getRight(), c.width - 8) << c.width;
        juce::Component* row[] = { &roll.getTrackChooser(), &roll.getVerticalButton(), &roll.getGhostButton(), &roll.getGridLabel(),
                                   &roll.getGridSelector(), &roll.getAmountLabel(), &roll.getAmountSlider(), &roll.getQuantizeButton() };
        // Compares each pair once; the two numbers in a failure message are positions in the array
        // above.
        for (size_t i = 0; i < std::size (row); ++i)
            for (size_t j = i + 1; j < std::size (row); ++j)
            {
                // Hidden controls are left out, since their bounds take up no room in the row.
                if (row[i]->isVisible() && row[j]->isVisible())
                {
                    EXPECT_FALSE (row[i]->getBounds().intersects (row[j]->getBounds())) << c.width << ": " << i << " and " << j;
                }
            }
    }
    roll.setSize (1400, 700);
    // The parts have to meet without gaps: the keyboard fills x 0 to 40 beside the grid, and the
    // grid's bottom, 80 + 567 = 647, is the lane's top. 7 pixels remain at the right and at the
    // bottom.
    EXPECT_EQ (rig.grid().getBounds(), juce::Rectangle<int> (40, 80, 1353, 567));
    EXPECT_EQ (roll.getVelocityLane().getBounds(), juce::Rectangle<int> (40, 647, 1353, 46));
    EXPECT_EQ (roll.getKeyboard().getBounds(), juce::Rectangle<int> (0, 80, 40, 567));
}

// Pressing the ruler holds the playhead until the press ends, whether by a release or by the page
// being hidden. A playhead left held would be stuck after the user is done.
TEST (PianoRoll, RulerSeeksInsideTheGridAndLetsGoHoweverThePressEnds)
{
    RollRig rig (rollSongOf ({ { 60, 0, 240 } }));
    auto& roll = rig.roll();
    auto& transport = rig.hub->getTransport();
    // With this view a ruler x is tick (x - 40) * 8: x 140 is 800 and x 240 is 1600. The 40 is the
    // width of the keyboard.
    roll.setView (0, 0, 0.125f);

    transport.seek (0);
    UiInput::click (roll, { 20, 66 });
    EXPECT_EQ (transport.getPlayheadTick(), 0) << "left of the grid";
    UiInput::click (roll, { 140, 50 });
    EXPECT_EQ (transport.getPlayheadTick(), 0) << "above the ruler";

    // A scrub is not an edit: the song's tempo, set behind the transport's back, reaches the
    // transport only through a change fan-out.
    const auto steps = rig.hub->getProject().getUndoManager()->getHistory().getUndoDescriptions().size();
    rig.hub->getProject().tempoBpm = 133.0f;
    UiInput::mouseDown (roll, { 140, 66 });
    EXPECT_EQ (transport.getPlayheadTick(), 800);
    // The playhead is held from the press on, not only once the mouse has moved.
    EXPECT_TRUE (transport.isPlayheadHeld());
    UiInput::dragTo (roll, { 240, 66 });
    EXPECT_EQ (transport.getPlayheadTick(), 1600);
    UiInput::mouseUp (roll, { 240, 66 });
    EXPECT_FALSE (transport.isPlayheadHeld());
    // Had the scrub announced a change to the project, the transport would have picked up 133 from
    // the song.
    EXPECT_NE (transport.getTempoBpm(), 133.0f) << "no change fan-out";
    EXPECT_EQ (rig.hub->getProject().getUndoManager()->getHistory().getUndoDescriptions().size(), steps);
    // Puts the tempo back before the page switch below, so the odd value plays no part in the rest
    // of the test.
    rig.hub->getProject().tempoBpm = 120.0f;

    // Hidden in the middle of a press (a page switch): the playhead is let go all the same.
    UiInput::mouseDown (roll, { 140, 66 });
    ASSERT_TRUE (transport.isPlayheadHeld());
    rig.hub->switchWorkspace (MainComponent::WorkspaceView::arrangement);
    EXPECT_FALSE (transport.isPlayheadHeld());
    EXPECT_FALSE (roll.isRulerDragging());
    // The release goes to the main component because the roll is no longer showing; the playhead
    // had to be free before it.
    UiInput::mouseUp (rig.hub.main(), { 400, 400 });
}

// Only tracks of the active tab may be offered, and choosing one has to select the track and bring
// its clip into view.
TEST (PianoRoll, TrackChooserOffersTheActiveTabsTracksAndSelectsTheChosenOne)
{
    auto song = rollSongOf ({ { 60, 0, 240 } });
    song.tracks.push_back (SongBuilders::track ({ { 64, 0, 240 } }, 3840));
    song.tracks.push_back (SongBuilders::track ({ { 67, 0, 240 } }));
    song.tracks[1].name = "Second";
    song.tracks[2].name = "Third";
    song.ensureTabsExist();
    // The active tab shows the first two tracks; the Pencil could not write into the third.
    song.tabs[0].trackIndices = { 0, 1 };
    // The third track belongs to a second tab, which is not the active one, so it must be missing
    // from the chooser.
    song.tabs.push_back ({ "tab-other", "Other", { 2 } });
    RollRig rig (std::move (song));
    auto& chooser = rig.roll().getTrackChooser();

    // The chooser's ids start at 1 while item positions and track indices start at 0: id 1 is
    // track 0, and id 2 is "Second", track 1.
    ASSERT_EQ (chooser.getNumItems(), 2);
    EXPECT_EQ (chooser.getItemText (1), "Second");
    EXPECT_EQ (chooser.getSelectedId(), 1);
    // The synchronous notification runs the chooser's handler before the call returns, so the
    // selection can be read on the next line.
    chooser.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (rig.hub->getSelectedTrackIndex(), 1);
    // The chosen track's clip starts at 3840, which is 307 pixels in; less the margin of 40 the
    // view stands at 267.
    EXPECT_EQ (rig.roll().getScrollX(), (int) (3840 * 0.08f) - 40);
}

// The grid is kept as a note value and turned into ticks with the song's resolution, so the same
// choice gives another number of ticks when the resolution changes.
TEST (PianoRoll, GridSnapFollowsTheSongResolution)
{
    RollRig rig (rollSongOf ({ { 60, 0, 240 } }, 0, 960));
    EXPECT_EQ (rig.grid().snapTicks, 240) << "1/16 at 960 ticks per quarter";
    rig.roll().getGridSelector().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (rig.grid().snapTicks, 480);
    rig.song().ppq = 480;
    // The resolution was written straight into the song, so the change has to be announced before
    // the grid works out its ticks again.
    rig.hub->projectChanged();
    EXPECT_EQ (rig.grid().snapTicks, 240) << "1/8 at 480";
}

// Alt+1 to 5 choose the grid the notes snap and Shift+Q quantises to: the Grid box shows that
// grid, in either language, and a choice in the box goes back to the grid.
TEST (PianoRoll, GridBoxShowsTheGridTheKeysChose)
{
    // The ticks are for 480 per quarter in 4/4: a bar is 4 * 480 = 1920 and a sixteenth 480 / 4 =
    // 120.
    struct Case { char digit; int ticks; const char* english; const char* japanese; };
    const Case cases[] = { { '1', 1920, "1 bar", "1小節" }, { '2', 480, "1/4", "1/4" }, { '3', 240, "1/8", "1/8" },
                           { '5', 60, "1/32", "1/32" }, { '4', 120, "1/16", "1/16" } };
    for (const bool japanese : { false, true })
    {
        // Set before the rig is built, so the box gets its items in this language, and undone
        // after the rig is gone, as locals are destroyed in reverse order.
        const ScopedLanguage language (japanese);
        RollRig rig (rollSongOf ({ { 60, 0, 240 } }));
        auto& box = rig.roll().getGridSelector();
        for (const auto& c : cases)
        {
            ASSERT_TRUE (UiInput::pressKey (rig.grid(), juce::KeyPress (c.digit, alt, 0))) << c.digit;
            EXPECT_EQ (rig.grid().snapTicks, c.ticks) << c.digit;
            EXPECT_EQ (box.getText(), juce::String::fromUTF8 (japanese ? c.japanese : c.english)) << "Alt+" << c.digit;
        }
        // The box's ids do not follow the key digits: id 1 is the quarter, which the keyboard
        // reaches with Alt+2.
        box.setSelectedId (1, juce::sendNotificationSync);
        EXPECT_EQ (rig.grid().snapTicks, 480) << "the box still sets the grid";
    }
}

// Shift+Q on notes already on the grid changes nothing and leaves no undo step, while the redo
// steps stay; on a note off the grid it is one step.
TEST (PianoRoll, AQuantiseThatChangesNothingTakesNoUndoStep)
{
    // Both notes start on lines of the 1/16 grid, 0 and 480, so quantising has nothing to move.
    RollRig rig (rollSongOf ({ { 60, 0, 240 }, { 64, 480, 240 } }));
    auto& grid = rig.grid();
    const auto undoSteps = [&rig] { return rig.song().getUndoManager()->getHistory().getUndoDescriptions().size(); };
    // An edit that is undone at once leaves no undo step and one redo step, which is the state the
    // quantise must not disturb: a new step would throw the redo away.
    rig.hub->edit ("velocity", [] (MusicProject& song) { song.tracks[0].clips[0].notes[0].velocity = 50; });
    ASSERT_TRUE (rig.song().undo());
    ASSERT_TRUE (rig.song().canRedo());
    const auto before = rig.song().toJson();

    grid.selectAllNotes();
    ASSERT_TRUE (UiInput::pressKey (grid, juce::KeyPress ('Q', shift, 0)));
    EXPECT_EQ (rig.song().toJson(), before);
    EXPECT_EQ (undoSteps(), 0);
    EXPECT_TRUE (rig.song().canRedo()) << "the step to redo stays";

    // Written straight into the song without an undo step, so the single step counted below can
    // only come from the quantise. The selection made above still holds; 470 goes to the nearest
    // line, 480.
    rig.note (1).startTick = 470;
    ASSERT_TRUE (UiInput::pressKey (grid, juce::KeyPress ('Q', shift, 0)));
    EXPECT_EQ (rig.note (1).startTick, 480);
    EXPECT_EQ (undoSteps(), 1);
}

// The clips of a row never overlap, their notes included: a note edit that would make a clip's
// notes run into the next clip of its track changes nothing, takes no undo step and says why, in
// either language.
TEST (PianoRoll, NoteEditsThatWouldMakeClipsOverlapAreRefused)
{
    // Each act starts from a fresh rig and may use only keys, mouse and transport, so what is
    // tested is the way a user's edit gets refused.
    struct Case { const char* name; std::function<void (RollRig&)> act; };
    const Case cases[] = {
        { "Ctrl+A, Ctrl+D", [] (RollRig& rig)
          {
              ASSERT_TRUE (UiInput::pressKey (rig.grid(), juce::KeyPress ('a', cmd, 0)));
              ASSERT_TRUE (UiInput::pressKey (rig.grid(), juce::KeyPress ('d', cmd, 0)));
          } },
        { "Ctrl+A, Ctrl+C, Ctrl+V near the first clip's end", [] (RollRig& rig)
          {
              ASSERT_TRUE (UiInput::pressKey (rig.grid(), juce::KeyPress ('a', cmd, 0)));
              ASSERT_TRUE (UiInput::pressKey (rig.grid(), juce::KeyPress ('c', cmd, 0)));
              // The copied notes span 1920 ticks, so pasted at 1800 they would reach 3720, far
              // past the next clip's start at 1920.
              rig.hub->getTransport().seek (1800);
              ASSERT_TRUE (UiInput::pressKey (rig.grid(), juce::KeyPress ('v', cmd, 0)));
          } },
        { "every note nudged right", [] (RollRig& rig)
          {
              // The last note ends at 1920, exactly where the next clip begins, so even the
              // smallest move to the right is too far.
              rig.grid().selectAllNotes();
              ASSERT_TRUE (UiInput::pressKey (rig.grid(), juce::KeyPress (juce::KeyPress::rightKey)));
          } },
        { "the first clip's last note dragged right", [] (RollRig& rig)
          {
              auto& grid = rig.grid();
              // Takes hold of the note at its middle, 120 ticks into its 240, so the drag moves it
              // and does not start at an edge.
              const juce::Point<int> from ((int) grid.tickToX (1680 + 120), grid.pitchToY (62) + 5);
              // The difference of two positions turns 240 ticks into pixels, whatever the scroll
              // is.
              UiInput::drag (grid, from, from + juce::Point<int> ((int) grid.tickToX (240) - (int) grid.tickToX (0), 0), 4);
          } },
    };
    for (const bool japanese : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            const ScopedLanguage language (japanese);
            // Three clips side by side, a bar each, each with a note up to its end.
            auto song = rollSongOf ({ { 60, 0, 240 }, { 62, 1680, 240 } });
            for (const auto start : { 1920, 3840 })
            {
                // A copy, not a reference: push_back below may move the vector's elements.
                auto clip = song.tracks[0].clips[0];
                clip.id = "clip-" + juce::String (start);
                clip.startTick = start;
                // Note ids get the clip's id in front, so the copied clips do not repeat the ids
                // of the first one.
                for (auto& note : clip.notes)
                    note.id = clip.id + note.id;
                song.tracks[0].clips.push_back (clip);
            }
            RollRig rig (std::move (song));
            // The whole song is compared as text, so a change to a neighbouring clip or to a
            // length would be noticed as well.
            const auto before = rig.song().toJson();
            c.act (rig);

            EXPECT_EQ (rig.song().toJson(), before);
            EXPECT_FALSE (rig.song().canUndo());
            EXPECT_EQ (rig.hub->getStatusMessage(),
                       japanese ? juce::String::fromUTF8 ("ノートが同じトラックの次のクリップに重なるため、変更しませんでした。")
                                : juce::String ("The notes would run into the next clip of their track: nothing was changed."));
        }
}

// A chord from the chord helper is one grid step long: in a 3/4 bar-long clip, a whole-bar chord
// would run into the next clip of the track and is refused as the other note edits are, while a
// quarter-note chord fits and goes in as one undo step.
TEST (PianoRoll, AChordThatWouldRunIntoTheNextClipIsRefused)
{
    // gridKey is the digit pressed with Alt, which sets the chord's length; fits says whether the
    // insertion should go through.
    struct Case { char gridKey; bool fits; };
    for (const auto& c : { Case { '1', false }, Case { '2', true } })
    {
        SCOPED_TRACE (juce::String ("Alt+") + c.gridKey);
        auto song = rollSongOf ({ { 60, 0, 480 } });
        song.timeSigNumerator = 3;
        // Three quarters of 480 ticks make 1440, so this clip fills one 3/4 bar and the next one
        // begins right at its end.
        song.tracks[0].clips[0].lengthTick = 1440;
        auto next = song.tracks[0].clips[0];
        next.id = "next";
        next.startTick = 1440;
        next.notes[0].id = "next-note";
        song.tracks[0].clips.push_back (next);
        RollRig rig (std::move (song));
        auto& grid = rig.grid();
        ASSERT_TRUE (UiInput::pressKey (grid, juce::KeyPress (c.gridKey, alt, 0)));
        // Opens the chord panel, whose first row is clicked below.
        ASSERT_TRUE (UiInput::pressKey (grid, juce::KeyPress ('k', cmd, 0)));
        // On the quarter grid the chord starts on the line before the playhead: 1200 goes down to
        // 960, and 960 + 480 ends at 1440, just inside the clip.
        rig.hub->getTransport().seek (1200);
        const auto before = rig.song().toJson();

        UiInput::click (grid, grid.getChordRowBounds (0).getCentre());
        const auto& clips = rig.song().tracks[0].clips;
        ASSERT_EQ (clips.size(), 2u);
        if (c.fits)
        {
            // The clip's own note and the three of the triad.
            EXPECT_EQ (clips[0].notes.size(), 4u) << "the triad went into the first clip";
            // The clip keeps its length, as the chord ends exactly at its edge.
            EXPECT_EQ (clips[0].lengthTick, 1440);
            EXPECT_TRUE (rig.song().canUndo());
            EXPECT_TRUE (rig.hub->getStatusMessage().isEmpty());
        }
        else
        {
            EXPECT_EQ (rig.song().toJson(), before);
            EXPECT_FALSE (rig.song().canUndo());
            EXPECT_EQ (rig.hub->getStatusMessage(), "The notes would run into the next clip of their track: nothing was changed.");
        }
    }
}

// The ruler places the playhead at the exact tick clicked; snapping happens at the paste, to the
// nearest line of the grid set at that moment.
TEST (PianoRoll, CtrlVAfterARulerClickPastesOnTheGridInForce)
{
    RollRig rig (rollSongOf ({ { 60, 0, 240 } }));
    auto& roll = rig.roll();
    auto& grid = rig.grid();
    roll.setView (0, 0, 0.125f);
    ASSERT_EQ (grid.snapTicks, 120);

    struct Case { int rulerX, grid, pasted; };
    // x 140 is tick 800: 80 past a 1/16 line, 40 before the next; 80 past a 1/8 line; 800 past a bar.
    // x 139 is tick 792 (nearer 840), x 133 tick 744 (nearer 720).
    const Case cases[] = { { 140, 120, 840 }, { 140, 240, 720 }, { 140, 1920, 0 }, { 139, 120, 840 }, { 133, 120, 720 } };
    for (const auto& c : cases)
    {
        // Set directly on the grid, so each case chooses its step without going through the keys
        // or the box.
        grid.snapTicks = c.grid;
        grid.clearSelection();
        // A note is named by track, clip and position in the clip. Clearing first drops what the
        // previous paste may have left selected.
        grid.addToSelection ({ 0, 0, 0 });
        ASSERT_TRUE (UiInput::pressKey (grid, juce::KeyPress ('c', cmd, 0)));
        UiInput::click (roll, { c.rulerX, 66 });
        // Guards the case itself: if the seek had snapped already, the paste would land on a line
        // without doing any rounding.
        ASSERT_NE (rig.hub->getTransport().getPlayheadTick() % c.grid, 0) << "the playhead stands off the grid";
        ASSERT_TRUE (UiInput::pressKey (grid, juce::KeyPress ('v', cmd, 0)));
        const auto& notes = rig.song().tracks[0].clips[0].notes;
        EXPECT_EQ (notes.back().startTick, c.pasted) << "x " << c.rulerX << ", grid " << c.grid;
        // Takes the pasted note out again so the next case starts from one note. The undo goes to
        // the song directly, so the hub is told by hand.
        rig.song().undo();
        rig.hub->projectChanged();
    }
}

// Reads the drawn pixels, since the lines exist only in the picture: first in the ruler, then in
// the grid.
TEST (PianoRoll, BarLinesAndNumbersFollowTheSongsMetre)
{
    // At 0.125 pixels per tick the ruler's tick t lies at x 40 + t / 8; a bar line rises to y 62,
    // a beat line only from y 70.
    struct Case { int numerator, denominator; std::vector<int> bars, beats; };
    // A bar is the numerator times the beat, and the beat is 1920 divided by the denominator: 6/8
    // gives 6 * 240 = 1440, so its beats stand 240 apart.
    const Case cases[] = {
        { 2, 4, { 960, 1920, 2880 }, { 480, 1440 } },
        { 6, 8, { 1440, 2880 }, { 240, 720, 1200 } },
        { 4, 4, { 1920, 3840 }, { 480, 960, 1440 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.numerator) + "/" + juce::String (c.denominator));
        auto song = rollSongOf ({ { 100, 0, 240 } });
        song.timeSigNumerator = c.numerator;
        song.timeSigDenominator = c.denominator;
        RollRig rig (std::move (song));
        auto& roll = rig.roll();
        roll.setView (0, 0, 0.125f);
        const auto image = UiInput::snapshot (roll);
        // The ticks used are multiples of 8, so the division leaves no remainder: tick 1440 lies
        // at x 220.
        const auto rulerX = [] (int tick) { return 40 + tick / 8; };
        // A line is told from the background by comparing it with the pixel 3 to its left. Beats
        // are at least 30 pixels apart, so that pixel does not belong to another line.
        const auto marked = [&image] (int x, int y) { return image.getPixelAt (x, y) != image.getPixelAt (x - 3, y); };
        for (const auto bar : c.bars)
            EXPECT_TRUE (marked (rulerX (bar), 62)) << "a bar line at " << bar;
        for (const auto beat : c.beats)
        {
            EXPECT_FALSE (marked (rulerX (beat), 62)) << "no bar line at " << beat;
            EXPECT_TRUE (marked (rulerX (beat), 75)) << "a beat line at " << beat;
        }

        // The grid's bar lines stand out from its beat lines, on one row away from the notes.
        const auto gridImage = UiInput::snapshot (rig.grid());
        // 7 is half the row height of 14, so the sample is taken in the middle of the row; the
        // song's only note is at pitch 100.
        const auto y = rig.grid().pitchToY (120) + 7;
        const auto colourAt = [&] (int tick) { return gridImage.getPixelAt (juce::roundToInt (rig.grid().tickToX (tick)), y); };
        // The first bar line's colour serves as the measure, so the test does not depend on
        // particular colour values.
        for (const auto bar : c.bars)
            EXPECT_EQ (colourAt (bar), colourAt (c.bars.front())) << bar;
        for (const auto beat : c.beats)
            EXPECT_NE (colourAt (beat), colourAt (c.bars.front())) << beat;
    }
}

//==============================================================================
TEST (PianoRollQuantize, AmountIsHeldToItsRangeAndEmptyMeansFull)
{
    // With the note at 130 and the grid at 120, a full quantise moves it to 120 and an amount of 0
    // leaves it at 130. 250 is cut to 100 and -20 raised to 0.
    struct Case { const char* amount; int start, sliderValue; };
    for (const auto& c : { Case { "250", 120, 100 }, Case { "-20", 130, 0 }, Case { "", 120, 100 } })
    {
        RollRig rig (rollSongOf ({ { 60, 130, 100 } }));
        rig.grid().addToSelection ({ 0, 0, 0 });
        rig.roll().getQuantizeButton().triggerClick();
        // The click is only posted, so the box appears while messages are being pumped.
        TestSupport::pumpMessagesUntil ([] { return UiInput::findAlert ("Quantize") != nullptr; }, 5000);
        // Meter item 1 is the song's own, so only the quantise itself could record a step.
        answerQuantize (c.amount, 1);
        EXPECT_EQ (rig.note (0).startTick, c.start) << "amount '" << c.amount << "'";
        // The value shown and kept is the one after the limits are applied, not the text typed
        // into the box.
        EXPECT_EQ ((int) rig.roll().getAmountSlider().getValue(), c.sliderValue) << c.amount;
        EXPECT_EQ (rig.grid().quantizeAmount, c.sliderValue) << c.amount;
        // An amount of 0 leaves the note where it was: no undo step then.
        EXPECT_EQ (rig.song().canUndo(), c.start != 130) << c.amount;
        // For the amount of 0 there is no step to take back; for the others this one call has to
        // empty the history.
        rig.song().undo();
        EXPECT_FALSE (rig.song().canUndo()) << "at most one step: " << c.amount;
    }
}

// The box can change both the metre and the notes. Recorded as two steps, one undo would leave the
// notes restored under the wrong metre.
TEST (PianoRollQuantize, AnotherMeterAndTheQuantiseAreOneUndoStep)
{
    RollRig rig (rollSongOf ({ { 60, 130, 100 } }));
    rig.grid().addToSelection ({ 0, 0, 0 });
    // Chosen in the roll before the box opens; the box has to start with the same grid.
    rig.roll().getGridSelector().setSelectedId (2, juce::sendNotificationSync);
    rig.roll().getQuantizeButton().triggerClick();
    TestSupport::pumpMessagesUntil ([] { return UiInput::findAlert ("Quantize") != nullptr; }, 5000);
    ASSERT_NE (UiInput::findAlert ("Quantize"), nullptr);
    EXPECT_EQ (UiInput::findAlert ("Quantize")->getComboBoxComponent ("grid")->getSelectedId(), 2);
    answerQuantize ("100", 3);
    EXPECT_EQ (rig.song().timeSigNumerator, 3);
    // 130 is past the middle between 0 and 240, so it goes up to 240. On the 1/16 grid it would
    // have gone to 120, which shows that the chosen grid was used.
    EXPECT_EQ (rig.note (0).startTick, 240) << "on the 1/8 grid";

    rig.song().undo();
    EXPECT_EQ (rig.note (0).startTick, 130);
    EXPECT_EQ (rig.song().timeSigNumerator, 4) << "one Undo takes back the whole answer of the box";
    EXPECT_FALSE (rig.song().canUndo());

    // The song's own meter (the first item) records nothing of its own.
    rig.hub->projectChanged();
    // The selection is made anew, so the second box again finds the note selected after the undo.
    rig.grid().clearSelection();
    rig.grid().addToSelection ({ 0, 0, 0 });
    rig.roll().showQuantizeDialog();
    TestSupport::pumpMessagesUntil ([] { return UiInput::findAlert ("Quantize") != nullptr; }, 5000);
    answerQuantize ("100", 1);
    // One undo takes back the quantise; if choosing the same metre had recorded a step, something
    // would be left to undo.
    rig.song().undo();
    EXPECT_FALSE (rig.song().canUndo());
}

// An empty selection leads to a different box, whose call returns only after it has been closed.
TEST (PianoRollQuantize, WithoutSelectedNotesTheClipWideBoxOpens)
{
    RollRig rig (rollSongOf ({ { 60, 130, 100 } }));
    // Stays empty if no box is found, and then the check on its text fails.
    juce::String message;
    // The clip-wide box waits in a modal loop: it is answered from inside it.
    juce::MessageManager::callAsync ([&message]
    {
        if (auto* box = UiInput::findAlert ("Quantize"))
            message = UiInput::messageOf (*box);
        UiInput::closeAlerts();
    });
    rig.roll().showQuantizeDialog();
    EXPECT_TRUE (message.contains ("clip notes")) << message;
    EXPECT_EQ (rig.note (0).startTick, 130) << "cancelled";
}

//==============================================================================
TEST (VelocityLane, MapsHeightToVelocityAndEditsTheColumnUnderThePointer)
{
    // A chord at 0 and single notes at 480 and 960; 0.125 px per tick puts them at x 0, 60 and 120, 30 wide.
    RollRig rig (rollSongOf ({ { 60, 0, 240 }, { 64, 0, 240 }, { 67, 0, 240 }, { 62, 480, 240 }, { 65, 960, 240 } }));
    // The lane belongs to the same roll, so setting the roll's view also fixes where its columns
    // lie.
    auto& lane = rig.roll().getVelocityLane();
    rig.roll().setView (0, 0, 0.125f);
    // The heights below hold only for a lane of 46 pixels.
    ASSERT_EQ (lane.getHeight(), 46);

    // Velocity runs in a straight line from 127 at y 2 to 1 at y 44 and is held at those values
    // beyond. y 23 is halfway: 127 - 126 / 2 = 64.
    struct YCase { int y, velocity; };
    for (const auto& c : { YCase { 2, 127 }, YCase { 0, 127 }, YCase { 44, 1 }, YCase { 46, 1 }, YCase { 23, 64 } })
        EXPECT_EQ (lane.velocityFromY (c.y), c.velocity) << c.y;

    const auto velocities = [&rig] { return rig.velocities(); };
    const auto before = velocities();

    // A press where no column lies changes nothing and records nothing.
    UiInput::click (lane, { 45, 23 });
    EXPECT_EQ (velocities(), before);
    EXPECT_FALSE (rig.song().canUndo());

    // One selected note of the chord: only it changes.
    rig.grid().addToSelection ({ 0, 0, 1 });
    UiInput::click (lane, { 3, 2 });
    EXPECT_EQ (velocities(), (std::vector<int> { before[0], 127, before[2], before[3], before[4] }));
    rig.song().undo();
    EXPECT_FALSE (rig.song().canUndo());

    // None selected: the whole chord.
    rig.grid().clearSelection();
    UiInput::click (lane, { 3, 44 });
    EXPECT_EQ (velocities(), (std::vector<int> { 1, 1, 1, before[3], before[4] }));
    rig.song().undo();

    // A sideways sweep sets the notes passed; the gesture is one undo step.
    UiInput::mouseDown (lane, { 3, 23 });
    UiInput::dragTo (lane, { 62, 23 });
    UiInput::dragTo (lane, { 122, 2 });
    UiInput::mouseUp (lane, { 122, 2 });
    EXPECT_EQ (velocities(), (std::vector<int> { 127, 127, 127, 64, 127 }));
    rig.song().undo();
    EXPECT_EQ (velocities(), before);
    EXPECT_FALSE (rig.song().canUndo());

    // A note shorter than six pixels is still hit six pixels wide.
    rig.note (3).durationTick = 10;
    EXPECT_EQ (lane.findNotesAtX (65).size(), 1u);
    EXPECT_TRUE (lane.findNotesAtX (66).empty());
}

// The undo comes while the button is still down. If the sweep went on afterwards, it would write
// into the restored song and throw away the redo step.
TEST (VelocityLane, AnUndoDuringASweepEndsItAndTheRestOfTheSweepChangesNothing)
{
    RollRig rig (rollSongOf ({ { 60, 0, 240 }, { 62, 480, 240 }, { 65, 960, 240 } }));
    auto& lane = rig.roll().getVelocityLane();
    rig.roll().setView (0, 0, 0.125f);
    const auto velocities = [&rig] { return rig.velocities(); };
    const auto before = velocities();

    UiInput::mouseDown (lane, { 3, 2 });
    UiInput::dragTo (lane, { 62, 2 });
    ASSERT_EQ (velocities(), (std::vector<int> { 127, 127, before[2] }));
    // Sent to the main component's own key handler, the way Ctrl+Z arrives while the mouse is held
    // over the lane.
    ASSERT_TRUE (rig.hub->keyPressed (juce::KeyPress ('z', cmd, 0)));
    EXPECT_EQ (velocities(), before) << "the undo takes the sweep back";

    // This would set the last note to 1 if the sweep were still running.
    UiInput::dragTo (lane, { 122, 44 });
    UiInput::mouseUp (lane, { 122, 44 });
    EXPECT_EQ (velocities(), before) << "the rest of the sweep writes nothing";
    EXPECT_FALSE (rig.song().canUndo());
    EXPECT_TRUE (rig.song().canRedo()) << "the sweep can still be redone";
}

//==============================================================================
TEST (NoteToolStrip, ButtonsAnswerOnlyOnThemselvesAndAlwaysCallBack)
{
    // The strip needs no notes, so the clip is left empty.
    RollRig rig (rollSongOf ({}));
    auto& strip = rig.roll().getToolStrip();
    std::vector<NoteEditTool> calls;
    // Replaces the callback the strip had, so this test watches the strip alone; the next test
    // leaves it in place and checks that the grid follows.
    strip.onToolChanged = [&calls] (NoteEditTool tool) { calls.push_back (tool); };

    // calls is the running total after the click, not the number for that click alone.
    struct Case { juce::Point<int> at; NoteEditTool active; size_t calls; };
    // The first four points miss the buttons, by a single pixel at x 43, since x 44 already hits
    // the Pencil. They must neither change the tool nor call back.
    const Case cases[] = {
        { { 42, 14 }, NoteEditTool::Select, 0 }, { { 43, 14 }, NoteEditTool::Select, 0 },
        { { 50, 1 }, NoteEditTool::Select, 0 }, { { 120, 14 }, NoteEditTool::Select, 0 },
        { { 44, 14 }, NoteEditTool::Pencil, 1 }, { { 113, 25 }, NoteEditTool::Eraser, 2 },
    };
    for (const auto& c : cases)
    {
        UiInput::click (strip, c.at);
        EXPECT_EQ (strip.getActiveTool(), c.active) << c.at.toString();
        EXPECT_EQ (calls.size(), c.calls) << c.at.toString();
    }
    strip.setActiveTool (NoteEditTool::Eraser);
    EXPECT_EQ (calls.size(), 3u) << "the active tool again still calls back";
}

// Here the strip keeps its own callback, so a click has to reach the grid's tool.
TEST (NoteToolStrip, ToolChangesReachTheGridAndBlackKeysAreSixTenthsWide)
{
    RollRig rig (rollSongOf ({}));
    UiInput::click (rig.roll().getToolStrip(), { 60, 14 });
    EXPECT_EQ (rig.grid().getTool(), NoteEditTool::Pencil);

    auto& keyboard = rig.roll().getKeyboard();
    // The width is checked first because the black key width, six tenths of 40, and the sampled
    // pixels depend on it.
    ASSERT_EQ (keyboard.getWidth(), 40);
    EXPECT_EQ (PianoKeyboardComponent::blackKeyWidth (40), 24);
    // Pitch 61 (C#4) in view: its row is dark up to x 23 and light from x 24.
    keyboard.scrollY = (127 - 61) * 14 - 20;
    const auto image = UiInput::paintEntire (keyboard);
    EXPECT_LT (image.getPixelAt (22, 27).getBrightness(), 0.3f);
    EXPECT_GT (image.getPixelAt (25, 27).getBrightness(), 0.7f);
}

//==============================================================================
TEST (ChordHelper, InsertsTheClickedTriadOfTheKeyAtThePlayhead)
{
    // row counts the chords of the scale from 0, so row 4 in C major is the triad on G: 67, 71,
    // 74.
    struct Case { int key; const char* scale; int row; int pitches[3]; };
    // The root stays within one octave from 60: in B major row 6 is 11 + 11 = 22 semitones up,
    // which wraps to 10 and gives 70. The dorian case uses the minor table.
    const Case cases[] = {
        { 0, "major", 4, { 67, 71, 74 } },
        { 9, "minor", 0, { 69, 72, 76 } },
        { 11, "major", 6, { 70, 73, 76 } },
        { 2, "dorian", 1, { 64, 67, 70 } },
    };
    for (const auto& c : cases)
    {
        RollRig rig (rollSongOf ({}, 960));
        rig.song().keyRootNote = c.key;
        rig.song().scale = c.scale;
        auto& grid = rig.grid();
        grid.showChordPanel = true;
        // The clip starts at 960, so the playhead is 40 ticks into it, and the chord goes to the
        // grid line before that, at 0.
        rig.hub->getTransport().seek (1000);
        UiInput::click (grid, grid.getChordRowBounds (c.row).getCentre());

        const auto& notes = rig.song().tracks[0].clips[0].notes;
        ASSERT_EQ (notes.size(), 3u) << c.scale << " row " << c.row;
        // The three notes start together, each one grid step of 120 long.
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (notes[(size_t) i].pitch, c.pitches[i]) << c.scale << " row " << c.row;
            EXPECT_EQ (notes[(size_t) i].startTick, 0) << "1000 in a clip at 960, on the 120 grid";
            EXPECT_EQ (notes[(size_t) i].durationTick, 120);
            EXPECT_EQ (notes[(size_t) i].velocity, 90);
        }
        EXPECT_EQ (grid.getSelection().size(), 3u);
        rig.song().undo();
        EXPECT_TRUE (rig.song().tracks[0].clips[0].notes.empty()) << "one undo step";
    }
    // Compares addresses: scales share one of two tables, and the function returns a reference to
    // the table itself, not a copy.
    EXPECT_EQ (&NoteGridComponent::getChordsForScale ("dorian"), &NoteGridComponent::kMinorChords);
    EXPECT_EQ (&NoteGridComponent::getChordsForScale ("lydian"), &NoteGridComponent::kMajorChords);
    EXPECT_EQ (&NoteGridComponent::getChordsForScale (""), &NoteGridComponent::kMajorChords);
}

// Covers the panel's surroundings: presses that hit no row, a playhead beyond the clips, and a
// playhead beyond what a song can hold.
TEST (ChordHelper, MakesAClipPastTheSongAndIgnoresPressesOffItsRows)
{
    RollRig rig (rollSongOf ({ { 60, 0, 240 } }));
    auto& grid = rig.grid();
    grid.showChordPanel = true;
    const auto panel = grid.getChordPanelBounds();

    // The title and the gaps between rows do nothing, and no rubber band starts behind the panel.
    for (const auto& at : { juce::Point<int> (panel.getX() + 20, 18), juce::Point<int> (panel.getX() + 20, 30 + 22 + 1) })
    {
        UiInput::mouseDown (grid, at);
        // The drag leaves the panel for the open grid, where a rubber band would show if the press
        // had passed through.
        UiInput::dragTo (grid, at + juce::Point<int> (-300, 200));
        EXPECT_EQ (grid.getDragMode(), NoteGridComponent::NoteDragMode::None);
        UiInput::mouseUp (grid, at + juce::Point<int> (-300, 200));
    }
    EXPECT_EQ (rig.song().tracks[0].clips.size(), 1u);
    EXPECT_FALSE (rig.song().canUndo());

    // Beyond every clip: a new 16-quarter clip from the bar holding the playhead.
    rig.hub->getTransport().seek (20000);
    UiInput::click (grid, grid.getChordRowBounds (0).getCentre());
    ASSERT_EQ (rig.song().tracks[0].clips.size(), 2u);
    const auto& clip = rig.song().tracks[0].clips[1];
    // 20000 lies in the bar that starts at 10 * 1920 = 19200.
    EXPECT_EQ (clip.startTick, 19200);
    EXPECT_EQ (clip.lengthTick, 16 * 480);
    ASSERT_EQ (clip.notes.size(), 3u);
    // The playhead is 800 ticks into the new clip, and the grid line of 120 before it is 720. The
    // nearest line would have been 840, so the chord rounds down.
    EXPECT_EQ (clip.notes[0].startTick, 720);

    // A playhead past the last tick a song stores puts the chord at the song's end, not beyond it.
    rig.hub->getTransport().seek (std::numeric_limits<int>::max());
    UiInput::click (grid, grid.getChordRowBounds (0).getCentre());
    // The start is widened to 64 bits before adding, so the check itself cannot overflow near the
    // largest int.
    for (const auto& c : rig.song().tracks[0].clips)
        for (const auto& note : c.notes)
            EXPECT_LE ((std::int64_t) c.startTick + note.startTick, TickMath::kMaxTick);
}
