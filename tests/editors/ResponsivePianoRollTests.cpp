/*
 * Drives the falling-note view through real mouse, wheel and key events and checks what they do to
 * the song, the transport, the undo history and the painted image. Each test builds a small song,
 * hands it to a FallRig, which opens the view inside a headless main component, and then acts at
 * pixel positions worked out from the view's geometry. Time runs upward from the keyboard edge at
 * 0.12 pixels per tick unless a test changes it, so 12 pixels are 100 ticks. Code that changes the
 * song directly has to call refresh or projectChanged before the view's note cache shows it. The
 * double-click timeout is a global JUCE setting, which the rig changes and its destructor sets
 * again.
 */
#include "app/foundation/Theme.h"
#include "editors/ResponsivePianoRollComponent.h"
#include "main/ResponsivePianoRollWindow.h"
#include "model/ProjectUndoManager.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/TestSupport.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using Selected = ResponsivePianoRollComponent::SelectedNote;

namespace
{
    using UiInput::cmd;
    using UiInput::shift;
    using UiInput::alt;

    /** The real main component with the falling-note window open on a song, the view 1000 x 750:
        the keyboard edge at y 622, the control bar from 702. Nothing is selected in the hub, the
        transport stands at 0 and the undo history is empty. */
    struct FallRig
    {
        static constexpr int kWidth = 1000, kHeight = 750, kKeyboardTop = 622;

        // The order matters: the song is in place and its rebuild finished before the selection,
        // playhead and undo history are reset, and the window opens last, on that settled state.
        // The final refresh fits the lanes after the view has its test size.
        explicit FallRig (MusicProject song) : hub (UiTestSupport::HeadlessMain::inWindow())
        {
            // Presses that follow each other on one spot are separate gestures here, not double-clicks.
            juce::MouseEvent::setDoubleClickTimeout (0);
            // The view takes its tracks from the active tab's list of indices, so the song needs
            // its tabs before the hub gets it.
            song.ensureTabsExist();
            hub->getProject() = std::move (song);
            hub->projectChanged();
            // The rebuild ends through the message loop, so messages have to be pumped here; a
            // plain wait would block the thread that must finish it.
            TestSupport::pumpMessagesUntil ([this] { return ! hub->isRebuildInProgress(); }, 30000);
            hub->setSelectedTrackIndex (-1);
            hub->getTransport().seek (0);
            // With the history emptied, canUndo and the step counts in the tests speak only of the
            // edits a test makes itself.
            hub->getProject().clearUndoHistory();
            hub->showResponsivePianoRollWindow();
            view().setSize (kWidth, kHeight);
            view().refresh();
        }

        ~FallRig() { juce::MouseEvent::setDoubleClickTimeout (400); }

        // Valid only while the window is open: once it has closed, the hub returns a null pointer.
        // A reference kept by a test ends with the window too.
        ResponsivePianoRollComponent& view() { return *hub->getResponsivePianoRoll(); }
        MusicProject& song()                 { return hub->getProject(); }
        // The index order is note, clip, track, so that the common case needs one number; a
        // SelectedNote puts the note last. The reference points into a vector and must not be kept
        // across an edit that adds or removes notes.
        MusicNote& note (int n, int clip = 0, int track = 0) { return song().tracks[(size_t) track].clips[(size_t) clip].notes[(size_t) n]; }
        /** The middle of a pitch's lane. */
        int laneMiddle (int pitch) { return view().pitchToLaneX (pitch) + view().getLaneWidth() / 2; }

        /** A right-button drag through the window's peer, in steps of one pixel upward. */
        void rightDragUp (juce::Point<int> from, int pixels, juce::ModifierKeys keys = {})
        {
            // The events go in at the window's peer, as real ones do, so JUCE itself finds the
            // component under the pointer. The positions are therefore converted from the view to
            // the peer's component.
            auto* peer = view().getPeer();
            const auto at = [this, peer] (juce::Point<int> p) { return peer->getComponent().getLocalPoint (&view(), p).toFloat(); };
            const auto send = [peer] (juce::Point<float> p, juce::ModifierKeys mods)
            {
                // Static, so the time keeps rising across calls as well as within one drag, and no
                // event is older than the one before it.
                static juce::int64 time = juce::Time::currentTimeMillis();
                // Code may read the modifiers from the event or from this global, so both are
                // given the same value.
                juce::ModifierKeys::currentModifiers = mods;
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods, juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, ++time);
            };
            const auto right = keys.withFlags (juce::ModifierKeys::rightButtonModifier);
            // A move without a button comes first, to bring the pointer to the spot; the next
            // event adds the right button at the same place and so counts as the press. The last
            // one drops the button again, which is the release.
            send (at (from), keys);
            send (at (from), right);
            for (int step = 1; step <= pixels; ++step)
                send (at (from.translated (0, -step)), right);
            send (at (from.translated (0, -pixels)), keys);
        }

        UiTestSupport::HeadlessMain hub;
    };

    // One track with one clip. Note starts count from the clip's start, so a note at 960 in a clip
    // at 1920 sounds at tick 2880.
    MusicProject fallingSongOf (std::initializer_list<SongBuilders::NoteSpec> notes, int clipStart = 0, int ppq = 480)
    {
        auto song = SongBuilders::emptySong (ppq);
        song.tracks.push_back (SongBuilders::track (notes, clipStart));
        return song;
    }

    // Compares each channel on its own and ignores alpha. The tolerance takes up rounding from
    // blending and the soft edges of drawn text.
    bool near (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // Looks for at least one matching pixel; the right and bottom edges are exclusive. It suits
    // small text, where only a few pixels reach the full colour.
    bool containsColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (near (image.getPixelAt (x, y), colour, 12))
                    return true;
        return false;
    }
}

//==============================================================================
TEST (FallingNotes, FitsThePitchWindowToTheNotesInFocus)
{
    struct Case { int lowest, highest, lanes, lowestPitch; };
    // The window holds at least 48 lanes. For 40 to 60 that is 21 pitches and 27 spare lanes, 13
    // of them below: 40 - 13 = 27. For 10 to 110 the 101 pitches are 13 too many, and 6 are cut
    // from the low end, giving 16. In the last case 20 spare lanes below 3 would reach -17, so the
    // window stops at 0.
    const Case cases[] = {
        { 40, 60, 48, 27 },    // span 20: 13 spare lanes below
        { 10, 110, 88, 16 },   // span 100: the middle 88 pitches
        { 40, 80, 49, 36 },    // span 40: four spare lanes each side
        { 3, 10, 48, 0 },      // never below pitch 0
    };
    FallRig rig (fallingSongOf ({}));
    for (const auto& c : cases)
    {
        rig.song().tracks[0].clips[0].notes = fallingSongOf ({ { c.lowest, 0, 480 }, { c.highest, 480, 480 } }).tracks[0].clips[0].notes;
        rig.view().refresh();
        EXPECT_EQ (rig.view().laneCount, c.lanes) << c.lowest << ".." << c.highest;
        EXPECT_EQ (rig.view().lowestPitch, c.lowestPitch) << c.lowest << ".." << c.highest;
    }
    // The last case left the window at 0, while a view that has had no notes starts at 36, so a 0
    // below shows that the window was kept and not reset.
    rig.song().tracks[0].clips[0].notes.clear();
    rig.view().refresh();
    EXPECT_EQ (rig.view().lowestPitch, 0) << "an empty cache keeps the last window";
    EXPECT_EQ (rig.view().getTotalDurationTicks(), 0);
}

TEST (FallingNotes, TheShownTracksAreTheActiveTabsAsTheSongHasThemNow)
{
    auto song = fallingSongOf ({ { 60, 0, 480 } });
    song.tracks.push_back (SongBuilders::track ({ { 64, 0, 480 } }));
    FallRig rig (std::move (song));
    EXPECT_EQ (rig.view().getVisibleTracks(), (std::set<int> { 0, 1 }));

    // A track joining the tab while the view is open falls with the others at once.
    rig.song().tracks.push_back (SongBuilders::track ({ { 67, 0, 480 } }));
    // A tab lists its tracks by index, so a track pushed straight into the song belongs to no tab
    // until its index is added.
    rig.song().tabs[0].trackIndices.push_back (2);
    rig.hub->projectChanged();
    EXPECT_EQ (rig.view().getVisibleTracks(), (std::set<int> { 0, 1, 2 }));
    EXPECT_EQ (rig.view().getNoteCache().size(), 3u);

    // The first tab stays the active one. Handing tracks 0 and 1 to a second tab must take them
    // out of the view, although the song still has all three.
    ProjectTab other;
    other.id = "other";
    other.name = "Other";
    other.trackIndices = { 0, 1 };
    rig.song().tabs.push_back (other);
    rig.song().tabs[0].trackIndices = { 2 };
    rig.hub->projectChanged();
    EXPECT_EQ (rig.view().getVisibleTracks(), (std::set<int> { 2 }));
    ASSERT_EQ (rig.view().getNoteCache().size(), 1u);
    EXPECT_EQ (rig.view().getNoteCache()[0].pitch, 67);
}

TEST (FallingNotes, AnUndoOfASidebarMuteLetsTheTracksNotesFallAgain)
{
    auto song = fallingSongOf ({ { 60, 0, 480 } });
    song.tracks.push_back (SongBuilders::track ({ { 64, 0, 480 }, { 65, 480, 480 } }));
    FallRig rig (std::move (song));
    auto& view = rig.view();
    // A multiset, so that a note cached twice would show up as a difference.
    const auto pitches = [&view]
    {
        std::multiset<int> found;
        for (const auto& note : view.getNoteCache())
            found.insert (note.pitch);
        return found;
    };
    // Rows are 34 pixels high and start at y 50; the extra 10 puts the pointer inside the row and
    // off its edge. Row 1 is hit at y 94.
    const auto rowY = [] (int row) { return 50 + 34 * row + 10; };
    const auto undoKey = juce::KeyPress ('z', cmd, 0), redoKey = juce::KeyPress ('y', cmd, 0);
    ASSERT_EQ (pitches(), (std::multiset<int> { 60, 64, 65 }));

    // The press on the row also selects the track's clip: the view then falls that clip alone.
    struct Step { std::function<void()> act; bool muted; std::multiset<int> falling; };
    const Step steps[] = {
        { [&] { UiInput::click (view, { 60, rowY (1) }); }, true, {} },
        { [&] { UiInput::pressKey (view, undoKey); }, false, { 64, 65 } },
        { [&] { UiInput::pressKey (view, redoKey); }, true, {} },
        { [&] { UiInput::pressKey (view, undoKey); }, false, { 64, 65 } },
    };
    // Each step starts from the state the one before it left, so their order is part of the test.
    // Pitch 60 does not come back with the undo, because the focus stays on the clip of track 1.
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        SCOPED_TRACE (i);
        steps[i].act();
        EXPECT_EQ (rig.song().tracks[1].muted, steps[i].muted);
        EXPECT_EQ (pitches(), steps[i].falling);
    }
}

TEST (FallingNotes, SpeedStepsBendOnlyTheTransportAndSurviveChangesAndClosing)
{
    auto song = fallingSongOf ({ { 60, 0, 480 } });
    song.tempoBpm = 250.0f;
    FallRig rig (std::move (song));
    auto& view = rig.view();
    auto& transport = rig.hub->getTransport();

    struct Step { float from; int steps; float delta; float expected; };
    // The cases in turn: stopped at the upper limit of 3.0, stopped at the lower limit of 0.1, and
    // two runs that should land exactly on a tenth.
    const Step steps[] = { { 2.9f, 3, 0.1f, 3.0f }, { 0.1f, 1, -0.1f, 0.1f }, { 1.0f, 9, -0.1f, 0.1f }, { 1.0f, 2, 0.1f, 1.2f } };
    for (const auto& s : steps)
    {
        view.setSpeedMultiplier (s.from);
        for (int i = 0; i < s.steps; ++i)
            view.setSpeedMultiplier (view.getSpeedMultiplier() + s.delta);
        // Compares exactly, not with a float tolerance: adding 0.1 over and over drifts in binary,
        // so the multiplier has to be brought back to clean tenths for nine steps down from 1.0 to
        // give 0.1.
        EXPECT_EQ (view.getSpeedMultiplier(), s.expected) << s.from << " with " << s.steps << " steps of " << s.delta;
    }

    // The product, 250 * 1.5 = 375, goes only to the transport, which caps it at 300.
    view.setSpeedMultiplier (1.5f);
    EXPECT_FLOAT_EQ (transport.getTempoBpm(), 300.0f) << "375 asked, the transport's limit";
    EXPECT_FLOAT_EQ (rig.song().tempoBpm, 250.0f) << "the song's tempo is never written";

    // A tempo set elsewhere: the fan-out copies it to the transport, the view bends it again.
    rig.song().tempoBpm = 100.0f;
    rig.hub->projectChanged();
    EXPECT_FLOAT_EQ (transport.getTempoBpm(), 150.0f);
    EXPECT_FLOAT_EQ (view.getSpeedMultiplier(), 1.5f);

    // Written without projectChanged, so the transport still runs at the bent 150. Only a close
    // that reads the song's tempo at that moment can give 90.
    rig.song().tempoBpm = 90.0f;
    rig.hub->getResponsivePianoRollWindow()->userTriedToCloseWindow();
    // The window goes away later, through the message loop. From here on the reference in view is
    // dangling, and only transport and the hub may be used.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return rig.hub->getResponsivePianoRoll() == nullptr; }, 10000));
    EXPECT_FLOAT_EQ (transport.getTempoBpm(), 90.0f) << "closing gives the song's current tempo back";
}

TEST (FallingNotes, KeysMoveTheTransportWithinTheSong)
{
    // 10 seconds are 9600 ticks at 120 bpm; the song ends at 19200.
    FallRig rig (fallingSongOf ({ { 60, 0, 480 }, { 62, 9600, 9600 } }));
    auto& view = rig.view();
    auto& transport = rig.hub->getTransport();
    using KP = juce::KeyPress;

    struct Case { KP key; int from, to; };
    // A plain arrow moves 480 ticks, with Shift 10 seconds. Both stop at the ends of the song:
    // 4800 - 9600 gives 0, and 14400 + 9600 = 24000 gives 19200.
    const Case cases[] = {
        { KP (KP::leftKey), 4800, 4320 },           { KP (KP::leftKey, shift, 0), 4800, 0 },
        { KP (KP::leftKey), 100, 0 },               { KP (KP::rightKey), 4800, 5280 },
        { KP (KP::rightKey, shift, 0), 4800, 14400 }, { KP (KP::rightKey, shift, 0), 14400, 19200 },
        { KP (KP::homeKey), 4800, 0 },              { KP (KP::endKey), 4800, 19200 },
    };
    for (const auto& c : cases)
    {
        transport.seek (c.from);
        EXPECT_TRUE (UiInput::pressKey (view, c.key)) << c.key.getTextDescription();
        EXPECT_EQ (transport.getPlayheadTick(), c.to) << c.key.getTextDescription() << " from " << c.from;
    }

    // Both characters speed up, so the faster key works with and without Shift; two presses take
    // 1.0 to 1.2.
    EXPECT_TRUE (UiInput::pressKey (view, KP ('=', {}, '=')));
    EXPECT_TRUE (UiInput::pressKey (view, KP ('+', shift, '+')));
    EXPECT_FLOAT_EQ (view.getSpeedMultiplier(), 1.2f);
    EXPECT_TRUE (UiInput::pressKey (view, KP ('-', {}, '-')));
    EXPECT_FLOAT_EQ (view.getSpeedMultiplier(), 1.1f);
    EXPECT_FALSE (UiInput::pressKey (view, KP (KP::deleteKey))) << "nothing selected: not consumed";

    // Space reaches the key bindings (Play by default) through the window; playback, however
    // started, follows the playhead from its start.
    // (From the start: at the song's end playback would stop by itself while the view catches up.)
    view.followPlayhead = false;
    transport.seek (0);
    EXPECT_TRUE (UiInput::pressKey (view, KP (KP::spaceKey)));
    EXPECT_TRUE (transport.isPlaying());
    // Follow mode was switched off above, so it can only be on here because the view noticed the
    // playback. It does so through the message loop, hence the pumping.
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&view] { return view.followPlayhead; }, 10000));
    EXPECT_TRUE (UiInput::pressKey (view, KP (KP::spaceKey)));
    EXPECT_FALSE (transport.isPlaying());

    // Skipping with nothing in the cache seeks to the start.
    rig.song().tracks[0].clips[0].notes.clear();
    // The notes were cleared behind the view's back; without the refresh the skip would still see
    // the old length. With a length of 0 the target of 3000 + 480 is held down to 0.
    view.refresh();
    transport.seek (3000);
    view.skipForward (480);
    EXPECT_EQ (transport.getPlayheadTick(), 0);
}

TEST (FallingNotes, TheWheelZoomsShiftsSpeedsAndScrollsOutOfFollowMode)
{
    FallRig rig (fallingSongOf ({ { 60, 0, 480 } }));
    auto& view = rig.view();
    // Away from tick 0, so that the plain wheel cases show where scrolling begins: in follow mode
    // it starts from the playhead at 1000, not from the stored viewStartTick of 0.
    rig.hub->getTransport().seek (1000);
    const juce::Point<int> over { 500, 300 };

    struct Case { juce::ModifierKeys mods; float delta; int lanes, lowest; float pixelsPerTick, speed; bool follow; int start; };
    // Cmd with Shift changes the lane count by 2, Cmd alone scales time by 1.15 or 0.87, Shift
    // moves the lanes by 3 pitches and Alt changes the speed by 0.1. A plain turn scrolls by 416
    // ticks, which is 50 pixels at 0.12 pixels per tick, cut to a whole number, and leaves follow
    // mode.
    const Case cases[] = {
        { cmd.withFlags (juce::ModifierKeys::shiftModifier), 1.0f, 46, 37, 0.12f, 1.0f, true, 0 },
        { cmd.withFlags (juce::ModifierKeys::shiftModifier), -1.0f, 50, 37, 0.12f, 1.0f, true, 0 },
        { cmd, 1.0f, 48, 37, 0.138f, 1.0f, true, 0 },
        { cmd, -1.0f, 48, 37, 0.1044f, 1.0f, true, 0 },
        { shift, 1.0f, 48, 40, 0.12f, 1.0f, true, 0 },
        { shift, -1.0f, 48, 34, 0.12f, 1.0f, true, 0 },
        { alt, 1.0f, 48, 37, 0.12f, 1.1f, true, 0 },
        { {}, 1.0f, 48, 37, 0.12f, 1.0f, false, 1000 + 416 },
        { {}, -1.0f, 48, 37, 0.12f, 1.0f, false, 1000 - 416 },
    };
    for (const auto& c : cases)
    {
        // The refresh fits the lanes to the one note again, 48 lanes from pitch 37, which undoes
        // the case before. The lines after it put back the values that a wheel turn can also
        // change.
        view.refresh();
        view.pixelsPerTick = 0.12f;
        view.followPlayhead = true;
        view.viewStartTick = 0;
        view.setSpeedMultiplier (1.0f);
        UiInput::wheel (view, over, 0.0f, c.delta, c.mods);
        // A number to tell the cases apart in a failure message: the raw modifier flags, with a
        // last digit of 1 for a turn up and 0 for a turn down.
        const auto what = c.mods.getRawFlags() * 10 + (c.delta > 0 ? 1 : 0);
        EXPECT_EQ (view.laneCount, c.lanes) << what;
        EXPECT_EQ (view.lowestPitch, c.lowest) << what;
        EXPECT_NEAR (view.pixelsPerTick, c.pixelsPerTick, 1.0e-5f) << what;
        EXPECT_FLOAT_EQ (view.getSpeedMultiplier(), c.speed) << what;
        EXPECT_EQ (view.followPlayhead, c.follow) << what;
        EXPECT_EQ (view.viewStartTick, c.start) << what;
    }
}

TEST (FallingNotes, ControlBarButtonsAnswerInTheirRangesAndTheSeekZoneFrom569Pixels)
{
    FallRig rig (fallingSongOf ({ { 60, 0, 480 }, { 62, 19200, 4800 } }));   // ends at 24000
    auto& view = rig.view();
    auto& transport = rig.hub->getTransport();
    const auto y = FallRig::kHeight - 20;

    struct Case { int x, from, to; float speed; };
    // The skips at 204 and 284 move 9600 ticks, 10 seconds at 120 bpm. The seek zone runs from 368
    // to 800, so 584 is its middle and gives half of 24000. At 200 and 914 no button answers, and
    // both the position and the speed stay.
    const Case cases[] = {
        { 168, 5000, 0, 1.0f },      { 199, 5000, 0, 1.0f },       { 200, 5000, 5000, 1.0f },
        { 204, 12000, 2400, 1.0f },  { 284, 5000, 14600, 1.0f },   { 355, 5000, 24000, 1.0f },
        { 368, 5000, 0, 1.0f },      { 800, 5000, 24000, 1.0f },   { 584, 5000, 12000, 1.0f },
        { 810, 5000, 5000, 0.9f },   { 888, 5000, 5000, 1.1f },    { 914, 5000, 5000, 1.0f },
    };
    for (const auto& c : cases)
    {
        // Both values are reset before each click, so a case that should do nothing can be told
        // from one that repeats the result before it.
        transport.seek (c.from);
        view.setSpeedMultiplier (1.0f);
        UiInput::click (view, { c.x, y });
        EXPECT_EQ (transport.getPlayheadTick(), c.to) << "x " << c.x;
        EXPECT_FLOAT_EQ (view.getSpeedMultiplier(), c.speed) << "x " << c.x;
    }
    UiInput::click (view, { 260, y });
    EXPECT_TRUE (transport.isPlaying());
    UiInput::click (view, { 260, y });
    EXPECT_FALSE (transport.isPlaying());

    // The seek zone answers from 569 pixels, with a drag that follows the pointer.
    for (const int width : { 569, 568 })
    {
        // The zone's right end moves with the view's width, 200 pixels in from its edge: at 569
        // pixels it lies at 369, one pixel past the left end, and at 568 nothing is left. The
        // press at 369 and the drag to 368 therefore cross the whole zone and end at tick 0.
        view.setSize (width, FallRig::kHeight);
        transport.seek (5000);
        UiInput::mouseDown (view, { 369, y });
        EXPECT_EQ (view.isSeekDragging(), width == 569) << width;
        UiInput::dragTo (view, { 368, y });
        UiInput::mouseUp (view, { 368, y });
        EXPECT_FALSE (view.isSeekDragging());
        EXPECT_EQ (transport.getPlayheadTick(), width == 569 ? 0 : 5000) << width;
    }
}

TEST (FallingNotes, SidebarRowsAnswerOnlyWhereTheyAreDrawn)
{
    auto song = SongBuilders::emptySong();
    // More tracks than the sidebar can show at this height, so that some rows exist in the song
    // but not on the screen.
    for (int i = 0; i < 20; ++i)
        song.tracks.push_back (SongBuilders::track ({ { 60 + i, 0, 480 } }));
    FallRig rig (std::move (song));
    auto& view = rig.view();
    const auto rowY = [] (int row) { return 50 + 34 * row + 10; };

    UiInput::click (view, { 60, rowY (1) });
    EXPECT_TRUE (rig.song().tracks[1].muted);
    EXPECT_FALSE (view.isTrackPlayableInCurrentView (1)) << "muting here hides the track's notes";
    EXPECT_EQ (rig.hub->getSelectedTrackIndex(), 1);
    // The same click again takes the mute back, and the track's notes become playable again.
    UiInput::click (view, { 60, rowY (1) });
    EXPECT_FALSE (rig.song().tracks[1].muted);
    EXPECT_TRUE (view.isTrackPlayableInCurrentView (1));
    // The right button solos. Track 3 was not touched itself, but falls silent because another
    // track now has the solo.
    UiInput::rightClick (view, { 60, rowY (2) });
    EXPECT_TRUE (rig.song().tracks[2].solo);
    EXPECT_FALSE (view.isTrackPlayableInCurrentView (3));

    // Row 16 is the last one drawn at this height; row 17 and the strip under the control bar are not rows.
    UiInput::click (view, { 60, rowY (16) });
    EXPECT_TRUE (rig.song().tracks[16].muted);
    UiInput::click (view, { 60, rowY (17) });
    // By the row spacing alone y 710 would be row 19, since (710 - 50) / 34 is 19.4. That is why
    // track 19 is checked below along with 17.
    UiInput::click (view, { 60, FallRig::kHeight - 40 });
    for (const int t : { 17, 19 })
        EXPECT_FALSE (rig.song().tracks[(size_t) t].muted) << t;
}

//==============================================================================
TEST (FallingNotes, TheSidebarsMuteAndSoloAreUndoStepsAndTheSoloIsExclusiveAsInTheOtherViews)
{
    auto song = SongBuilders::emptySong();
    for (int i = 0; i < 3; ++i)
        song.tracks.push_back (SongBuilders::track ({ { 60 + i, 0, 480 } }));
    // Set before the rig takes the song, so this solo is the starting state and not an undo step.
    song.tracks[0].solo = true;
    FallRig rig (std::move (song));
    auto& view = rig.view();
    const auto rowY = [] (int row) { return 50 + 34 * row + 10; };
    const auto steps = [&rig] { return rig.song().getUndoManager()->getHistory().getUndoDescriptions().size(); };

    // Soloing track 1 clears track 0's solo in the same edit. The two changes have to form one
    // undo step, or taking it back would leave no track soloed or both.
    UiInput::rightClick (view, { 60, rowY (1) });
    EXPECT_FALSE (rig.song().tracks[0].solo) << "one soloed track at a time, as in the lanes and the mixer";
    EXPECT_TRUE (rig.song().tracks[1].solo);
    UiInput::click (view, { 60, rowY (2) });
    EXPECT_TRUE (rig.song().tracks[2].muted);
    EXPECT_EQ (steps(), 2);

    // Undo takes back the mute alone, then the solo: never an earlier edit with them.
    ASSERT_TRUE (UiInput::pressKey (rig.hub.main(), juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FALSE (rig.song().tracks[2].muted);
    EXPECT_TRUE (rig.song().tracks[1].solo);
    ASSERT_TRUE (UiInput::pressKey (rig.hub.main(), juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_TRUE (rig.song().tracks[0].solo);
    EXPECT_FALSE (rig.song().tracks[1].solo);
}

TEST (FallingNotes, AClickOnEmptySpaceCreatesAGridNoteOfFixedLength)
{
    // The view shows ticks from viewStartTick at the keyboard edge; y 610 lies 100 ticks above it.
    struct Case { int ppq, viewStart, start; };
    // The press lies 100 ticks above the view's start and goes to the nearest multiple of 480: 719
    // falls back to 480, 720 is halfway and goes up to 960. The third case shows that grid and
    // length stay 480 ticks when a quarter has 960.
    const Case cases[] = { { 480, 619, 480 }, { 480, 620, 960 }, { 960, 619, 480 } };
    for (const auto& c : cases)
    {
        FallRig rig (fallingSongOf ({ { 60, 0, 480 } }, 0, c.ppq));
        rig.hub->setSelectedTrackIndex (-1);
        // While the view follows the playhead, its start comes from the transport, so
        // viewStartTick only takes effect with follow mode off.
        rig.view().followPlayhead = false;
        rig.view().viewStartTick = c.viewStart;
        UiInput::click (rig.view(), { rig.laneMiddle (62), 610 });
        ASSERT_EQ (rig.song().tracks[0].clips[0].notes.size(), 2u) << "track 0 is the target when none is selected";
        EXPECT_EQ (rig.note (1).startTick, c.start) << c.viewStart << " at " << c.ppq;
        EXPECT_EQ (rig.note (1).durationTick, 480);
        EXPECT_EQ (rig.note (1).pitch, 62);
        EXPECT_EQ (rig.note (1).velocity, 100);
        // The new note replaces any earlier selection, and its track becomes the selected one, so
        // a following key or drag acts on it.
        EXPECT_EQ (rig.view().getSelectedNotes(), (std::set<Selected> { { 0, 0, 1 } }));
        EXPECT_EQ (rig.hub->getSelectedTrackIndex(), 0);
    }
}

TEST (FallingNotes, AClickOutsideEveryClipMakesAFourBarClipInTheNotesUndoStep)
{
    struct Case { int clipStart, viewStart, newClipStart, noteStart; };
    // In the first case the press is at tick 5000, inside the bar that starts at 3840. In the
    // second it is at 100, but four bars from 0 would run over the clip at 1920 to 3840, so the
    // new clip begins where that one ends.
    const Case cases[] = {
        { 0, 4900, 3840, 960 },   // the bar of the press: note 1160 ticks in, on the grid at 960
        { 1920, 0, 3840, 0 },     // moved past the existing clip: the note sits at the new clip's start
    };
    for (const auto& c : cases)
    {
        FallRig rig (fallingSongOf ({ { 60, 0, 480 } }, c.clipStart));
        rig.hub->setSelectedTrackIndex (0);
        rig.view().followPlayhead = false;
        rig.view().viewStartTick = c.viewStart;
        UiInput::click (rig.view(), { rig.laneMiddle (60), 610 });
        auto& clips = rig.song().tracks[0].clips;
        ASSERT_EQ (clips.size(), 2u) << c.clipStart;
        EXPECT_EQ (clips[1].name, "Clip");
        EXPECT_EQ (clips[1].startTick, c.newClipStart);
        // Four bars of 1920 ticks each.
        EXPECT_EQ (clips[1].lengthTick, 7680);
        ASSERT_EQ (clips[1].notes.size(), 1u);
        EXPECT_EQ (clips[1].notes[0].startTick, c.noteStart) << c.clipStart;

        ASSERT_TRUE (rig.song().undo());
        EXPECT_EQ (rig.song().tracks[0].clips.size(), 1u) << "one undo takes back the note and its clip";
        EXPECT_FALSE (rig.song().canUndo());
    }
}

TEST (FallingNotes, ResizingTheEndEdgeSnapsTheLengthAndKeepsAtLeastAnEighth)
{
    // The note lies from y 507 (start 960) up to y 449 (end 1440); its end edge is the top 6 pixels.
    struct Case { int dy, length; };
    // A drag of 58 pixels up is 483 ticks, so 480 + 483 snaps to 960. Three pixels are too few to
    // count as a drag. Moving 200 pixels down would make the length negative, and it stops at 240,
    // half a quarter.
    for (const auto& c : { Case { -58, 960 }, Case { -3, 480 }, Case { 200, 240 } })
    {
        FallRig rig (fallingSongOf ({ { 60, 960, 480 } }));
        auto& view = rig.view();
        const juce::Point<int> edge { rig.laneMiddle (60), 452 };
        // The same note is found at both heights; only the one near its top edge may start a
        // resize, while the other would start a move.
        EXPECT_TRUE (view.isOnResizeHandle (view.findNoteAt (edge.x, edge.y), edge.y));
        EXPECT_FALSE (view.isOnResizeHandle (view.findNoteAt (edge.x, 480), 480));
        UiInput::drag (view, edge, edge.translated (0, c.dy), 6);
        EXPECT_EQ (rig.note (0).durationTick, c.length) << c.dy;
        EXPECT_EQ (rig.song().canUndo(), c.length != 480) << "one step, and none for jitter";
    }
}

TEST (FallingNotes, ANoteEditLengthensOnlyTheClipOfTheNoteItChanged)
{
    // Beside the edited clip, a clip later on its track and one of another track hold a note
    // played past their ends, as recorded and imported clips do.
    auto song = fallingSongOf ({ { 60, 960, 480 } });
    // The clip starts well after the edited one, so the longer note cannot run into it and the
    // edit is not refused. Its note is 960 ticks long in a clip of 480, which a pass over every
    // clip would wrongly lengthen.
    auto later = SongBuilders::track ({ { 64, 0, 960 } }, 7680).clips[0];
    later.id = "later";
    later.lengthTick = 480;
    song.tracks[0].clips.push_back (later);
    song.tracks.push_back (SongBuilders::track ({ { 67, 0, 960 } }, 7680));
    song.tracks[1].clips[0].lengthTick = 480;
    FallRig rig (std::move (song));

    // The note's end edge (y 449 to 455) dragged a whole note up: 960 ticks past the edited clip's end.
    const juce::Point<int> edge { rig.laneMiddle (60), 452 };
    // Up 174 pixels is 1450 ticks: 480 + 1450 snaps to 1920. The note then ends at 960 + 1920 =
    // 2880, which becomes its clip's length.
    UiInput::drag (rig.view(), edge, edge.translated (0, -174), 6);
    const auto& tracks = rig.song().tracks;
    ASSERT_EQ (rig.note (0).durationTick, 1920) << "the edit took place";
    EXPECT_EQ (tracks[0].clips[0].lengthTick, 2880) << "its clip grows to hold it";
    EXPECT_EQ (tracks[0].clips[1].lengthTick, 480) << "the later clip on the track keeps its length";
    EXPECT_EQ (tracks[1].clips[0].lengthTick, 480) << "the other track's clip keeps its length";
}

// The clips of a track never overlap, as in the piano roll: a note moved, lengthened or drawn
// past its clip's end into the next clip of its track changes nothing, takes no undo step and
// says why, in either language.
TEST (FallingNotes, NoteEditsThatWouldRunIntoTheNextClipAreRefused)
{
    // The first clip's note lies from y 507 (start 960) up to y 449 (end 1440); 116 pixels are 966 ticks.
    struct Case { const char* name; std::function<void (FallRig&)> act; };
    // All three aim at the border at tick 1920. The move adds 960 and puts the start on it, the
    // resize stretches the end to 2400, and the click at tick 1700 rounds up to 1920. To hold such
    // a note the first clip would have to grow over the second.
    const Case cases[] = {
        { "the note moved up to the first clip's end", [] (FallRig& rig)
          {
              const juce::Point<int> body { rig.laneMiddle (60), 480 };
              UiInput::drag (rig.view(), body, body.translated (0, -116), 6);
          } },
        { "the note's end edge dragged up past the first clip's end", [] (FallRig& rig)
          {
              const juce::Point<int> edge { rig.laneMiddle (60), 452 };
              UiInput::drag (rig.view(), edge, edge.translated (0, -116), 6);
          } },
        { "a note drawn 220 ticks before the next clip, which the grid puts at the first clip's end", [] (FallRig& rig)
          {
              rig.view().followPlayhead = false;
              rig.view().viewStartTick = 1600;
              UiInput::click (rig.view(), { rig.laneMiddle (62), 610 });
          } },
    };
    for (const bool japanese : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            // Made before the rig, so the language is already set when the message is written, and
            // put back at the end of each round so that the next one starts clean.
            const ScopedLanguage language (japanese);
            // Two clips side by side on one track, a bar each.
            auto song = fallingSongOf ({ { 60, 960, 480 } });
            auto next = SongBuilders::track ({ { 64, 0, 480 } }, 1920).clips[0];
            next.id = "next";
            song.tracks[0].clips.push_back (next);
            FallRig rig (std::move (song));
            // The whole song as text, so that a changed clip length, a new clip or a new id would
            // be noticed as well as a moved note.
            const auto before = rig.song().toJson();
            c.act (rig);

            EXPECT_EQ (rig.song().toJson(), before);
            EXPECT_FALSE (rig.song().canUndo());
            EXPECT_EQ (rig.hub->getStatusMessage(),
                       japanese ? juce::String::fromUTF8 ("ノートが同じトラックの次のクリップに重なるため、変更しませんでした。")
                                : juce::String ("The notes would run into the next clip of their track: nothing was changed."));
            // A drag shows its result while it is under way, so a refused one must also be taken
            // out of the view. Each cached note has to match a note of the song in pitch and in
            // absolute start, the clip's start plus the note's.
            for (const auto& shown : rig.view().getNoteCache())
            {
                const auto& clips = rig.song().tracks[0].clips;
                EXPECT_TRUE (std::any_of (clips.begin(), clips.end(), [&shown] (const MusicClip& clip)
                {
                    return std::any_of (clip.notes.begin(), clip.notes.end(), [&] (const MusicNote& note)
                                        { return note.pitch == shown.pitch && clip.startTick + note.startTick == shown.startTick; });
                })) << "the view draws only the song's notes, pitch " << shown.pitch << " at " << shown.startTick;
            }
        }
}

TEST (FallingNotes, MovesStayInTheClipAndThePitchRangeAndIgnoreJitter)
{
    // Clip from 1920; the note 960 ticks in at pitch 120 (lanes from pitch 97, 17 pixels wide).
    FallRig rig (fallingSongOf ({ { 120, 960, 480 } }, 1920));
    auto& view = rig.view();
    // The view follows the playhead, so this puts the clip's start on the keyboard edge, and
    // heights below can be read as ticks within the clip. The press 140 pixels up is then at tick
    // 1166, inside the note at 960 to 1440.
    rig.hub->getTransport().seek (1920);
    view.refresh();
    const juce::Point<int> body { rig.laneMiddle (120), 622 - 140 };
    ASSERT_TRUE (view.findNoteAt (body.x, body.y).isValid());

    UiInput::drag (view, body, body.translated (2, 2), 3);
    EXPECT_EQ (rig.note (0).startTick, 960) << "3 pixels of jitter move nothing";
    EXPECT_FALSE (rig.song().canUndo());

    // 25 lanes to the right would be pitch 145 and stop at 127; 58 pixels down are 483 ticks, so
    // the start goes from 960 to 480.
    UiInput::drag (view, body, body.translated (17 * 25, 58), 6);   // down is earlier, right is higher
    EXPECT_EQ (rig.note (0).startTick, 480);
    EXPECT_EQ (rig.note (0).pitch, 127);
    ASSERT_EQ (view.lowestPitch, 104) << "the release refits the lanes to the moved note";
    // The note now lies at 480 to 960, and 80 pixels up is tick 666. The target is left of the
    // lanes and below the keyboard edge, so both the pitch and the start run into their lower
    // limits.
    UiInput::drag (view, { rig.laneMiddle (127), 622 - 80 }, { 100, 700 }, 6);
    EXPECT_EQ (rig.note (0).startTick, 0) << "never before the clip's start";
    EXPECT_EQ (rig.note (0).pitch, 104) << "the leftmost lane";

    // Moving past the clip's end grows it at the release.
    ASSERT_EQ (rig.song().tracks[0].clips[0].lengthTick, 1920);
    // The press is 3 pixels above the edge, tick 25 of the note now at 0. Up 300 pixels is 2500
    // ticks, which snaps to 2400; with its 480 ticks the note ends at 2880.
    UiInput::drag (view, { rig.laneMiddle (104), 619 }, { rig.laneMiddle (104), 619 - 300 }, 6);
    EXPECT_EQ (rig.note (0).startTick, 2400);
    EXPECT_EQ (rig.song().tracks[0].clips[0].lengthTick, 2880);
}

TEST (FallingNotes, ARightDragRaisesEverySelectedVelocityAndDeleteErasesTheSelection)
{
    FallRig rig (fallingSongOf ({ { 60, 960, 480, 100 }, { 64, 960, 480, 120 }, { 67, 960, 480, 50 } }));
    auto& view = rig.view();
    const auto y = 622 - 140;
    UiInput::click (view, { rig.laneMiddle (60), y });
    // The left click selected the first note; this press on another one has to replace that
    // selection before the drag begins.
    rig.rightDragUp ({ rig.laneMiddle (64), y }, 2);
    EXPECT_EQ (view.getSelectedNotes(), (std::set<Selected> { { 0, 0, 1 } })) << "a right press without Shift selects the note alone";
    EXPECT_EQ (rig.note (1).velocity, 120) << "2 pixels are jitter";

    // Shift keeps the selected note: the pressed one rises by 10, the other stops at 127.
    rig.rightDragUp ({ rig.laneMiddle (60), y }, 10, shift);
    EXPECT_EQ (view.getSelectedNotes(), (std::set<Selected> { { 0, 0, 0 }, { 0, 0, 1 } }));
    EXPECT_EQ (rig.note (0).velocity, 110);
    // One pixel is one step of velocity, so 120 + 10 would be 130 and is held at 127. The third
    // note is not selected and stays as it was.
    EXPECT_EQ (rig.note (1).velocity, 127);
    EXPECT_EQ (rig.note (2).velocity, 50);
    ASSERT_TRUE (rig.song().undo());
    EXPECT_EQ (rig.note (0).velocity, 100) << "one undo step";

    // The undo was called on the song itself and not through the hub, so the view is brought up to
    // date by hand.
    rig.view().refresh();
    // Picks the first and the last note, so the erasing has to cope with indices that shift as
    // soon as one of the two is gone.
    view.setSelectedNotes ({ { 0, 0, 0 }, { 0, 0, 2 } });
    EXPECT_TRUE (UiInput::pressKey (view, juce::KeyPress (juce::KeyPress::backspaceKey)));
    ASSERT_EQ (rig.song().tracks[0].clips[0].notes.size(), 1u);
    EXPECT_EQ (rig.note (0).pitch, 64);
    EXPECT_TRUE (view.getSelectedNotes().empty());
}

TEST (FallingNotes, TheSelectionStaysOnItsNotesWhenAnUndoMovesThem)
{
    // A selection holds indices, and an undo can shift those, so the notes get ids of their own by
    // which they can be told apart.
    FallRig rig (fallingSongOf ({ { 60, 960, 480, 100, "a" }, { 64, 960, 480, 100, "b" }, { 67, 960, 480, 100, "c" } }));
    auto& view = rig.view();
    const auto y = 622 - 140;
    const auto pitches = [&rig]
    {
        std::vector<int> list;
        for (const auto& n : rig.song().tracks[0].clips[0].notes)
            list.push_back (n.pitch);
        return list;
    };

    // Deleting the first note and bringing it back is what shifts the others: pitch 67 is at index
    // 1 while it is picked and at index 2 after the undo. A selection left at index 1 would then
    // erase pitch 64.
    UiInput::click (view, { rig.laneMiddle (60), y });
    ASSERT_TRUE (UiInput::pressKey (view, juce::KeyPress (juce::KeyPress::backspaceKey)));
    ASSERT_EQ (pitches(), (std::vector<int> { 64, 67 }));

    // The user picks the top note; Undo brings the first back in front of it.
    UiInput::click (view, { rig.laneMiddle (67), y });
    ASSERT_TRUE (UiInput::pressKey (rig.hub.main(), juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    ASSERT_EQ (pitches(), (std::vector<int> { 60, 64, 67 }));

    ASSERT_TRUE (UiInput::pressKey (view, juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (pitches(), (std::vector<int> { 60, 64 })) << "the note the user picked goes, not its neighbour";
}

TEST (FallingNotes, OnlyDrawnNotesAreHit)
{
    struct Case { const char* what; bool muteNoteTrack, soloOther, muteClip, focusOther; };
    // Each case after the first changes one thing that keeps the note from being drawn, so a
    // failure names its cause.
    const Case cases[] = {
        { "drawn", false, false, false, false },
        { "muted track", true, false, false, false },
        { "silenced by another track's solo", false, true, false, false },
        { "muted clip", false, false, true, false },
        { "another clip in focus", false, false, false, true },
    };
    for (const auto& c : cases)
    {
        auto song = fallingSongOf ({ { 60, 960, 480 } });
        song.tracks.push_back (SongBuilders::track ({ { 72, 960, 480 } }));
        song.tracks[0].muted = c.muteNoteTrack;
        song.tracks[1].solo = c.soloOther;
        song.tracks[0].clips[0].clipMuted = c.muteClip;
        FallRig rig (std::move (song));
        if (c.focusOther)
            rig.hub->setSelectedTrackIndex (1);
        // The lanes normally fit the notes that are shown, which would move them when the note at
        // 60 is hidden. Fixed at 48 to 95 they hold both pitches, so a miss means hidden and not
        // out of range.
        rig.view().laneCount = 48;
        rig.view().lowestPitch = 48;
        const auto hit = rig.view().findNoteAt (rig.laneMiddle (60), 622 - 140);
        // The std::string makes this a comparison of text; two char pointers would be compared by
        // address.
        EXPECT_EQ (hit.isValid(), std::string (c.what) == "drawn") << c.what;
    }

    // A click on such a note's place creates a note instead of moving or deleting it.
    auto song = fallingSongOf ({ { 60, 960, 480 } });
    song.tracks[0].muted = true;
    FallRig rig (std::move (song));
    rig.hub->setSelectedTrackIndex (0);
    rig.view().lowestPitch = 48;
    // The rig turned double-clicks off, so they are switched on again for this one.
    juce::MouseEvent::setDoubleClickTimeout (400);
    const auto id = rig.note (0).id;
    UiInput::doubleClick (rig.view(), { rig.laneMiddle (60), 622 - 140 });
    // The muted note and the two new ones. The new notes are on the muted track and not drawn
    // either, so the second press finds nothing to delete at that place.
    ASSERT_EQ (rig.song().tracks[0].clips[0].notes.size(), 3u) << "each press made a note; the double click deleted none";
    EXPECT_EQ (rig.note (0).id, id);
}

TEST (FallingNotes, ADoubleClickDeletesTheNoteItsFirstPressCreated)
{
    // The note at the start keeps the lanes where they are when the new note joins the cache.
    FallRig rig (fallingSongOf ({ { 60, 0, 480 } }));
    rig.hub->setSelectedTrackIndex (0);
    juce::MouseEvent::setDoubleClickTimeout (400);
    const juce::Point<int> at { rig.laneMiddle (60), 622 - 140 };
    // The press is at tick 1166, so the new note starts at 960 and ends at 1440. It lies under the
    // pointer when the second click comes.
    UiInput::click (rig.view(), at);
    ASSERT_EQ (rig.song().tracks[0].clips[0].notes.size(), 2u);
    UiInput::click (rig.view(), at);
    ASSERT_EQ (rig.song().tracks[0].clips[0].notes.size(), 1u);
    // The note left is the original one; the double click removed the new note alone.
    EXPECT_EQ (rig.note (0).startTick, 0);
    EXPECT_TRUE (rig.view().getSelectedNotes().empty());
}

TEST (FallingNotes, TheHubEndsAGestureBeforeUndo)
{
    FallRig rig (fallingSongOf ({ { 60, 960, 480 } }));
    auto& view = rig.view();
    const juce::Point<int> body { rig.laneMiddle (60), 622 - 130 };
    UiInput::mouseDown (view, body);
    // Up 300 pixels is 2500 ticks: 960 + 2500 snaps to 3360, and the note ends at 3840. The button
    // is still down, so the clip has not yet grown when the hub steps in.
    UiInput::dragTo (view, body.translated (0, -300));
    EXPECT_EQ (view.getDragMode(), ResponsivePianoRollComponent::DragMode::Move);
    rig.hub->endEditGestures();
    EXPECT_EQ (view.getDragMode(), ResponsivePianoRollComponent::DragMode::None);
    EXPECT_EQ (rig.song().tracks[0].clips[0].lengthTick, 3840) << "the release's clip growth ran";
    // The real release comes after the gesture has ended and must add nothing: the one undo below
    // has to reach back to the start at 960.
    UiInput::mouseUp (view, body.translated (0, -300));
    ASSERT_TRUE (rig.song().undo());
    EXPECT_EQ (rig.note (0).startTick, 960);
}

//==============================================================================
TEST (FallingNotes, TheEmptySongShowsTheC2ToC5KeyboardAndThePositionOnItsEdge)
{
    FallRig rig (SongBuilders::emptySong());
    auto& view = rig.view();
    const auto image = UiInput::paintEntire (view);
    const auto lw = view.getLaneWidth();
    ASSERT_EQ (view.lowestPitch, 36);
    ASSERT_EQ (lw, 17);

    const juce::Colour cLabel (0xff4a8bc2);
    // The four labels are C2, C3, C4 and C5, at pitches 36, 48, 60 and 72. The area is a little
    // wider than a lane because the text may reach past its key.
    for (int octave = 0; octave < 4; ++octave)
        EXPECT_TRUE (containsColour (image, { view.pitchToLaneX (36 + 12 * octave), 750 - 66, lw + 8, 16 }, cLabel)) << "C" << 2 + octave;
    EXPECT_FALSE (containsColour (image, { view.pitchToLaneX (38), 750 - 66, lw, 16 }, juce::Colour (0xff909095))) << "no D at 17 pixels";
    EXPECT_GT (UiInput::brightestIn (image, { 1000 - 80, 750 - 34, 72, 20 }), 0.9f) << "the readout";
    EXPECT_TRUE (near (image.getPixelAt (600, 621), Theme::accent, 2)) << "the position line on the keyboard edge";
    // Lanes have one of two background shades, and either will do here; what counts is that no
    // note or glow covers the spot.
    EXPECT_TRUE (near (image.getPixelAt (600, 300), juce::Colour (0xff232b38), 2) || near (image.getPixelAt (600, 300), juce::Colour (0xff1c232e), 2));
}

TEST (FallingNotes, NotesAtThePositionWearAHaloAndShortNotesStayVisible)
{
    // Track 1's clip is not in focus: drawn, but without lit keys or lane glow.
    auto song = fallingSongOf ({ { 50, 0, 480 } });
    song.tracks.push_back (SongBuilders::track ({ { 60, 1000, 500, 127 }, { 64, 1500, 10, 127 } }));
    // White at full velocity gives the strongest contrast with the dark lanes, which the
    // brightness limits below rely on.
    song.tracks[1].colour = 0xffffffff;
    FallRig rig (std::move (song));
    auto& view = rig.view();
    rig.hub->setSelectedTrackIndex (0);
    view.refresh();
    // Set by hand after the refresh, which fits the lanes to the clip in focus with its single
    // note at 50. The fixed range keeps both notes of the other track at known places.
    view.laneCount = 48;
    view.lowestPitch = 48;
    rig.hub->getTransport().seek (1000);

    // The long note starts at the position: bottom 620, top 562, a halo at 1 - 2 / 40.
    auto image = UiInput::paintEntire (view);
    const auto x = rig.laneMiddle (60);
    // The expected colour lays two sheets of white over the background, 0.15 and 0.4 opaque, each
    // weakened by the same factor of 0.95. The pixel tested is 2 above the note's top at 562, so
    // it shows the halo and not the note.
    auto expected = juce::Colour (0xff2a3441).overlaidWith (juce::Colours::white.withAlpha (0.15f * 0.95f))
                                             .overlaidWith (juce::Colours::white.withAlpha (0.4f * 0.95f));
    EXPECT_TRUE (near (image.getPixelAt (x, 560), expected, 2)) << image.getPixelAt (x, 560).toDisplayString (false);

    // The 10-tick note, 1 pixel at 0.1 pixels per tick, is drawn 4 pixels tall from y 471.
    view.pixelsPerTick = 0.1f;
    // From position 0 the note at tick 1500 lies 150 pixels above the edge, around y 472, so its
    // place no longer depends on the first seek.
    rig.hub->getTransport().seek (0);
    image = UiInput::paintEntire (view);
    const auto x64 = rig.laneMiddle (64);
    for (int y = 471; y <= 474; ++y)
        EXPECT_GT (image.getPixelAt (x64, y).getBrightness(), 0.9f) << y;
    // One row above and two below are left out of the test, since the note's edges may be softened
    // there.
    for (const int y : { 469, 477 })
        EXPECT_LT (image.getPixelAt (x64, y).getBrightness(), 0.4f) << y;
}

TEST (FallingNotes, TheSeekBarIsDrawnFrom619Pixels)
{
    FallRig rig (fallingSongOf ({ { 60, 0, 480 } }));
    // The bar is drawn only from this width, though its zone already answers clicks from 569. With
    // its right end 200 pixels in from the view's, it would be 51 pixels long here and 50 at 618,
    // and x 390 lies inside it both times.
    for (const int width : { 619, 618 })
    {
        rig.view().setSize (width, FallRig::kHeight);
        const auto image = UiInput::paintEntire (rig.view());
        const auto pixel = image.getPixelAt (390, FallRig::kHeight - 24);
        // Both colours are checked at both widths, so the pixel has to be the bar's at 619 and the
        // plain background at 618, not just something else.
        EXPECT_EQ (near (pixel, juce::Colour (0xff3a4452), 2), width == 619) << width;
        EXPECT_EQ (near (pixel, juce::Colour (0xff1a2030), 2), width == 618) << width;
    }
}
