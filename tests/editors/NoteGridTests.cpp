/*
 * Exercises the piano roll's note grid inside a real main component, mostly by sending it
 * synthetic mouse and key input and then reading the song model, the selection and the undo
 * history. GridRig loads a small song, waits for the rebuild, brings the MIDI editor page to the
 * front and fixes zoom and scroll, so a tick and a pitch translate into a known pixel. Notes are
 * built by SongBuilders, addressed by NoteRef as track, clip and note index, and changed either
 * through the grid or directly in the model between steps. Many tests run a table of cases, some
 * on one rig whose state carries over and others on a fresh rig for each case. The double-click
 * timeout is process-wide state: the rig sets it to zero, tests that need double-clicks raise it
 * after building the rig, and the destructor puts it back.
 */
#include "editors/NoteGridComponent.h"
#include "editors/PianoRollComponent.h"
#include "editors/TimelineComponent.h"
#include "model/ProjectUndoManager.h"
#include "model/TickMath.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/TestSupport.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

#include <functional>

using NoteRef = NoteGridComponent::NoteRef;

namespace
{
    using UiInput::cmd;
    using UiInput::shift;
    using UiInput::alt;

    /** The real main component in a window with its MIDI-editor page in front, holding a song whose
        tracks all lie in the first tab; track 0 selected. The grid shows 0.1 pixels per tick (120
        ticks are 12 pixels) with pitch 72 in the top row. */
    struct GridRig
    {
        // The order matters: tabs must exist before the song is moved into the hub, the hub must
        // be told of the new song before the wait, and the track selection and page layout come
        // after the rebuild so that they apply to the finished components.
        explicit GridRig (MusicProject song) : hub (UiTestSupport::HeadlessMain::inWindow())
        {
            // Presses that follow each other on one spot are separate gestures here, not double-clicks.
            juce::MouseEvent::setDoubleClickTimeout (0);
            // Row height is a global, and the tests hard-code 14 pixels a row, with 7 as the
            // middle of a row in at(). Another value would put presses and expected pitches in the
            // wrong rows.
            g_pianoNoteHeight = 14;
            song.ensureTabsExist();
            hub->getProject() = std::move (song);
            hub->projectChanged();
            // The rebuild finishes through the message loop, so messages have to be pumped here;
            // without the wait the following calls would meet a project that is still being
            // rebuilt.
            TestSupport::pumpMessagesUntil ([this] { return ! hub->isRebuildInProgress(); }, 30000);
            hub->setSelectedTrackIndex (0);
            hub->getTimeline()->setVisible (false);
            hub->getMidiEditorPage()->setVisible (true);
            hub->getMidiEditorPage()->toFront (false);
            // Pitch 72 lies 55 rows below pitch 127, so a scroll of 55 * 14 = 770 pixels puts it
            // at the top. Presses on much lower or higher pitches need another view() call first.
            view ((127 - 72) * 14, 0.1f);
        }

        /** Scrolls the piano roll (the grid takes its offsets from it) to the left edge at a zoom. */
        void view (int scrollY, float pixelsPerTick = 0.1f) { hub->getMidiEditorPage()->setView (0, scrollY, pixelsPerTick); }

        // The timeout is static in JUCE and outlives the rig, so leaving it at zero would switch
        // off double-clicks for whatever test runs next in the same process.
        ~GridRig() { juce::MouseEvent::setDoubleClickTimeout (kDoubleClickMs); }

        // Tests that send real double-clicks set this value themselves, after the constructor has
        // set the timeout to zero.
        static constexpr int kDoubleClickMs = 400;

        // Fetched from the hub at each call instead of being cached. Tests that keep the returned
        // reference rely on the page living as long as the rig.
        NoteGridComponent& grid()   { return hub->getMidiEditorPage()->getNoteGrid(); }
        MusicProject& song()        { return hub->getProject(); }
        // The arguments run note, clip, track, the reverse of NoteRef's track, clip, note, so note
        // (1, 0, 3) is NoteRef { 3, 0, 1 }. Indices are not checked, and the returned reference
        // must not be kept across an edit that adds or removes notes.
        MusicNote& note (int n, int clip = 0, int track = 0) { return song().tracks[(size_t) track].clips[(size_t) clip].notes[(size_t) n]; }
        /** The grid point of a tick (absolute) in the middle of a pitch's row. */
        juce::Point<int> at (int tick, int pitch) { return { juce::roundToInt (grid().tickToX (tick)), grid().pitchToY (pitch) + 7 }; }

        UiTestSupport::HeadlessMain hub;
    };

    // Builds one track with one clip. A note spec reads pitch, start tick, duration, then
    // optionally velocity and id; starts are relative to the clip, so clipStart shifts the notes
    // on the timeline without changing their numbers.
    MusicProject gridSongOf (std::initializer_list<SongBuilders::NoteSpec> notes, int clipStart = 0)
    {
        auto song = SongBuilders::emptySong();
        song.tracks.push_back (SongBuilders::track (notes, clipStart));
        return song;
    }

    // Gives a braced list a type, which EXPECT_EQ cannot deduce by itself, and the call's
    // parentheses keep the commas in the list from splitting the macro's arguments. Comparing the
    // vectors checks the order of the selection too.
    std::vector<NoteRef> refs (std::initializer_list<NoteRef> list) { return list; }
}

TEST (NoteGrid, MapsPixelsTicksAndPitchesAndSizesHandles)
{
    GridRig rig (gridSongOf ({ { 60, 0, 30 }, { 62, 0, 100 }, { 64, 0, 300 } }));
    auto& grid = rig.grid();
    // At 0.08 pixels a tick the three notes become 2.4, 8 and 24 pixels wide, one for each way of
    // sizing the handles. Scroll 0 puts pitch 127 at y 0.
    rig.view (0, 0.08f);

    // Positions outside the 128 rows clamp to the nearest pitch: above the top gives 127, and y
    // 1832, which is 40 pixels below the last row, gives 0.
    EXPECT_EQ (grid.yToPitch (-5), 127);
    EXPECT_EQ (grid.yToPitch (0), 127);
    EXPECT_EQ (grid.yToPitch (128 * 14 + 40), 0);
    EXPECT_EQ (grid.pitchToY (127), 0);

    // A negative tick snaps to 0, and a grid of 0 turns snapping off, so 250 comes back unchanged.
    struct SnapCase { int tick, grid, snapped; };
    for (const auto& c : { SnapCase { -50, 120, 0 }, { 250, 120, 240 }, { 250, 0, 250 } })
        EXPECT_EQ (NoteGridComponent::snapTick (c.tick, c.grid), c.snapped) << c.tick << " on " << c.grid;
    // Deltas round to the nearest step of the 120-tick grid with halves going away from zero: 60
    // becomes 120 and -60 becomes -120, while 59 falls back to 0. 181 is just over one and a half
    // steps and becomes 240.
    struct DeltaCase { int delta, snapped; };
    for (const auto& c : { DeltaCase { 60, 120 }, { -60, -120 }, { 59, 0 }, { 181, 240 } })
        EXPECT_EQ (grid.snapDelta (c.delta), c.snapped) << c.delta;

    // 30 ticks are 2.4 px: hit and drawn 4 px wide, without handles.
    float x = 0, w = 0;
    ASSERT_TRUE (grid.getNoteXBounds ({ 0, 0, 0 }, x, w));
    EXPECT_FLOAT_EQ (w, 4.0f);
    // Three pixels below the top of the row, so the y of the hit tests is inside pitch 60 and only
    // x decides the result.
    const auto row60 = grid.pitchToY (60) + 3;
    EXPECT_EQ (grid.findNoteAtTrack (0, 3, row60), (NoteRef { 0, 0, 0 }));
    // The hit area is half open: x 3 is the last pixel of the 4-pixel note and x 4 already misses.
    // A miss is reported by a track index of -1.
    EXPECT_EQ (grid.findNoteAtTrack (0, 4, row60).trackIndex, -1);
    EXPECT_FALSE (grid.isOnResizeHandle ({ 0, 0, 0 }, 3));
    // The clip has three notes, so index 9 is out of range and must be answered with false rather
    // than read.
    EXPECT_FALSE (grid.getNoteXBounds ({ 0, 0, 9 }, x, w));

    // 100 ticks are 8 px: a 3 px end handle, no start handle; 300 ticks are 24 px: 8 px at both ends.
    struct HandleCase { int note, x; bool end, start; };
    // Both edges of a handle count as hits. On the 8-pixel note the end handle covers x 5 to 8; on
    // the 24-pixel note the start handle covers 0 to 8 and the end handle 16 to 24, which leaves x
    // 9 to 15 for moving the note.
    const HandleCase handles[] = { { 1, 5, true, false }, { 1, 4, false, false }, { 1, 8, true, false }, { 1, 0, false, false }, { 1, 3, false, false },
                                   { 2, 0, false, true }, { 2, 8, false, true }, { 2, 9, false, false }, { 2, 16, true, false }, { 2, 24, true, false } };
    for (const auto& c : handles)
    {
        EXPECT_EQ (grid.isOnResizeHandle ({ 0, 0, c.note }, c.x), c.end) << "note " << c.note << " x " << c.x;
        EXPECT_EQ (grid.isOnStartHandle ({ 0, 0, c.note }, c.x), c.start) << "note " << c.note << " x " << c.x;
    }
    EXPECT_FLOAT_EQ (NoteGridComponent::resizeHandleWidth (8.0f), 3.0f);
    EXPECT_FLOAT_EQ (NoteGridComponent::resizeHandleWidth (24.0f), 8.0f);

    rig.song().tracks[0].clips[0].notes.clear();
    // The row of pitch 60 starts at (127 - 60) * 14 = 938; taking off half of the 300-pixel view
    // gives 788.
    EXPECT_EQ (grid.getSuggestedScrollYForAllTracks (300), 788) << "no notes: pitch 60 in the middle";
    EXPECT_EQ (grid.getSuggestedScrollXForAllTracks(), 0);
}

// Tick 2000 lies past the clip's end at 1920, so the placement has to create a clip; the second
// half checks that the tab test comes before any clip is made.
TEST (NoteGrid, PlacesNotesInAFoundOrNewClipOnlyOnTheActiveTab)
{
    auto song = gridSongOf ({});
    song.tracks[0].clips[0].lengthTick = 1920;
    song.tracks.push_back (SongBuilders::track ({}));
    GridRig rig (std::move (song));
    auto& grid = rig.grid();

    // Filled by placeNewNoteAt with the position of the new note, including the index of a clip
    // created on the way.
    NoteRef placed;
    ASSERT_TRUE (grid.placeNewNoteAt (0, 2000, 64, placed));
    const auto& clips = rig.song().tracks[0].clips;
    ASSERT_EQ (clips.size(), 2u);
    EXPECT_EQ (clips[1].name, "Clip");
    // The new clip starts on the bar line at or before the note and is four bars of 1920 ticks
    // long. The note itself goes to the start of the cell it was placed in: 2000 is 80 ticks into
    // the clip, which gives 0, where rounding to the nearest step would have given 120.
    EXPECT_EQ (clips[1].startTick, 1920);
    EXPECT_EQ (clips[1].lengthTick, 7680);
    EXPECT_EQ (placed, (NoteRef { 0, 1, 0 }));
    EXPECT_EQ (clips[1].notes[0].startTick, 0);
    EXPECT_EQ (clips[1].notes[0].durationTick, 120);

    // A track outside the active tab takes no note and gets no clip.
    auto& tabs = rig.song().tabs;
    tabs[0].trackIndices = { 0 };
    // Copying the first tab keeps its other fields filled in; just the track list is replaced,
    // which moves track 1 out of the active tab.
    tabs.push_back (tabs[0]);
    tabs.back().trackIndices = { 1 };
    // The refusal below proves nothing unless track 1 really is outside the active tab, so this is
    // asserted first.
    ASSERT_FALSE (grid.isTrackEditableInActiveTab (1));
    EXPECT_FALSE (grid.placeNewNoteAt (1, 0, 60, placed));
    EXPECT_EQ (rig.song().tracks[1].clips.size(), 1u);
    EXPECT_TRUE (rig.song().tracks[1].clips[0].notes.empty());

    // Notes erased elsewhere leave no stale refs after the next paint.
    grid.selectAllNotes();
    ASSERT_EQ (grid.getSelection().size(), 1u);
    rig.song().tracks[0].clips[1].notes.clear();
    // Painting is what drops refs whose notes are gone. Between the direct change to the model and
    // this paint the selection still holds an index past the end of the note list.
    UiInput::paintEntire (grid);
    EXPECT_TRUE (grid.getSelection().empty());
}

// Sets up one rig and checks three read-only answers on it: whether a track is drawn, whether a
// note sounds at a playhead tick, and how the snap setting is worded.
TEST (NoteGrid, DrawsGhostsOfTheTabAndLightsOnlyAudibleNotes)
{
    // Tracks 0..2 in the active tab, track 3 in another; track 1's clip muted.
    auto song = gridSongOf ({ { 60, 0, 480 } });
    for (int t = 0; t < 3; ++t)
        song.tracks.push_back (SongBuilders::track ({ { 62, 0, 480 } }));
    song.tracks[1].clips[0].clipMuted = true;
    // The tabs have to exist before tab 0 can be edited here; the rig's own call comes too late
    // for that.
    song.ensureTabsExist();
    song.tabs[0].trackIndices = { 0, 1, 2 };
    song.tabs.push_back (song.tabs[0]);
    song.tabs.back().trackIndices = { 3 };
    GridRig rig (std::move (song));
    auto& grid = rig.grid();

    struct DrawCase { bool ghosts; int track; bool drawn; };
    // The selected track 0 is drawn with ghosts on or off, while track 2 depends on the flag.
    // Track 3 is in the other tab, and index 7 is past the song's four tracks; both give false.
    const DrawCase drawCases[] = { { true, 0, true }, { true, 2, true }, { true, 3, false }, { false, 0, true }, { false, 2, false }, { true, 7, false } };
    for (const auto& c : drawCases)
    {
        grid.showGhostNotes = c.ghosts;
        EXPECT_EQ (grid.isTrackDrawn (c.track), c.drawn) << "ghosts " << c.ghosts << ", track " << c.track;
    }

    struct SoundCase { int soloTrack, track, playhead; bool sounding; };
    // The note covers ticks 0 to 479: at 480 it has ended, and a playhead of -1 lights nothing. A
    // solo on track 2 silences track 0, although track 0 is not muted itself.
    const SoundCase soundCases[] = {
        { -1, 0, 100, true }, { -1, 0, 480, false }, { -1, 0, -1, false },
        { -1, 1, 100, false },   // muted clip
        { 2, 0, 100, false }, { 2, 2, 100, true },
    };
    for (const auto& c : soundCases)
    {
        // Solo flags stay in the song from one case to the next, so they are cleared before the
        // case sets its own.
        for (auto& track : rig.song().tracks)
            track.solo = false;
        if (c.soloTrack >= 0)
            rig.song().tracks[(size_t) c.soloTrack].solo = true;
        EXPECT_EQ (grid.isNoteSounding (c.track, 0, 0, c.playhead), c.sounding) << "solo " << c.soloTrack << ", track " << c.track << ", at " << c.playhead;
    }

    struct SnapText { int ppq, snap; const char* text; };
    // The fraction comes from the four-quarter bar divided by the snap: at 480 ticks a quarter,
    // 1920 / 120 = 16, and at 960, 3840 / 120 = 32. 100 does not divide 1920 evenly, so the text
    // falls back to plain ticks.
    const SnapText texts[] = { { 480, 120, "Snap: 1/16" }, { 960, 120, "Snap: 1/32" }, { 480, 100, "Snap: 100t" },
                               { 480, 1920, "Snap: 1 bar" }, { 480, 240, "Snap: 1/8" } };
    for (const auto& c : texts)
    {
        rig.song().ppq = c.ppq;
        grid.snapTicks = c.snap;
        EXPECT_EQ (grid.getSnapText(), c.text);
    }
    const ScopedLanguage japanese (true);
    rig.song().ppq = 480;
    for (const auto& [snap, text] : { std::pair { 120, "スナップ: 1/16" }, std::pair { 1920, "スナップ: 1小節" } })
    {
        grid.snapTicks = snap;
        // A juce::String made directly from a char pointer expects plain ASCII, so the Japanese
        // text has to be decoded as UTF-8 explicitly.
        EXPECT_EQ (grid.getSnapText(), juce::String::fromUTF8 (text));
    }
}

// Uses one rig throughout, so the note indices grow from block to block: two notes at first, three
// after the first duplicate, five after the second and six after the last.
TEST (NoteGrid, QuantisesDuplicatesAndPastesTheSelection)
{
    GridRig rig (gridSongOf ({ { 60, 170, 50 }, { 62, 180, 480 } }));
    auto& grid = rig.grid();

    struct QuantiseCase { int start, length, amount; bool lengths; int newStart, newLength; };
    // At 100 % start 170 goes to 120, and length 50 goes up to 120, since a quantised length is at
    // least one step. At 50 % both go halfway: 170 to 145, and 50 to 85. Start 180 lies exactly
    // between two steps and goes up to 240. With lengths off the duration stays 50.
    const QuantiseCase cases[] = { { 170, 50, 100, true, 120, 120 }, { 170, 50, 50, false, 145, 50 }, { 180, 480, 100, true, 240, 480 },
                                   { 170, 50, 50, true, 145, 85 }, { 0, 170, 100, true, 0, 120 }, { 120, 0, 100, true, 120, 120 } };
    for (const auto& c : cases)
    {
        rig.note (0).startTick = c.start;
        rig.note (0).durationTick = c.length;
        grid.clearSelection();
        grid.addToSelection ({ 0, 0, 0 });
        grid.quantizeSelection (c.amount, c.lengths);
        EXPECT_EQ (rig.note (0).startTick, c.newStart) << c.start << " at " << c.amount << " %";
        EXPECT_EQ (rig.note (0).durationTick, c.newLength) << c.length << " at " << c.amount << " %";
    }

    // A 100-tick note is copied a whole grid step later; a 1.5-beat span with a 1/4 grid, two beats.
    rig.note (0).startTick = 0;
    rig.note (0).durationTick = 100;
    grid.clearSelection();
    grid.addToSelection ({ 0, 0, 0 });
    grid.duplicateSelection();
    ASSERT_EQ (rig.song().tracks[0].clips[0].notes.size(), 3u);
    // The selection's span of 100 is rounded up to one 120-tick step, which is the distance of the
    // copy. The copy is appended to the clip's notes and becomes the selection.
    EXPECT_EQ (rig.note (2).startTick, 120);
    EXPECT_EQ (grid.getSelection(), refs ({ { 0, 0, 2 } }));
    EXPECT_NE (rig.note (2).id, rig.note (0).id);
    grid.snapTicks = 480;
    rig.note (1).startTick = 0;
    rig.note (1).durationTick = 720;
    // Note 2, the copy at tick 120, is still selected, so this makes a selection of two. It
    // reaches from 0 to 720, which rounds up to 960 on the 480 grid; note 3 is the copy of note 2,
    // since copies follow the order of the selection.
    grid.addToSelection ({ 0, 0, 1 });
    grid.duplicateSelection();
    EXPECT_EQ (rig.note (3).startTick - rig.note (2).startTick, 960);

    // Near the song's end a duplicate stays inside it instead of wrapping around.
    rig.note (0).startTick = TickMath::kMaxTick - 50;
    grid.clearSelection();
    grid.addToSelection ({ 0, 0, 0 });
    grid.duplicateSelection();
    // Adding a step to a start 50 ticks below the limit would pass it, so the start is clamped to
    // kMaxTick.
    EXPECT_EQ (rig.note (5).startTick, TickMath::kMaxTick);
    EXPECT_EQ (rig.song().tracks[0].clips[0].lengthTick, TickMath::kMaxTick) << "the clip grows to its notes, within the song's range";
}

// The clipboard remembers the track and relative time of its notes: the two copied notes are 480
// ticks apart and stay so wherever they are pasted.
TEST (NoteGrid, PastesOntoTheCopiedTracksOrTheSelectedOne)
{
    auto song = gridSongOf ({ { 60, 0, 480 } });
    for (int t = 1; t < 4; ++t)
        song.tracks.push_back (SongBuilders::track ({ { 60 + t, 240 * t, 240 } }));
    GridRig rig (std::move (song));
    auto& grid = rig.grid();

    grid.addToSelection ({ 1, 0, 0 });   // at 240
    grid.addToSelection ({ 3, 0, 0 });   // at 720
    grid.copySelectionToClipboard (false);
    ASSERT_EQ (grid.getClipboard().size(), 2u);

    // The earliest copied note lands on the paste tick, 960, and the other 480 ticks later at
    // 1440, each on the track it came from.
    grid.pasteClipboardAt (960);
    EXPECT_EQ (rig.note (1, 0, 1).startTick, 960);
    EXPECT_EQ (rig.note (1, 0, 3).startTick, 1440);
    EXPECT_EQ (grid.getSelection(), refs ({ { 1, 0, 1 }, { 3, 0, 1 } }));

    // Without track 3 its note goes to the selected track.
    rig.song().tracks.pop_back();
    rig.hub->setSelectedTrackIndex (0);
    grid.pasteClipboardAt (960);
    // The note of pitch 63 came from the removed track 3 and still keeps its 480-tick distance, so
    // it shows up on track 0 at 1440. Track 1 still exists and receives its own note as before.
    ASSERT_EQ (rig.song().tracks[0].clips[0].notes.size(), 2u);
    EXPECT_EQ (rig.note (1, 0, 0).pitch, 63);
    EXPECT_EQ (rig.note (1, 0, 0).startTick, 1440);
    EXPECT_EQ (rig.note (2, 0, 1).startTick, 960);

    // Past the track's clips a new four-bar clip from the bar before holds the note, on the grid.
    grid.pasteClipboardAt (4000);
    ASSERT_EQ (rig.song().tracks[1].clips.size(), 2u);
    // 4000 snaps to 3960. The bar line before it is 3840, so the clip starts there and the note
    // sits 120 ticks into it.
    EXPECT_EQ (rig.song().tracks[1].clips[1].startTick, 3840);
    EXPECT_EQ (rig.song().tracks[1].clips[1].lengthTick, 7680);
    EXPECT_EQ (rig.note (0, 1, 1).startTick, 120);

    // Copying nothing empties the clipboard, and "Paste here" goes grey.
    grid.clearSelection();
    // The key is accepted even with nothing selected, and it replaces the clipboard with an empty
    // one instead of leaving the old notes in it.
    ASSERT_TRUE (UiInput::pressKey (grid, juce::KeyPress ('c', cmd, 0)));
    EXPECT_TRUE (grid.getClipboard().empty());
    // Starts as true so that a menu lacking the paste item fails the check as well.
    bool pasteEnabled = true;
    // Kept in a local because the iterator refers to the menu's items and must not outlive them.
    const auto emptyMenu = grid.buildEmptyMenu (480);
    for (juce::PopupMenu::MenuItemIterator it (emptyMenu); it.next();)
        if (it.getItem().itemID == NoteGridComponent::emptyPasteItem)
            pasteEnabled = it.getItem().isEnabled;
    EXPECT_FALSE (pasteEnabled);
    EXPECT_FALSE (grid.keyPressed (juce::KeyPress ('v', cmd, 0))) << "Cmd+V with an empty clipboard is not the grid's";
}

// The tool and the snap carry over from key to key, so the expected values describe the state
// after the whole sequence so far, not the effect of a single key.
TEST (NoteGrid, KeysSwitchToolsSnapAndMoveTheSelectionWithinRange)
{
    GridRig rig (gridSongOf ({ { 120, 60, 240 }, { 5, 960, 240 } }));
    auto& grid = rig.grid();

    struct KeyCase { juce::KeyPress key; NoteEditTool tool; int snap; };
    // The digits pick the timeline's tools by the timeline's numbers (2, 5, 6 and 7 have no note
    // tool and change nothing); Alt and a digit set the grid.
    const KeyCase keys[] = {
        { juce::KeyPress ('3'), NoteEditTool::Pencil, 120 }, { juce::KeyPress ('2'), NoteEditTool::Pencil, 120 },
        { juce::KeyPress ('4'), NoteEditTool::Eraser, 120 }, { juce::KeyPress ('5'), NoteEditTool::Eraser, 120 },
        { juce::KeyPress ('1'), NoteEditTool::Select, 120 }, { juce::KeyPress ('7'), NoteEditTool::Select, 120 },
        { juce::KeyPress ('5', alt, 0), NoteEditTool::Select, 60 }, { juce::KeyPress ('1', alt, 0), NoteEditTool::Select, 1920 },
        { juce::KeyPress ('2', alt, 0), NoteEditTool::Select, 480 }, { juce::KeyPress ('4', alt, 0), NoteEditTool::Select, 120 },
        { juce::KeyPress ('3', alt, 0), NoteEditTool::Select, 240 },
    };
    for (const auto& c : keys)
    {
        // Digits without a note tool are still accepted by the grid, even though they leave the
        // tool alone.
        EXPECT_TRUE (UiInput::pressKey (grid, c.key)) << c.key.getTextDescription();
        EXPECT_EQ (grid.getTool(), c.tool) << c.key.getTextDescription();
        EXPECT_EQ (grid.snapTicks, c.snap) << c.key.getTextDescription();
    }

    // Returning false lets the key travel on to the main window. The snap must still be 240, left
    // by Alt+3 at the end of the table.
    for (const char digit : { '1', '2', '6' })
        EXPECT_FALSE (grid.keyPressed (juce::KeyPress (digit, cmd, 0))) << "Ctrl+" << digit << " is the main window's (a tab)";
    EXPECT_EQ (grid.snapTicks, 240);
    EXPECT_FALSE (grid.keyPressed (juce::KeyPress (juce::KeyPress::upKey))) << "arrows without a selection";
    grid.addToSelection ({ 0, 0, 0 });
    // Shift+Up would carry the note from 120 past the top of the range, so it stops at 127.
    UiInput::pressKey (grid, juce::KeyPress (juce::KeyPress::upKey, shift, 0));
    EXPECT_EQ (rig.note (0).pitch, 127);
    // The snap is 240 here: one step left of 60 would be negative and stops at 0, and one step
    // right of kMaxTick - 10 stops at kMaxTick.
    UiInput::pressKey (grid, juce::KeyPress (juce::KeyPress::leftKey));
    EXPECT_EQ (rig.note (0).startTick, 0);
    rig.note (0).startTick = TickMath::kMaxTick - 10;
    UiInput::pressKey (grid, juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_EQ (rig.note (0).startTick, TickMath::kMaxTick);

    // Cmd+A selects the track's notes; Delete erases them as one undo step.
    ASSERT_TRUE (UiInput::pressKey (grid, juce::KeyPress ('a', cmd, 0)));
    EXPECT_EQ (grid.getSelection(), refs ({ { 0, 0, 0 }, { 0, 0, 1 } }));
    ASSERT_TRUE (UiInput::pressKey (grid, juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_TRUE (rig.song().tracks[0].clips[0].notes.empty());
    // A single undo has to bring back both notes, which shows that they were erased in one step.
    rig.song().undo();
    EXPECT_EQ (rig.song().tracks[0].clips[0].notes.size(), 2u);

    // A focused text field keeps its keys.
    juce::TextEditor field;
    rig.hub->addAndMakeVisible (field);
    field.setBounds (0, 0, 100, 20);
    field.grabKeyboardFocus();
    // The grid accepted this same key earlier in the test, so it is the focused text field that
    // makes it decline now.
    EXPECT_FALSE (grid.keyPressed (juce::KeyPress ('2')));
}

TEST (NoteGrid, DeletesEachClipsNotesInOnePassKeepingTheClipLength)
{
    // Notes 1 and 3 run past the clip's end; deleting both grows the clip to note 1 (as erasing
    // note 3 first, then note 1, would), the clip never shrinks.
    auto song = gridSongOf ({ { 60, 0, 100 }, { 61, 1000, 2000 }, { 62, 200, 100 }, { 63, 1000, 3000 } });
    // The second clip is an exact copy, so the two clips can have different notes deleted and
    // their results compared.
    song.tracks[0].clips.push_back (song.tracks[0].clips[0]);
    GridRig rig (std::move (song));
    auto& grid = rig.grid();

    // The refs jump between the clips and are not in ascending order. Erasing them one by one as
    // listed could shift indices that are still to be used, so the delete has to cope with the
    // order.
    for (const NoteRef ref : { NoteRef { 0, 0, 3 }, NoteRef { 0, 1, 0 }, NoteRef { 0, 0, 1 }, NoteRef { 0, 1, 2 } })
        grid.addToSelection (ref);
    grid.addToSelection ({ 0, 0, 3 });
    EXPECT_EQ (grid.getSelection().size(), 4u) << "no duplicates";
    grid.removeFromSelection ({ 0, 1, 2 });
    EXPECT_EQ (grid.getSelection(), refs ({ { 0, 0, 3 }, { 0, 1, 0 }, { 0, 0, 1 } }));
    EXPECT_TRUE (grid.isNoteSelected ({ 0, 0, 1 }));
    EXPECT_FALSE (grid.isNoteSelected ({ 0, 1, 2 }));

    grid.deleteSelectedNotes();
    const auto& clips = rig.song().tracks[0].clips;
    ASSERT_EQ (clips[0].notes.size(), 2u);
    EXPECT_EQ (clips[0].notes[0].pitch, 60);
    EXPECT_EQ (clips[0].notes[1].pitch, 62);
    // Note 1 ended at 1000 + 2000 = 3000. In the other clip the note of pitch 63 survives and ends
    // at 1000 + 3000 = 4000, which sets that clip's length.
    EXPECT_EQ (clips[0].lengthTick, 3000);
    ASSERT_EQ (clips[1].notes.size(), 3u);
    EXPECT_EQ (clips[1].notes[0].pitch, 61);
    EXPECT_EQ (clips[1].lengthTick, 4000);
    EXPECT_TRUE (grid.getSelection().empty());
    EXPECT_FALSE (grid.isNoteSelected ({ 0, 0, 1 }));
}

// The cases build on each other: each starts from the selection the one before has left.
TEST (NoteGrid, RightClickSelectsTheNoteUnderThePointerUnlessAlreadySelected)
{
    GridRig rig (gridSongOf ({ { 60, 0, 480 }, { 62, 0, 480 }, { 64, 0, 480 } }));
    auto& grid = rig.grid();
    grid.addToSelection ({ 0, 0, 0 });
    grid.addToSelection ({ 0, 0, 1 });

    struct Case { int pitch; juce::ModifierKeys mods; std::vector<NoteRef> after; };
    const Case cases[] = {
        { 60, {}, { { 0, 0, 0 }, { 0, 0, 1 } } },     // already selected: the selection stays
        { 64, {}, { { 0, 0, 2 } } },                   // unselected: only it
        { 62, shift, { { 0, 0, 2 }, { 0, 0, 1 } } },   // Shift adds
    };
    for (const auto& c : cases)
    {
        UiInput::rightClick (grid, rig.at (240, c.pitch), c.mods);
        EXPECT_EQ (grid.getSelection(), c.after) << "pitch " << c.pitch;
        // dismissAllActiveMenus returns true when it had a menu to close, which proves that the
        // click opened one.
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the note menu was open";
        // A closed menu reports back through a posted call; delivering it now keeps it from
        // arriving in the middle of the next case.
        ASSERT_TRUE (TestSupport::deliverPostedCalls());
    }

    // The menu's Delete then deletes just the selection.
    grid.handleNoteMenuResult (NoteGridComponent::noteVelocityItemBase + 48);
    EXPECT_EQ (rig.note (2).velocity, 48);
    EXPECT_EQ (rig.note (0).velocity, 100);
    grid.handleNoteMenuResult (NoteGridComponent::noteDeleteItem);
    ASSERT_EQ (rig.song().tracks[0].clips[0].notes.size(), 1u);
    EXPECT_EQ (rig.note (0).pitch, 60);

    // The empty-area menu opens off the notes and adds a note where it was opened.
    UiInput::rightClick (grid, rig.at (1200, 70));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the empty-area menu was open";
    // The menu was dismissed without a choice, so its result is handed to the grid directly, with
    // the tick and pitch of the click.
    grid.handleEmptyMenuResult (NoteGridComponent::emptyAddNoteItem, 1200, 70, 480);
    EXPECT_EQ (rig.note (1).pitch, 70);
    EXPECT_EQ (grid.getSelection(), refs ({ { 0, 0, 1 } }));
    // The offsets follow the order of the Alt digits, starting from 0: offset 1 is the 480 grid
    // that Alt+2 picks.
    grid.handleEmptyMenuResult (NoteGridComponent::emptySnapItemBase + 1, 0, 0, 480);
    EXPECT_EQ (grid.snapTicks, 480);
    grid.handleEmptyMenuResult (NoteGridComponent::emptyToolItemBase + 2, 0, 0, 480);
    EXPECT_EQ (grid.getTool(), NoteEditTool::Eraser);
}

// Each command of the note menu shows the key that runs it, and the key does what the item does.
TEST (NoteGrid, EachNoteMenuItemShowsTheKeyThatRunsIt)
{
    const ScopedLanguage english (false);
    // ran looks at the rig after the key press and tells whether the command had its effect, so
    // the test compares results and not which handler was called.
    struct Case
    {
        int item;
        juce::KeyPress key;
        const char* keyText;
        std::function<bool (GridRig&)> ran;
    };
    const auto noteCount = [] (GridRig& rig) { return rig.song().tracks[0].clips[0].notes.size(); };
    // The rig starts with two notes of which one is selected: deleting or cutting leaves one,
    // copying leaves two and duplicating makes three. Start 125 is off the grid, so quantising has
    // to change it.
    const Case cases[] = {
        { NoteGridComponent::noteDeleteItem, juce::KeyPress (juce::KeyPress::deleteKey), "Del",
          [=] (GridRig& rig) { return noteCount (rig) == 1u; } },
        { NoteGridComponent::noteCutItem, juce::KeyPress ('x', cmd, 0), "Ctrl+X",
          [=] (GridRig& rig) { return noteCount (rig) == 1u && ! rig.grid().getClipboard().empty(); } },
        { NoteGridComponent::noteCopyItem, juce::KeyPress ('c', cmd, 0), "Ctrl+C",
          [=] (GridRig& rig) { return noteCount (rig) == 2u && ! rig.grid().getClipboard().empty(); } },
        { NoteGridComponent::noteDuplicateItem, juce::KeyPress ('d', cmd, 0), "Ctrl+D",
          [=] (GridRig& rig) { return noteCount (rig) == 3u; } },
        { NoteGridComponent::noteQuantizeItem, juce::KeyPress ('Q', shift, 0), "Shift+Q",
          [] (GridRig& rig) { return rig.note (0).startTick != 125; } },
        { NoteGridComponent::noteSelectAllItem, juce::KeyPress ('a', cmd, 0), "Ctrl+A",
          [] (GridRig& rig) { return rig.grid().getSelection().size() == 2u; } },
    };
    for (const auto& c : cases)
    {
        // The commands change the song, the selection and the clipboard, so every case gets a new
        // rig.
        GridRig rig (gridSongOf ({ { 60, 125, 240 }, { 62, 960, 240 } }));
        auto& grid = rig.grid();
        grid.addToSelection ({ 0, 0, 0 });

        // Stays in place if the menu has no such item, which makes the failure readable.
        juce::String shown = "(no item)";
        const auto menu = grid.buildNoteMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == c.item)
                shown = it.getItem().shortcutKeyDescription;
        EXPECT_EQ (shown, juce::String (c.keyText));

        EXPECT_TRUE (UiInput::pressKey (grid, c.key)) << c.keyText;
        EXPECT_TRUE (c.ran (rig)) << c.keyText;
    }

    // The empty-area menu's tools and grids show their keys too, and each key picks what its item
    // picks.
    GridRig rig (gridSongOf ({ { 60, 125, 240 } }));
    auto& grid = rig.grid();
    const auto menu = grid.buildEmptyMenu (480);
    int checked = 0;
    // The second argument makes the iterator descend into submenus, so items nested there are
    // checked too.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        const auto isTool = item.itemID >= NoteGridComponent::emptyToolItemBase && item.itemID < NoteGridComponent::emptyToolItemBase + 3;
        const auto isSnap = item.itemID >= NoteGridComponent::emptySnapItemBase && item.itemID < NoteGridComponent::emptySnapItemBase + 5;
        if (! isTool && ! isSnap)
            continue;
        SCOPED_TRACE (item.text + " " + item.shortcutKeyDescription);
        const auto withAlt = item.shortcutKeyDescription.startsWith ("Alt+");
        const auto digit = item.shortcutKeyDescription.getLastCharacter();
        ASSERT_TRUE (juce::CharacterFunctions::isDigit (digit));
        // Snap items must show an Alt shortcut and tools a bare digit; a mix-up would send the
        // wrong key below.
        ASSERT_EQ (withAlt, isSnap);
        // Picks the item and records the tool and snap it leads to. The next call moves to a
        // different item of the same group, so the key press cannot pass merely because the state
        // was right already.
        grid.handleEmptyMenuResult (item.itemID, 0, 0, 480);
        const auto tool = grid.getTool();
        const auto snap = grid.snapTicks;
        grid.handleEmptyMenuResult (isTool ? NoteGridComponent::emptyToolItemBase + (item.itemID == NoteGridComponent::emptyToolItemBase ? 1 : 0)
                                           : NoteGridComponent::emptySnapItemBase + (item.itemID == NoteGridComponent::emptySnapItemBase ? 1 : 0),
                                    0, 0, 480);
        // A bare digit arrives with its text character, while with Alt the character is 0.
        EXPECT_TRUE (UiInput::pressKey (grid, juce::KeyPress ((int) digit, withAlt ? alt : juce::ModifierKeys(), withAlt ? 0 : digit)));
        EXPECT_EQ (grid.getTool(), tool);
        EXPECT_EQ (grid.snapTicks, snap);
        ++checked;
    }
    // Without this count the loop would pass silently if no item fell into the two id ranges.
    EXPECT_EQ (checked, 8) << "three tools and five grids";
}

TEST (NoteGrid, MovesNotesBySnappedStepsKeepingTheirOffset)
{
    GridRig rig (gridSongOf ({ { 60, 130, 480 }, { 50, 1200, 480 } }));
    auto& grid = rig.grid();
    // Tick 370 is x 37. The note covers x 13 to 61 with 8-pixel handles at both ends, so the press
    // starts a move and not a resize.
    const auto press = rig.at (130 + 240, 60);   // the middle of the note, off its handles

    struct Case { int dx, dy; juce::ModifierKeys mods; int start, pitch; bool undo; };
    // One pixel is 10 ticks. Without Alt the distance is snapped, not the resulting position: 11
    // pixels are 110 ticks, which become 120, so 130 goes to 250. 30 pixels to the left would pass
    // the clip's start and stop at 0.
    const Case cases[] = {
        { 3, 0, alt, 130, 60, false },     // under 4 pixels: nothing, not even an undo step
        { 4, 0, alt, 170, 60, true },      // exactly with Alt
        { 11, 0, {}, 250, 60, true },      // 110 ticks snap to 120: the 10-tick offset stays
        { 11, 0, alt, 240, 60, true },
        { -30, 0, {}, 0, 60, true },       // not before the clip's start
        { 0, 28, {}, 130, 58, true },      // two rows down
    };
    for (const auto& c : cases)
    {
        rig.note (0).startTick = 130;
        rig.note (0).pitch = 60;
        // With the history emptied before the drag, canUndo tells whether this drag recorded a
        // step.
        rig.song().clearUndoHistory();
        UiInput::drag (grid, press, press + juce::Point<int> (c.dx, c.dy), 4, c.mods);
        EXPECT_EQ (rig.note (0).startTick, c.start) << c.dx << ", " << c.dy;
        EXPECT_EQ (rig.note (0).pitch, c.pitch) << c.dx << ", " << c.dy;
        EXPECT_EQ (rig.song().canUndo(), c.undo) << c.dx << ", " << c.dy;
    }

    // Shift locks the axis the drag began on.
    rig.note (0).startTick = 130;
    UiInput::mouseDown (grid, press, shift);
    UiInput::dragTo (grid, press + juce::Point<int> (1, 28), shift);
    UiInput::dragTo (grid, press + juce::Point<int> (60, 30), shift);
    UiInput::mouseUp (grid, press + juce::Point<int> (60, 30), shift);
    EXPECT_EQ (rig.note (0).startTick, 130);
    EXPECT_EQ (rig.note (0).pitch, 58);

    // A block whose lowest note is pitch 2 moves down two rows only.
    rig.note (0).pitch = 8;
    rig.note (1).pitch = 2;
    // Puts pitch 12 in the top row so that both low notes are in view. The press point has to be
    // computed after this, since at() depends on the scroll.
    rig.view ((127 - 12) * 14);
    grid.clearSelection();
    grid.addToSelection ({ 0, 0, 0 });
    grid.addToSelection ({ 0, 0, 1 });
    const auto from = rig.at (370, 8);
    // Five rows are asked for, but the block moves as one and stops when its lowest note reaches
    // pitch 0, so both notes go down by two and keep their distance.
    UiInput::drag (grid, from, from + juce::Point<int> (0, 5 * 14));
    EXPECT_EQ (rig.note (0).pitch, 6);
    EXPECT_EQ (rig.note (1).pitch, 0);
}

TEST (NoteGrid, ADragInTheProgramsPianoRollIsOneUndoStepThatTheUndoKeyTakesBack)
{
    GridRig rig (gridSongOf ({ { 60, 130, 480 }, { 64, 960, 240 } }));
    auto& grid = rig.grid();
    rig.song().clearUndoHistory();
    // Comparing the whole song as JSON also catches side effects of the drag that undo might leave
    // behind, beyond the note's own fields.
    const auto before = rig.song().toJson();

    const auto press = rig.at (130 + 240, 60);
    UiInput::drag (grid, press, press + juce::Point<int> (24, 28), 6);
    // 24 pixels are 240 ticks, two whole grid steps, and 28 pixels are two rows. The drag passes
    // through intermediate points, yet the history must show one step.
    EXPECT_EQ (rig.note (0).startTick, 370);
    EXPECT_EQ (rig.note (0).pitch, 58);
    EXPECT_EQ (rig.song().getUndoManager()->getHistory().getUndoDescriptions().size(), 1);

    ASSERT_TRUE (UiInput::pressKey (grid, juce::KeyPress ('z', cmd, 0)));
    EXPECT_EQ (rig.song().toJson(), before);
    EXPECT_FALSE (rig.song().canUndo());
    EXPECT_TRUE (rig.song().canRedo());
}

TEST (NoteGrid, ResizesEndsAndStartsDownToTheMinimumLength)
{
    GridRig rig (gridSongOf ({ { 60, 480, 480 } }));
    auto& grid = rig.grid();
    // The note spans x 48..96; its handles are 8 pixels wide.

    struct Case { juce::Point<int> from, to; juce::ModifierKeys mods; int start, length; };
    // The shortest length is half the 120-tick step, 60, or a single tick with Alt. Dragging the
    // start far right therefore stops at 960 - 60 = 900. Dragging it 30 pixels left is 300 ticks,
    // which snap to 360, giving start 120 and length 840. The y values are placeholders; the loop
    // puts in the note's row.
    const Case cases[] = {
        { { 94, 0 }, { -200, 0 }, {}, 480, 60 },     // end leftwards stops at half a grid step
        { { 94, 0 }, { -200, 0 }, alt, 480, 1 },
        { { 94, 0 }, { 118, 0 }, {}, 480, 720 },     // 240 ticks more, on the grid
        { { 50, 0 }, { 400, 0 }, {}, 900, 60 },      // the start stops half a step before the end
        { { 50, 0 }, { 20, 0 }, {}, 120, 840 },      // the end stays put
    };
    for (const auto& c : cases)
    {
        rig.note (0).startTick = 480;
        rig.note (0).durationTick = 480;
        const auto y = grid.pitchToY (60) + 7;
        UiInput::drag (grid, { c.from.x, y }, { c.to.x, y }, 4, c.mods);
        EXPECT_EQ (rig.note (0).startTick, c.start) << c.from.x << " to " << c.to.x;
        EXPECT_EQ (rig.note (0).durationTick, c.length) << c.from.x << " to " << c.to.x;
        EXPECT_EQ (grid.getLastNoteLength(), c.length) << "new notes take the resized length";
    }
}

TEST (NoteGrid, PencilPaintsRunsAsOneUndoStepAndVelocityDragsMoveTheSelection)
{
    GridRig rig (gridSongOf ({ { 60, 0, 480, 100 }, { 62, 0, 480, 120 } }));
    auto& grid = rig.grid();

    // Cmd-drag with the Pencil across eight cells of the clip: eight notes, one undo step.
    grid.setToolAndSyncStrip (NoteEditTool::Pencil);
    rig.song().clearUndoHistory();
    // Tick 60 is in the first cell and 900 in the eighth (900 / 120 = 7.5), so the run fills cells
    // 0 to 7 and appends its notes after the two present ones.
    UiInput::drag (grid, rig.at (60, 66), rig.at (900, 66), 7, cmd);
    auto& notes = rig.song().tracks[0].clips[0].notes;
    ASSERT_EQ (notes.size(), 10u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (notes[(size_t) i + 2].startTick, 120 * i);
    EXPECT_EQ (grid.getSelection().size(), 8u);
    ASSERT_TRUE (rig.song().undo());
    // Read through the song again, because the reference taken before the undo should not be
    // relied on once the undo has rewritten the clip.
    EXPECT_EQ (rig.song().tracks[0].clips[0].notes.size(), 2u);
    EXPECT_FALSE (rig.song().canUndo());

    // Shift+Cmd on a selected note moves every selected velocity by the pixels dragged, clamped.
    grid.setToolAndSyncStrip (NoteEditTool::Select);
    grid.clearSelection();
    grid.addToSelection ({ 0, 0, 1 });
    // Just note 1 is selected before the press; pressing note 0 with Shift brings it in as well.
    // Ten pixels up add 10: 100 becomes 110, while 120 would become 130 and is held at 127.
    UiInput::drag (grid, rig.at (240, 60), rig.at (240, 60) - juce::Point<int> (0, 10), 5, cmd.withFlags (juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (rig.note (0).velocity, 110);
    EXPECT_EQ (rig.note (1).velocity, 127);
    // Cmd alone changes the pressed note only.
    UiInput::drag (grid, rig.at (240, 62), rig.at (240, 62) + juce::Point<int> (0, 30), 5, cmd);
    // The drag counts from the clamped velocity: 127 - 30 = 97. The press without Shift also
    // reduces the selection to this note.
    EXPECT_EQ (rig.note (1).velocity, 97);
    EXPECT_EQ (rig.note (0).velocity, 110);
    EXPECT_EQ (grid.getSelection(), refs ({ { 0, 0, 1 } }));
}

TEST (NoteGrid, DoubleClickErasesWithSelectAndPlacesOnEmptyCells)
{
    GridRig rig (gridSongOf ({ { 60, 0, 480 }, { 64, 1200, 480 } }));
    auto& grid = rig.grid();
    // Has to follow the rig's construction, which set the timeout to zero and would make a
    // double-click count as two single presses.
    juce::MouseEvent::setDoubleClickTimeout (GridRig::kDoubleClickMs);
    // Each double-click lies far enough from the one before to start a new count of clicks.
    const auto doubleClick = [&] (juce::Point<int> at)
    {
        UiInput::doubleClick (grid, at);
    };

    grid.setToolAndSyncStrip (NoteEditTool::Pencil);
    doubleClick (rig.at (240, 60));
    EXPECT_EQ (rig.song().tracks[0].clips[0].notes.size(), 2u) << "the Pencil's double-click is two presses";

    grid.setToolAndSyncStrip (NoteEditTool::Select);
    doubleClick (rig.at (1440, 64));
    ASSERT_EQ (rig.song().tracks[0].clips[0].notes.size(), 1u);
    EXPECT_EQ (rig.note (0).pitch, 60);

    doubleClick (rig.at (1000, 66));
    ASSERT_EQ (rig.song().tracks[0].clips[0].notes.size(), 2u);
    // Tick 1000 lies in the cell that starts at 960, and the new note is placed at the start of
    // that cell and selected.
    EXPECT_EQ (rig.note (1).startTick, 960);
    EXPECT_EQ (rig.note (1).pitch, 66);
    EXPECT_EQ (grid.getSelection(), refs ({ { 0, 0, 1 } }));
}

// Guards the order in which an open drag and an undo meet: a gesture still running after the
// rollback would write its positions over the restored song.
TEST (NoteGrid, AGestureEndsBeforeTheSongIsRolledBack)
{
    GridRig rig (gridSongOf ({ { 60, 130, 480 } }));
    auto& grid = rig.grid();
    const auto press = rig.at (370, 60);

    UiInput::mouseDown (grid, press);
    UiInput::dragTo (grid, press + juce::Point<int> (24, 0));
    ASSERT_EQ (rig.note (0).startTick, 370);

    // What the hub does before an undo: the drag ends as a release would, then the song rolls back.
    rig.hub->endEditGestures();
    EXPECT_EQ (grid.getDragMode(), NoteGridComponent::NoteDragMode::None);
    ASSERT_TRUE (rig.song().undo());
    rig.hub->projectChanged();
    // The mouse is still down from the input's point of view, so more drag events arrive after the
    // undo. They must neither move the note nor open a new undo step.
    UiInput::dragTo (grid, press + juce::Point<int> (48, 0));
    UiInput::mouseUp (grid, press + juce::Point<int> (48, 0));
    EXPECT_EQ (rig.note (0).startTick, 130) << "the rest of the drag writes nothing";
    EXPECT_FALSE (rig.song().canUndo());

    // Notes removed under a drag end it at the next step.
    UiInput::mouseDown (grid, rig.at (370, 60));
    // The notes vanish without the grid being told, so the next drag step has to notice that its
    // refs no longer point to a note before it writes.
    rig.song().tracks[0].clips[0].notes.clear();
    UiInput::dragTo (grid, press + juce::Point<int> (48, 0));
    EXPECT_EQ (grid.getDragMode(), NoteGridComponent::NoteDragMode::None);
    // Releases the button so that the simulated mouse is not left down when the test ends.
    UiInput::mouseUp (grid, press + juce::Point<int> (48, 0));
}

TEST (NoteGrid, ANoteOutsideEveryClipAndTheClipMadeForItAreOneUndoStep)
{
    // The song's one clip ends at tick 1920; every way of placing a note past it makes a new clip.
    struct Case
    {
        const char* name;
        std::function<void (GridRig&)> place;
    };
    // Every entry starts with the Pencil, which the loop sets, so the double-click case has to
    // switch to Select and raise the timeout first. The chord takes its position from the
    // transport and not from the mouse, hence the seek.
    const Case cases[] = {
        { "pencil click", [] (GridRig& rig) { UiInput::click (rig.grid(), rig.at (2400, 64)); } },
        { "pencil run", [] (GridRig& rig) { UiInput::drag (rig.grid(), rig.at (2400, 64), rig.at (2900, 64), 5, cmd); } },
        { "double-click", [] (GridRig& rig)
          {
              rig.grid().setToolAndSyncStrip (NoteEditTool::Select);
              juce::MouseEvent::setDoubleClickTimeout (GridRig::kDoubleClickMs);
              UiInput::doubleClick (rig.grid(), rig.at (2400, 64));
          } },
        { "chord", [] (GridRig& rig)
          {
              rig.hub->getTransport().seek (2400);
              rig.grid().insertChord (60, "maj");
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto song = gridSongOf ({ { 60, 0, 480 } });
        song.tracks[0].clips[0].lengthTick = 1920;
        GridRig rig (std::move (song));
        rig.grid().setToolAndSyncStrip (NoteEditTool::Pencil);
        // Starting from an empty history, one successful undo followed by canUndo being false
        // means that exactly one step was recorded. A clip recorded apart from its note would
        // leave a second one.
        rig.song().clearUndoHistory();

        c.place (rig);
        ASSERT_EQ (rig.song().tracks[0].clips.size(), 2u);
        EXPECT_FALSE (rig.song().tracks[0].clips[1].notes.empty());

        ASSERT_TRUE (rig.song().undo());
        EXPECT_EQ (rig.song().tracks[0].clips.size(), 1u) << "one undo takes back the note and its clip";
        EXPECT_FALSE (rig.song().canUndo()) << "no empty step is left behind";
    }
}

// A drawn note takes the length of the note last lengthened: one drawn so near its clip's end that
// it would run into the next clip of the track is refused with the other note edits' message,
// whichever way it is drawn, and takes no undo step.
TEST (NoteGrid, ANoteDrawnIntoTheNextClipIsRefused)
{
    struct Case { const char* name; std::function<void (GridRig&)> draw; };
    const Case cases[] = {
        { "pencil run", [] (GridRig& rig) { UiInput::drag (rig.grid(), rig.at (1440, 64), rig.at (1700, 64), 5, cmd); } },
        { "double-click", [] (GridRig& rig)
          {
              rig.grid().setToolAndSyncStrip (NoteEditTool::Select);
              juce::MouseEvent::setDoubleClickTimeout (GridRig::kDoubleClickMs);
              UiInput::doubleClick (rig.grid(), rig.at (1440, 64));
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Two clips side by side on one track, a bar each.
        auto song = gridSongOf ({ { 60, 0, 240 } });
        // Builds a whole track to get a clip that starts at tick 1920, right where the bar of the
        // first clip ends. It is given an id of its own so that the two clips stay
        // distinguishable.
        auto next = SongBuilders::track ({ { 67, 0, 240 } }, 1920).clips[0];
        next.id = "next";
        song.tracks[0].clips.push_back (next);
        GridRig rig (std::move (song));
        auto& grid = rig.grid();
        grid.setToolAndSyncStrip (NoteEditTool::Pencil);
        // A note drawn and dragged to half a bar long, which later notes take.
        UiInput::drag (grid, rig.at (0, 62), rig.at (840, 62), 6);
        // The note is drawn with 120 ticks and dragged on by 840, which makes 960. Drawn at 1440,
        // a note of that length would end at 2400, beyond the next clip's start at 1920.
        ASSERT_EQ (rig.note (1).durationTick, 960);
        // Drawing the long note has already recorded steps, so the count is compared before and
        // after instead of being expected to be zero.
        const auto undoSteps = rig.song().getUndoManager()->getHistory().getUndoDescriptions().size();
        const auto before = rig.song().toJson();

        c.draw (rig);
        // A refusal has to be complete: neither a shortened note nor a lengthened clip may remain
        // in the song, and the user is told through the status message.
        EXPECT_EQ (rig.song().toJson(), before);
        EXPECT_EQ (rig.song().getUndoManager()->getHistory().getUndoDescriptions().size(), undoSteps);
        EXPECT_EQ (rig.hub->getStatusMessage(), "The notes would run into the next clip of their track: nothing was changed.");
    }
}

TEST (NoteGrid, TheSelectionStaysOnItsNotesWhenAnUndoMovesThem)
{
    // The notes carry ids, which stay the same while their indices shift as notes in front of them
    // are deleted and restored.
    GridRig rig (gridSongOf ({ { 60, 0, 240, 100, "a" }, { 62, 480, 240, 100, "b" }, { 64, 960, 240, 100, "c" } }));
    auto& grid = rig.grid();
    const auto pitches = [&rig]
    {
        std::vector<int> list;
        for (const auto& n : rig.song().tracks[0].clips[0].notes)
            list.push_back (n.pitch);
        return list;
    };

    UiInput::click (grid, rig.at (100, 60));
    ASSERT_TRUE (UiInput::pressKey (grid, juce::KeyPress (juce::KeyPress::deleteKey)));
    ASSERT_EQ (pitches(), (std::vector<int> { 62, 64 }));

    // The user picks the last note; Undo brings the first back in front of it.
    UiInput::click (grid, rig.at (1060, 64));
    ASSERT_TRUE (UiInput::pressKey (grid, juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    ASSERT_EQ (pitches(), (std::vector<int> { 60, 62, 64 }));

    // Delete removes the note the user picked, never the one now at its old place.
    ASSERT_TRUE (UiInput::pressKey (grid, juce::KeyPress (juce::KeyPress::deleteKey)));
    // A selection that had kept index 1 would now have deleted pitch 62.
    EXPECT_EQ (pitches(), (std::vector<int> { 60, 62 }));
}

// Each edit runs on a new rig; the test first confirms that the edit happened and then that the
// clips it did not touch kept their lengths.
TEST (NoteGrid, ANoteEditLengthensOnlyTheClipsOfTheNotesItChanged)
{
    // Track 0: the edited clip (bar 1) and a neighbour (bar 2); track 1: a clip of its own. The
    // neighbour and the other track's clip hold a note played past their ends, as recorded and
    // imported clips do.
    const auto songWithLongNotes = []
    {
        auto song = gridSongOf ({ { 60, 10, 240 } });
        song.tracks[0].clips[0].id = "edited";
        auto neighbour = SongBuilders::track ({ { 64, 0, 960 } }, 1920).clips[0];
        neighbour.id = "neighbour";
        // Shorter than the clip's 960-tick note on purpose: code that fits every clip to its notes
        // after an edit would lengthen this one to 960 and be caught.
        neighbour.lengthTick = 480;
        song.tracks[0].clips.push_back (neighbour);
        song.tracks.push_back (SongBuilders::track ({ { 67, 0, 960 } }, 3840));
        song.tracks[1].clips[0].lengthTick = 480;
        return song;
    };
    // Tick 100 is x 10. The note covers x 1 to 25 with 8-pixel handles, so the click lands between
    // them and selects the note without resizing it.
    const auto pressNote = [] (GridRig& rig) { UiInput::click (rig.grid(), rig.at (100, 60)); };
    struct Case
    {
        const char* name;
        std::function<void (GridRig&)> edit;
        std::function<bool (const MusicClip&)> changed;
    };
    // The expected values follow from start 10 and length 240: one step right gives 130,
    // quantising gives 0, a drag of 480 ticks gives 490, and pulling the end by 480 gives a length
    // of 720. Moves keep the 10-tick offset, since the distance is what gets snapped.
    const Case cases[] = {
        { "Right moves the note", [&] (GridRig& rig) { pressNote (rig); UiInput::pressKey (rig.grid(), juce::KeyPress (juce::KeyPress::rightKey)); },
          [] (const MusicClip& clip) { return clip.notes[0].startTick == 130; } },
        { "Shift+Q quantises it", [&] (GridRig& rig) { pressNote (rig); UiInput::pressKey (rig.grid(), UiInput::keyboardLetter ('q', juce::ModifierKeys::shiftModifier)); },
          [] (const MusicClip& clip) { return clip.notes[0].startTick == 0; } },
        { "a drag moves it", [] (GridRig& rig) { UiInput::drag (rig.grid(), rig.at (100, 60), rig.at (580, 60), 4); },
          [] (const MusicClip& clip) { return clip.notes[0].startTick == 490; } },
        { "a drag of its end lengthens it", [] (GridRig& rig) { UiInput::drag (rig.grid(), rig.at (245, 60), rig.at (725, 60), 4); },
          [] (const MusicClip& clip) { return clip.notes[0].durationTick == 720; } },
        { "the pencil draws another", [] (GridRig& rig)
          {
              UiInput::pressKey (rig.grid(), juce::KeyPress ('3', {}, '3'));
              UiInput::click (rig.grid(), rig.at (960, 65));
          },
          [] (const MusicClip& clip) { return clip.notes.size() == 2; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GridRig rig (songWithLongNotes());
        c.edit (rig);
        const auto& tracks = rig.song().tracks;
        // Checked first, because an edit that missed the note would leave the other clips alone
        // too and make the checks below meaningless.
        EXPECT_TRUE (c.changed (tracks[0].clips[0])) << "the edit took place";
        EXPECT_EQ (tracks[0].clips[1].lengthTick, 480) << "the neighbour on the track keeps its length";
        EXPECT_EQ (tracks[1].clips[0].lengthTick, 480) << "the other track's clip keeps its length";
        // The neighbour must not be made consistent the other way round either, by cutting its
        // long note down to the clip.
        EXPECT_EQ (tracks[0].clips[1].notes[0].durationTick, 960);
    }
}
