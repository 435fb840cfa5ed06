/*
 * Drives the timeline's ruler with simulated mouse and keyboard input and checks the effect on the
 * song, the transport, the undo history and the painted pixels. Tests build a TimelineRig from a
 * song and turn ticks into x positions for presses and drags. A seek moves the playhead without an
 * undo step, while a marker or loop edit adds one and fans out to the transport. To detect a
 * fan-out, a test first writes an odd tempo straight into the song. The zoom is global state, so
 * positions worked out for 0.03 pixels per tick hold only while that zoom is set.
 */
#include "app/foundation/Theme.h"
#include "editors/TimelineGeometry.h"
#include "editors/TimelineTestRig.h"
#include "mixing/ToolbarComponent.h"
#include "model/ProjectUndoManager.h"
#include "model/TickMath.h"
#include "support/SongBuilders.h"
#include "support/TestSupport.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

// At the start zoom (0.03 pixels per tick) tick t lies at ruler x 172 + 0.03 t, 4/4 at 480 per quarter.
namespace
{
    constexpr int kRulerY = 11;
    // Rounds up because a seek snaps down. Bar 2 starts at tick 1920, which is 57.6 pixels; pixel
    // 57 is tick 1900 and would snap back to 0, while pixel 58 is about tick 1933 and snaps to
    // 1920. A tick on a whole pixel, such as 2500 at 75, comes back unchanged, which the unsnapped
    // checks rely on.
    int rulerXOf (int tick) { return 172 + (int) std::ceil (tick * 0.03); }

    /** A 4/4 song of one 40-bar track, with markers and the snap given. */
    MusicProject songWith (std::vector<Marker> markers = {}, int snap = 0)
    {
        auto song = SongBuilders::emptySong();
        song.tracks.push_back (SongBuilders::trackWithClip ("Track 1", "melody", 0, 40 * 1920, 0));
        song.markers = std::move (markers);
        // As the click test shows, 0 snaps to bars, -1 turns snapping off, and a positive value is
        // the grid step in ticks.
        song.snapGridTicks = snap;
        return song;
    }

    RulerComponent& rulerOf (TimelineRig& rig) { return rig.timeline().getRuler(); }

    // The number of steps that can be undone at present. It falls again after an undo, so tests
    // compare it with a count taken earlier instead of expecting a fixed number. The song must
    // already have its undo manager, since the pointer is used unchecked.
    int rulerUndoSteps (const MusicProject& song)
    {
        return song.getUndoManager()->getHistory().getUndoDescriptions().size();
    }

    /** A change the song holds but the transport only learns from a fan-out. */
    constexpr float kRulerFanOutTempo = 133.0f;
    // Writes past the normal edit path on purpose: the song now differs from the transport, and
    // the two agree again once something runs the change fan-out. Call it after the steps whose
    // own fan-out should not count.
    void markRulerForFanOut (TimelineRig& rig) { rig.song().tempoBpm = kRulerFanOutTempo; }
    bool rulerFannedOut (TimelineRig& rig) { return rig.main().getTransport().getTempoBpm() == kRulerFanOutTempo; }

    /** Turns the song's and the transport's loop on over these ticks. */
    void loopOver (TimelineRig& rig, int start, int end)
    {
        // The ticks go in as given, so a caller can also set up an empty or reversed loop. The
        // transport learns of them from projectChanged, so that call must come last.
        rig.song().loopStartTick = start;
        rig.song().loopEndTick = end;
        rig.song().loopEnabled = true;
        rig.main().projectChanged();
    }

    std::vector<juce::String> markerNames (const MusicProject& song)
    {
        std::vector<juce::String> names;
        // Joins name and tick, for example "Verse@3840", and keeps the vector's order, so a single
        // comparison covers names, positions and sorting.
        for (const auto& marker : song.markers)
            names.push_back (marker.name + "@" + juce::String (marker.tick));
        return names;
    }

    /** Pixels in the area within 24 levels of the colour in each channel. */
    int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // The channel values are promoted to int before the subtraction, so a difference
                // can be negative and abs is needed. The limit is exclusive: a difference of 23
                // counts and 24 does not. Alpha is not compared.
                if (std::abs (c.getRed() - colour.getRed()) < 24 && std::abs (c.getGreen() - colour.getGreen()) < 24
                    && std::abs (c.getBlue() - colour.getBlue()) < 24)
                    ++count;
            }
        return count;
    }

    juce::Button* buttonOf (juce::AlertWindow& alert, const juce::String& text)
    {
        // Looks at direct children only and needs the exact button text. It returns null when
        // nothing matches, so callers should check before clicking.
        for (auto* child : alert.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
                return button;
        return nullptr;
    }
}

//==============================================================================
TEST (Ruler, AClickSeeksToTheSnappedTickUnlessAltOrSnapOffWithoutAnEdit)
{
    struct Case { int snap; bool alt; int expected; };
    // All four cases click at tick 2500. Snapping goes down to the line before it: 1920 with bars,
    // 2400 (5 x 480) with a quarter grid. Alt, or a snap of -1, leaves 2500 as it is.
    const Case cases[] = { { 0, false, 1920 }, { 0, true, 2500 }, { -1, false, 2500 }, { 480, false, 2400 } };
    for (const auto& c : cases)
    {
        TimelineRig rig (songWith ({}, c.snap));
        const auto steps = rulerUndoSteps (rig.song());
        markRulerForFanOut (rig);
        UiInput::click (rulerOf (rig), { rulerXOf (2500), kRulerY }, c.alt ? juce::ModifierKeys::altModifier : juce::ModifierKeys());
        EXPECT_EQ (rig.main().getTransport().getPlayheadTick(), c.expected) << "snap " << c.snap << " alt " << c.alt;
        EXPECT_FALSE (rulerFannedOut (rig)) << "a seek runs no change fan-out; snap " << c.snap;
        // The toolbar clock is worked out from the song's tempo, already the marked 133, although
        // the transport has not received it. Tick 1920 is four quarters, so 4 x 60 / 133 gives
        // about 1.8 seconds.
        EXPECT_EQ (rig.main().getToolbar()->timeDisplay.getText(),
                   ToolbarComponent::formatTime (c.expected / 480.0 * 60.0 / kRulerFanOutTempo)) << "the clock follows";
        EXPECT_FALSE (rig.main().getTransport().isPlayheadHeld());
        EXPECT_EQ (rulerUndoSteps (rig.song()), steps) << "a seek is not an edit";
    }
}

TEST (Ruler, AScrubHoldsThePlayheadWhileItSeeksAndTheHeaderColumnDoesNotSeek)
{
    TimelineRig rig (songWith());
    auto& ruler = rulerOf (rig);
    auto& transport = rig.main().getTransport();

    markRulerForFanOut (rig);
    const auto steps = rulerUndoSteps (rig.song());
    UiInput::mouseDown (ruler, { rulerXOf (2500), kRulerY });
    EXPECT_TRUE (transport.isPlayheadHeld());
    // Tick 6000 snaps down to 5760, the start of bar 4. The Alt drag below goes to 6100 within the
    // same press, so the modifier is read during the drag and not just when it starts.
    UiInput::dragTo (ruler, { rulerXOf (6000), kRulerY });
    EXPECT_EQ (transport.getPlayheadTick(), 5760);
    EXPECT_FALSE (rulerFannedOut (rig)) << "a scrub is not an edit";
    UiInput::dragTo (ruler, { rulerXOf (6100), kRulerY }, juce::ModifierKeys::altModifier);
    EXPECT_EQ (transport.getPlayheadTick(), 6100) << "Alt bypasses the snap while scrubbing";
    EXPECT_TRUE (transport.isPlayheadHeld());
    UiInput::mouseUp (ruler, { rulerXOf (6100), kRulerY });
    EXPECT_FALSE (transport.isPlayheadHeld());
    EXPECT_FALSE (rulerFannedOut (rig));
    EXPECT_EQ (rulerUndoSteps (rig.song()), steps);

    // x 171 lies in the header column: the press holds the playhead but does not move it.
    transport.seek (777);
    UiInput::mouseDown (ruler, { 171, kRulerY });
    EXPECT_TRUE (transport.isPlayheadHeld());
    EXPECT_EQ (transport.getPlayheadTick(), 777);
    UiInput::mouseUp (ruler, { 171, kRulerY });
    EXPECT_FALSE (transport.isPlayheadHeld());
}

TEST (Ruler, ThePointerHeldFlagIsClearedWhenTheRulerIsHiddenOrDestroyedMidPress)
{
    TimelineRig rig (songWith());
    auto& transport = rig.main().getTransport();

    UiInput::mouseDown (rulerOf (rig), { rulerXOf (2500), kRulerY });
    ASSERT_TRUE (transport.isPlayheadHeld());
    // Hiding the parent is enough to end the gesture, although no mouse-up has reached the ruler.
    // Without that, the transport would go on holding the playhead.
    rig.timeline().setVisible (false);
    EXPECT_FALSE (transport.isPlayheadHeld()) << "hidden";
    EXPECT_FALSE (rulerOf (rig).isGestureActive());
    // The simulated button is still down, so it is released over the main window before the next
    // press begins.
    UiInput::mouseUp (rig.main(), { 10, 10 });

    // A second ruler on top of the window, destroyed while the button is down.
    auto extra = std::make_unique<RulerComponent> (rig.main());
    rig.main().addAndMakeVisible (*extra);
    extra->setBounds (0, 0, 600, 22);
    extra->toFront (false);
    UiInput::mouseDown (*extra, { 300, kRulerY });
    ASSERT_TRUE (transport.isPlayheadHeld());
    // Destroys the ruler in the middle of its own press, so it gets no later event in which to let
    // go of the playhead; its destruction has to do that.
    extra.reset();
    EXPECT_FALSE (transport.isPlayheadHeld()) << "destroyed";
    UiInput::mouseUp (rig.main(), { 300, kRulerY });
}

TEST (Ruler, ShiftDrawsANewLoopThatDragsToBarsAsOneUndoStep)
{
    // The loop starts as one quarter at the anchor (1000); a drag snaps to bars around it.
    struct Case { int dragTick, expectedStart, expectedEnd; };
    // A drag to the right moves the start down to the bar line before the anchor, from 1000 to 0.
    // The end is the later of the snapped pointer and the anchor plus one bar: for 2000 that is
    // max (1920, 2920) = 2920, for 6000 it is max (5760, 2920) = 5760. Without a drag the loop
    // keeps its unsnapped quarter, 1000 to 1480.
    const Case cases[] = {
        { 1000, 1000, 1480 },     // no move
        { 2000, 0, 2920 },        // right, short of anchor + one bar
        { 6000, 0, 5760 },        // right, past it
        { 500, 0, 1920 },         // left of the anchor
    };
    for (const auto& c : cases)
    {
        TimelineRig rig (songWith());
        auto& ruler = rulerOf (rig);
        auto& transport = rig.main().getTransport();
        const auto steps = rulerUndoSteps (rig.song());

        UiInput::mouseDown (ruler, { rulerXOf (1000), kRulerY }, juce::ModifierKeys::shiftModifier);
        EXPECT_EQ (rig.song().loopStartTick, 1000);
        EXPECT_EQ (rig.song().loopEndTick, 1480);
        EXPECT_TRUE (rig.song().loopEnabled);
        EXPECT_TRUE (transport.isLoopEnabled());
        EXPECT_FALSE (transport.isPlayheadHeld()) << "a new loop is no scrub";

        // Marked after the press, because the press has already brought the new loop to the
        // transport. From here on, the tempo tells whether the drag or the release fans out.
        markRulerForFanOut (rig);
        if (c.dragTick != 1000)
            UiInput::dragTo (ruler, { rulerXOf (c.dragTick), kRulerY });
        EXPECT_FALSE (rulerFannedOut (rig)) << "the change spreads at the release";
        UiInput::mouseUp (ruler, { rulerXOf (c.dragTick), kRulerY });
        EXPECT_EQ (rig.song().loopStartTick, c.expectedStart) << "to " << c.dragTick;
        EXPECT_EQ (rig.song().loopEndTick, c.expectedEnd) << "to " << c.dragTick;
        EXPECT_EQ (transport.getLoopStartTick(), c.expectedStart);
        EXPECT_EQ (transport.getLoopEndTick(), c.expectedEnd);
        EXPECT_TRUE (rulerFannedOut (rig));
        EXPECT_EQ (rulerUndoSteps (rig.song()), steps + 1) << "the press and its drag are one step";

        // An undo takes the new loop back, song and transport alike.
        UiInput::pressKey (rig.main(), juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
        EXPECT_FALSE (rig.song().loopEnabled);
        EXPECT_FALSE (transport.isLoopEnabled());
        EXPECT_EQ (rulerUndoSteps (rig.song()), steps);
    }
}

TEST (Ruler, LoopHandlesKeepOneBarAndTheSongsRangeAndOnlyWorkOnAnActiveLoop)
{
    constexpr int kMax = TickMath::kMaxTick;
    struct Case
    {
        const char* name;
        int loopStart, loopEnd, scrollTick, pressTick, dragTick, expectedStart, expectedEnd;
    };
    // A handle stops one bar short of the other end: 7680 - 1920 = 5760 for the start, 1920 + 1920
    // = 3840 for the end. In the last case one bar after the start would lie beyond the last tick,
    // so the end stays at kMax and the loop does not change.
    const Case cases[] = {
        { "start past the end", 1920, 7680, 0, 1920, 9000, 5760, 7680 },
        { "end before the start", 1920, 7680, 0, 7680, 100, 1920, 3840 },
        { "start to the left edge", 3840, 7680, 0, 3840, 0, 0, 7680 },
        { "end one bar after a start near the song's end", kMax - 1000, kMax, kMax - 20000, kMax, kMax - 15000, kMax - 1000, kMax },
    };
    for (const auto& c : cases)
    {
        TimelineRig rig (songWith());
        auto& ruler = rulerOf (rig);
        loopOver (rig, c.loopStart, c.loopEnd);
        // Scrolls so that the handles near the song's end are a few hundred pixels from the
        // header. Positions then come from the ruler's own tickToX, because rulerXOf assumes a
        // scroll of 0.
        const auto scroll = (int) TimelineGeometry::ticksToPixels (c.scrollTick);
        ruler.setScrollX (scroll);
        const auto at = [&] (int tick) { return ruler.tickToX (tick); };

        const auto steps = rulerUndoSteps (rig.song());
        UiInput::mouseDown (ruler, { at (c.pressTick), kRulerY });
        EXPECT_NE (ruler.getDragMode(), RulerComponent::dragScrub) << c.name;
        UiInput::dragTo (ruler, { juce::jmax (0, at (c.dragTick)), kRulerY });
        UiInput::mouseUp (ruler, { juce::jmax (0, at (c.dragTick)), kRulerY });
        EXPECT_EQ (rig.song().loopStartTick, c.expectedStart) << c.name;
        EXPECT_EQ (rig.song().loopEndTick, c.expectedEnd) << c.name;
        const bool moved = c.expectedStart != c.loopStart || c.expectedEnd != c.loopEnd;
        EXPECT_EQ (rulerUndoSteps (rig.song()), steps + (moved ? 1 : 0)) << c.name << ": a handle's drag is one step, when it moves the loop";
        // The undo runs only when the drag made a step; otherwise it would reach for something
        // older than the drag. Both paths must end with the loop the case started from.
        if (moved)
            rig.song().undo();
        EXPECT_EQ (rig.song().loopStartTick, c.loopStart) << c.name;
        EXPECT_EQ (rig.song().loopEndTick, c.loopEnd) << c.name;
    }

    // A new loop at the song's last ticks ends at the last tick.
    TimelineRig rig (songWith());
    auto& ruler = rulerOf (rig);
    ruler.setScrollX ((int) TimelineGeometry::ticksToPixels (kMax - 20000));
    // A quarter from here would end at about kMax + 380, so the end is held to kMax. The start is
    // checked loosely because one pixel covers about 33 ticks at this zoom.
    UiInput::click (ruler, { ruler.tickToX (kMax - 100), kRulerY }, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (rig.song().loopEndTick, kMax);
    EXPECT_LT (rig.song().loopStartTick, kMax);

    // Off, or empty: the handles' places seek like any other.
    struct Inactive { const char* name; bool enabled; int start, end; };
    const Inactive inactive[] = { { "loop off", false, 1920, 7680 }, { "start = end", true, 1920, 1920 }, { "start > end", true, 7680, 1920 } };
    for (const auto& c : inactive)
    {
        TimelineRig idle (songWith());
        loopOver (idle, c.start, c.end);
        // loopOver turns the loop on, so the case's own flag is set afterwards and sent to the
        // transport by a second projectChanged.
        idle.song().loopEnabled = c.enabled;
        idle.main().projectChanged();
        auto& idleRuler = rulerOf (idle);
        EXPECT_EQ (idleRuler.getLoopHandleAt (rulerXOf (1920)), RulerComponent::dragNone) << c.name;
        // With no handle to grab, the drag is an ordinary scrub: tick 5000 snaps down to 3840, and
        // the stored loop ticks stay as they were.
        UiInput::drag (idleRuler, { rulerXOf (1920), kRulerY }, { rulerXOf (5000), kRulerY });
        EXPECT_EQ (idle.main().getTransport().getPlayheadTick(), 3840) << c.name;
        EXPECT_EQ (idle.song().loopStartTick, c.start) << c.name;
        EXPECT_EQ (idle.song().loopEndTick, c.end) << c.name;
    }
}

TEST (Ruler, TheMiddleButtonPansTheTimeline)
{
    TimelineRig rig (songWith());
    auto& ruler = rulerOf (rig);
    // Dragging 100 pixels to the left scrolls the view 100 pixels to the right, and the lanes must
    // follow the ruler.
    UiInput::middleDrag (ruler, { 600, kRulerY }, { 500, kRulerY });
    EXPECT_EQ (ruler.getScrollX(), 100);
    EXPECT_EQ (rig.lanes().getScrollX(), 100);
    EXPECT_FALSE (rig.main().getTransport().isPlayheadHeld());
    EXPECT_EQ (rig.main().getTransport().getPlayheadTick(), 0) << "a pan is no seek";
}

TEST (Ruler, ThePopupClickOpensTheMarkerMenuRightOfTheHeaderOnly)
{
    TimelineRig rig (songWith ({ { 3840, "Verse" } }));
    auto& ruler = rulerOf (rig);
    struct Case { int x; juce::ModifierKeys mods; bool right, opens; };
    // Pixel 172 is where tick 0 lies, yet it still counts as the header here; the menu opens from
    // 173 on.
    const Case cases[] = {
        { 172, {}, true, false }, { 173, {}, true, true },
        { 400, juce::ModifierKeys::ctrlModifier, false, true },   // Ctrl with the left button
        { rulerXOf (3840), {}, true, true },
    };
    for (const auto& c : cases)
    {
        if (c.right)
            UiInput::rightClick (ruler, { c.x, kRulerY }, c.mods);
        else
            UiInput::click (ruler, { c.x, kRulerY }, c.mods);
        EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), c.opens) << "x " << c.x;
        // Lets the dismissed menu's posted result arrive before the next click, so that it cannot
        // mix with the following case.
        ASSERT_TRUE (TestSupport::deliverPostedCalls());
    }
    EXPECT_EQ (rig.main().getTransport().getPlayheadTick(), 0) << "a popup click does not seek";
    EXPECT_EQ (rig.song().markers.size(), 1u) << "a dismissed menu changes nothing";
}

TEST (Ruler, MarkersAreAddedNumberedSortedAndDeletedAsOneUndoStepEach)
{
    TimelineRig rig (songWith ({ { 960, "Marker 1" }, { 3840, "Marker 2" }, { 7680, "Marker 3" } }));
    auto& ruler = rulerOf (rig);
    auto& song = rig.song();
    // The area that picks a marker covers 6 pixels to its left, while 7 pixels to its right is
    // already a miss, reported as -1.
    EXPECT_EQ (ruler.getMarkerIndexAt (ruler.tickToX (3840) - 6), 1);
    EXPECT_EQ (ruler.getMarkerIndexAt (ruler.tickToX (3840) + 7), -1);

    const auto steps = rulerUndoSteps (song);
    markRulerForFanOut (rig);
    // The song snaps to bars, but a new marker keeps tick 2500. Its number is the count of markers
    // plus one, 3 + 1 = 4, and it is inserted between 960 and 3840.
    ruler.handleMarkerMenuResult (RulerComponent::addMarkerItem, -1, rulerXOf (2500));
    EXPECT_EQ (markerNames (song), (std::vector<juce::String> { "Marker 1@960", "Marker 4@2500", "Marker 2@3840", "Marker 3@7680" }))
        << "unsnapped, in tick order";
    EXPECT_EQ (rulerUndoSteps (song), steps + 1);
    EXPECT_TRUE (rulerFannedOut (rig));

    // Three markers are left after this deletion, so the next one is again called "Marker 4" and
    // the song holds two of that name. A name alone therefore does not identify a marker.
    ruler.handleMarkerMenuResult (RulerComponent::deleteMarkerItem, 0, rulerXOf (960));
    ruler.handleMarkerMenuResult (RulerComponent::addMarkerItem, -1, rulerXOf (9600));
    EXPECT_EQ (song.markers.back().name, "Marker 4") << "numbered by the count, not the highest number";
    EXPECT_EQ (rulerUndoSteps (song), steps + 3);

    // Stale or missing indexes and a dismissed menu change nothing.
    const auto before = markerNames (song);
    struct Stale { int result, index; };
    // Four markers exist, so 4 is the first index out of range. The last entry has a valid index
    // but the result 0, which stands for a dismissed menu.
    const Stale stale[] = { { RulerComponent::deleteMarkerItem, 9 }, { RulerComponent::deleteMarkerItem, -1 },
                            { RulerComponent::renameMarkerItem, 4 }, { 0, 1 } };
    for (const auto& c : stale)
        ruler.handleMarkerMenuResult (c.result, c.index, rulerXOf (3840));
    EXPECT_EQ (UiInput::findAlert ("Rename Marker"), nullptr);
    EXPECT_EQ (markerNames (song), before);
    EXPECT_EQ (rulerUndoSteps (song), steps + 3);

    ASSERT_TRUE (song.undo());
    EXPECT_EQ (song.markers.size(), 3u);
}

TEST (Ruler, RenamingFindsTheMarkerAgainByTickAndNameAndAllowsAnEmptyName)
{
    TimelineRig rig (songWith ({ { 3840, "Verse" }, { 7680, "Chorus" } }));
    auto& ruler = rulerOf (rig);
    auto& song = rig.song();

    struct Case { const char* typed; bool ok; std::vector<juce::String> expected; };
    const Case cases[] = {
        { "Bridge", true, { "Marker 3@1000", "Bridge@3840", "Chorus@7680" } },
        { "", true, { "Marker 3@1000", "@3840", "Chorus@7680" } },
        { "Ignored", false, { "Marker 3@1000", "@3840", "Chorus@7680" } },
    };
    bool first = true;
    for (const auto& c : cases)
    {
        // The marker is looked up by its current name on each pass, including the empty name that
        // the second case leaves behind. Its index is 0 on the first pass and 1 after that.
        const auto verse = ruler.findMarker (3840, song.markers[first ? 0 : 1].name);
        ruler.renameMarkerWithDialog (verse);
        auto* alert = UiInput::findAlert ("Rename Marker");
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (UiInput::messageOf (*alert), "Enter marker name:");
        if (first)
        {
            // A marker added before it while the dialog is open moves it to index 1.
            ruler.handleMarkerMenuResult (RulerComponent::addMarkerItem, -1, rulerXOf (1000));
            first = false;
        }
        alert->getTextEditor ("name")->setText (c.typed);
        // Counted after the marker was added during the first dialog, so the difference belongs to
        // the rename alone.
        const auto steps = rulerUndoSteps (song);
        auto* button = buttonOf (*alert, c.ok ? "OK" : "Cancel");
        ASSERT_NE (button, nullptr);
        UiInput::click (*button, button->getLocalBounds().getCentre());
        // The result is handled while messages are pumped, so the song is compared only once the
        // alert has closed.
        TestSupport::pumpMessagesUntil ([] { return UiInput::alertClosed ("Rename Marker"); }, 10000);
        EXPECT_EQ (markerNames (song), c.expected) << c.typed;
        EXPECT_EQ (rulerUndoSteps (song), steps + (c.ok ? 1 : 0)) << c.typed;
    }

    // A marker deleted while the dialog is open is not replaced by another.
    ruler.renameMarkerWithDialog (2);
    ruler.handleMarkerMenuResult (RulerComponent::deleteMarkerItem, 2, 0);
    auto* alert = UiInput::findAlert ("Rename Marker");
    ASSERT_NE (alert, nullptr);
    alert->getTextEditor ("name")->setText ("Outro");
    UiInput::click (*buttonOf (*alert, "OK"), buttonOf (*alert, "OK")->getLocalBounds().getCentre());
    TestSupport::pumpMessagesUntil ([] { return UiInput::alertClosed ("Rename Marker"); }, 10000);
    EXPECT_EQ (markerNames (song), (std::vector<juce::String> { "Marker 3@1000", "@3840" }));
}

TEST (Ruler, PaintsBarsToTwoPastTheSongAndClipsMarkersButNotTheLoopAtTheHeader)
{
    // At 0.005 pixels per tick a 4/4 bar is 9.6 pixels: bar 34 of an empty song lies at x 488.
    TimelineRig rig (SongBuilders::emptySong());
    auto& ruler = rulerOf (rig);
    g_timelinePixelsPerTick = 0.005f;
    auto image = UiInput::paintEntire (ruler);
    // Pixel 600 lies to the right of the last bar line and gives the plain background. Bar 34 is
    // at 172 + 33 x 9.6 = 488.8; a bar 35 would be at 172 + 34 x 9.6 = 498.4.
    const auto background = UiInput::brightestIn (image, { 600, 1, 1, 1 });
    EXPECT_GT (UiInput::brightestIn (image, { 488, 1, 1, 1 }), background + 0.05f) << "bar 34";
    EXPECT_NEAR (UiInput::brightestIn (image, { 498, 1, 1, 1 }), background, 0.01f) << "no bar 35";

    // Scrolled 300 pixels: a marker at 150 pixels is left of the origin, the loop starting there
    // is drawn from the header's edge.
    TimelineGeometry::resetZoom();
    rig.song().markers = { { 5000, "Gone" }, { 20000, "Here" } };
    loopOver (rig, 5000, 20000);
    ruler.setScrollX (300);
    image = UiInput::paintEntire (ruler);
    const juce::Colour markerColour { 0xffffcc44 };
    // Unclipped, the first marker would appear at 172 + 150 - 300 = 22, inside the header column.
    // The loop starts at the same tick but is held to 172, which the last check looks for.
    EXPECT_EQ (pixelsNear (image, { 0, 0, 172, 22 }, markerColour), 0);
    EXPECT_GT (pixelsNear (image, { 172 + 600 - 300 - 5, 4, 11, 12 }, markerColour), 20) << "the other marker";
    EXPECT_GT (pixelsNear (image, { 172, 10, 2, 12 }, Theme::accentLight), 20) << "the loop's start bar";
}

TEST (Ruler, AMarkersNameLeavesTheBarNumbersReadable)
{
    // Bar lines every 57.6 pixels at the start zoom; one marker just before bar 3's line with a long
    // name, one exactly on bar 6's line.
    TimelineRig rig (songWith());
    auto& ruler = rulerOf (rig);
    // Both images come from the same ruler with just the markers changed in between, so a pixel
    // that differs was touched by a marker or its name.
    const auto plain = UiInput::paintEntire (ruler);
    rig.song().markers = { { 2 * 1920 - 200, "Chorus with a long name" }, { 5 * 1920, "Bridge" } };
    const auto marked = UiInput::paintEntire (ruler);

    for (const auto bar : { 3, 6 })
    {
        // The number's body: from six pixels right of its line (a marker's diamond on the line
        // reaches five), as wide as a digit.
        const auto numberX = rulerXOf ((bar - 1) * 1920) + 6;
        int changed = 0;
        for (int y = 0; y < ruler.getHeight(); ++y)
            for (int x = numberX; x < numberX + 8; ++x)
                changed += plain.getPixelAt (x, y) != marked.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (changed, 0) << "bar " << bar << "'s number is drawn as without markers";
    }
    const juce::Colour markerColour { 0xffffcc44 };
    // Starts 14 pixels after the line, exactly where the eight columns checked for the number end
    // (6 + 8).
    EXPECT_GT (pixelsNear (marked, { rulerXOf (5 * 1920) + 14, 2, 40, 16 }, markerColour), 10) << "the name on a bar line goes after its number";
}
