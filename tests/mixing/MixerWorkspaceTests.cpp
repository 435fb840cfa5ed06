/*
 * Checks the mixer page against a real song held by a headless hub: meters, layout, scrolling,
 * faders, buttons, insert slots and the add tile. Geometry is asked of the mixer itself, through
 * its channel layout and strip controls, and the presses are then aimed at those rectangles, so a
 * changed layout moves the targets too. Results are read back from the hub's project, its
 * selection, the undo history and the lower panel. Track numbers are indices into the song, -1
 * stands for the master in meters and insert slots, and -2 from a hit test means no track. Tests
 * that send mouse input are skipped without a display.
 */
#include "audio/FakeAudioDevice.h"
#include "main/AddTrackDialogContent.h"
#include "main/DialogTestSupport.h"
#include "mixing/InspectorComponent.h"
#include "mixing/LowerPanelComponent.h"
#include "mixing/MixerWorkspaceComponent.h"
#include "mixing/WorkspaceTestSupport.h"
#include "support/SongBuilders.h"

using UiTestSupport::HeadlessMain;
using WorkspaceTestSupport::PageWindow;
using Mixer = MixerWorkspaceComponent;

namespace
{
    /** The song of `count` keys tracks, opened in the hub, every track in the one tab. */
    void openTracks (HeadlessMain& hub, int count)
    {
        // With one tab holding all tracks in order, a strip's position equals its track index, and
        // the tests that use this helper rely on that.
        UiTestSupport::openSong (hub.main(), SongBuilders::keysTracks (count));
    }

    /** Strip k's rectangle, found where a press would find it. */
    juce::Rectangle<int> stripAt (const Mixer& mixer, int position)
    {
        const auto layout = mixer.getChannelLayout();
        // The probe point lies 20 pixels inside the strip, shifted by the scroll offset. With
        // strips starting at 132, a pitch of 168 and no scrolling, position 1 is probed at x = 132
        // + 168 + 20 = 320. The position counts shown strips, not song tracks. A strip scrolled
        // out of the strips' area is not hit, so callers scroll it into view first.
        const juce::Point<int> inside { layout.strips.getX() - mixer.getScrollOffset() + layout.channelWidth * position + 20,
                                        layout.strips.getY() + 20 };
        juce::Rectangle<int> strip;
        mixer.getTrackAt (inside, &strip);
        return strip;
    }
}

TEST (MixerMeters, TheLevelIsSmoothedAndThePeakHeldForASecondThenFalls)
{
    HeadlessMain hub;
    Mixer mixer (hub.main());

    // A constant input of 1 closes 30 % of the remaining gap per update: 0.3, then 0.3 + 0.7 * 0.3
    // = 0.51, then 0.51 + 0.49 * 0.3 = 0.657.
    for (const float expected : { 0.3f, 0.51f, 0.657f })
    {
        mixer.updateMeter (0, 1.0f);
        EXPECT_NEAR (mixer.getMeters().at (0).level, expected, 1e-5);
    }

    // The peak jumps to the input at once, unlike the level. It survives 24 silent updates, one
    // second at 24 per second; from the 25th on each silent update multiplies it by 0.92.
    mixer.updateMeter (-1, 1.0f);
    for (int tick = 0; tick < 24; ++tick)
        mixer.updateMeter (-1, 0.0f);
    EXPECT_FLOAT_EQ (mixer.getMeters().at (-1).peak, 1.0f) << "held for 24 ticks";
    mixer.updateMeter (-1, 0.0f);
    EXPECT_FLOAT_EQ (mixer.getMeters().at (-1).peak, 0.92f);
    mixer.updateMeter (-1, 0.0f);
    EXPECT_FLOAT_EQ (mixer.getMeters().at (-1).peak, 0.92f * 0.92f);
}

TEST (MixerMeters, TheTickMetersEveryVisibleTrackAndTheMasterFromTheEngine)
{
    HeadlessMain hub;
    openTracks (hub, 3);
    auto& song = hub->getProject();
    // The tab lists tracks 2 and 0 and leaves out track 1. The meters are keyed by song index
    // rather than by place in the tab, hence the keys 0 and 2 beside the master's -1.
    song.tabs = { { "t", "Two", { 2, 0 } } };
    song.activeTabIndex = 0;
    Mixer mixer (hub.main());

    mixer.timerCallback();
    std::vector<int> keys;
    for (const auto& [key, meter] : mixer.getMeters())
        keys.push_back (key);
    EXPECT_EQ (keys, (std::vector<int> { -1, 0, 2 })) << "no entry for the hidden track";
    EXPECT_EQ (mixer.getMeters().at (0).level, 0.0f) << "a silent engine meters nothing";
}

TEST (MixerScale, MeterFractionAndReadoutAreLinearInDecibelsFromMinus60)
{
    // The fraction is (decibels + 60) / 60, held to 0..1. A value of 0.1 is -20 dB, giving 40 /
    // 60; 0.0005 is about -66 dB and falls to the floor. Zero and negative values, which have no
    // logarithm, take the floor as well.
    struct Case { float value, fraction, decibels; };
    const Case cases[] = {
        { 0.0f, 0.0f, -60.0f },
        { -0.5f, 0.0f, -60.0f },
        { 0.0005f, 0.0f, -60.0f },          // below -60 dB
        { 0.1f, 40.0f / 60.0f, -20.0f },
        { 0.5f, (60.0f - 6.0206f) / 60.0f, -6.0206f },
        { 1.0f, 1.0f, 0.0f },
        { 2.0f, 1.0f, 6.0206f },            // the readout goes past 0 dB, the meter does not
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (Mixer::meterFraction (c.value), c.fraction, 1e-4) << c.value;
        EXPECT_NEAR (Mixer::readoutDecibels (c.value), c.decibels, 1e-3) << c.value;
    }
    // The text has one decimal: 6.0206 reads 6.0, and silence reads as the -60 floor instead of
    // minus infinity.
    EXPECT_EQ (juce::String (Mixer::readoutDecibels (2.0f), 1), "6.0");
    EXPECT_EQ (juce::String (Mixer::readoutDecibels (0.0f), 1), "-60.0");
}

TEST (MixerLayout, TheLabelColumnAndStripSizesFollowThePageHeight)
{
    // The rows sit on both sides of each switch. A page 276 high leaves strips of 276 - 26 = 250,
    // the lowest full size; one pixel less turns them compact. At width 454 the master starts at
    // 454 - 10 - 144 = 300 and the strips end at 294, which leaves 294 - 132 = 162, exactly one
    // strip beside the label column. At 453 that would be 161, so the column is dropped.
    struct Case { int width, height; int stripsX, pitch, masterWidth; bool compact; };
    const Case cases[] = {
        { 1200, 400, 132, 168, 144, false },   // label column: 162-pixel strips
        { 1200, 276, 132, 168, 144, false },   // the lowest full strip (G 250)
        { 1200, 275, 10, 196, 196, true },     // shorter: compact 190-pixel strips, no column
        { 454, 400, 132, 168, 144, false },    // just wide enough for the column and a whole strip
        { 453, 400, 10, 168, 144, false },     // narrower: the column goes first
        { 380, 240, 10, 168, 144, true },      // the smallest window's mixer: a whole compact strip beside the master
        { 300, 400, 10, 168, 144, false },     // narrow: the master keeps its width, the strips shrink
    };

    // Two tracks give a channel count of three, because the add tile takes a channel of its own
    // after the last strip.
    HeadlessMain hub;
    openTracks (hub, 2);
    for (const auto& c : cases)
    {
        Mixer mixer (hub.main());
        mixer.setSize (c.width, c.height);
        const auto layout = mixer.getChannelLayout();
        const auto trace = juce::String (c.width) + "x" + juce::String (c.height);
        EXPECT_EQ (layout.strips.getX(), c.stripsX) << trace;
        EXPECT_EQ (layout.channelWidth, c.pitch) << trace;
        EXPECT_EQ (layout.master.getWidth(), c.masterWidth) << trace;
        EXPECT_EQ (layout.master.getRight(), c.width - 10) << trace;
        EXPECT_EQ (layout.channelCount, 3) << trace;
        EXPECT_EQ (layout.strips.getRight() + 6, layout.master.getX()) << trace;
        // The 300-pixel page is left out: its strips' area is 140 - 10 = 130 pixels wide, less
        // than one strip of 162.
        if (c.width >= 380)
        {
            EXPECT_GE (layout.strips.getWidth(), c.pitch - 6) << trace << ": one whole strip shows beside the master";
        }

        const auto strip = stripAt (mixer, 0);
        // The hit test reports the whole strip even where the area cuts it off: on the 300-pixel
        // page it is 162 wide though 130 pixels show. The guard skips areas too narrow for the
        // probe point 20 pixels in.
        if (layout.strips.getWidth() > 40)
        {
            EXPECT_EQ (strip.getWidth(), c.pitch - 6) << trace;
            EXPECT_EQ (strip.getHeight(), c.height - 26) << trace;
        }
        const auto lamp = Mixer::getClipLampBounds (layout.master);
        EXPECT_TRUE (layout.master.contains (lamp)) << trace;
        EXPECT_FALSE (lamp.intersects (Mixer::getStripControls (layout.master).fader)) << trace << ": the clip lamp stays clear of the fader";
        // Controls are computed from the strip's rectangle alone, so one placed at the origin
        // gives offsets within the strip. A mute button 7 pixels down is the mark of the compact
        // arrangement.
        const auto controls = Mixer::getStripControls ({ 0, 0, c.pitch - 6, c.height - 26 });
        EXPECT_EQ (controls.mute.getY() == 7, c.compact) << trace << ": compact buttons sit in the header";
    }
}

TEST (MixerLayout, StripsShowTheSongsTrackNumbersAndTheFirstTwoInserts)
{
    HeadlessMain hub;
    auto song = SongBuilders::keysTracks (6);
    for (const auto* name : { "Tape", "Comp", "Shimmer" })
        song.tracks[3].fxChain.push_back ({ juce::String ("id-") + name, name, false, {} });
    // The active tab shows tracks 3 and 5 of six, so position and song index differ. This catches
    // code that mixes them up: position 1 must lead to track 5.
    song.tabs = { { "a", "All", { 0, 1, 2, 3, 4, 5 } }, { "b", "Two", { 3, 5 } } };
    song.activeTabIndex = 1;
    UiTestSupport::openSong (hub.main(), std::move (song));

    Mixer mixer (hub.main());
    mixer.setSize (1200, 400);
    ASSERT_EQ (mixer.getVisibleTrackIndices(), (std::vector<int> { 3, 5 }));
    EXPECT_EQ (mixer.getTrackAt (stripAt (mixer, 1).getCentre()), 5);

    const auto& tracks = hub->getProject().tracks;
    // The title is the song index plus one, followed by the track's name. It stays the same in
    // whichever tab the track is shown.
    EXPECT_EQ (Mixer::stripTitle (tracks[3], 3), "4 T3");
    EXPECT_EQ (Mixer::stripTitle (tracks[5], 5), "6 T5");
    // Slots follow the order of the chain. The third insert, Shimmer, has no slot here, and a slot
    // without an insert shows a dash.
    EXPECT_EQ (mixer.getInsertSlotView (3, 0).text, "Tape");
    EXPECT_EQ (mixer.getInsertSlotView (3, 1).text, "Comp");
    EXPECT_EQ (mixer.getInsertSlotView (5, 0).text, "-");
    EXPECT_EQ (mixer.getInsertSlotView (5, 1).text, "-");
}

TEST (MixerScrolling, StripsThatDoNotFitScrollWithTheWheelAndTheBar)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub;
    openTracks (hub, 5);
    PageWindow<Mixer> window (hub.main(), 892, 400);
    auto& mixer = window.page;
    // The page is 892 wide: the master starts at 892 - 10 - 144 = 738, the strips end at 732 and
    // start at 132, which leaves 600. Five tracks and the add tile need 6 * 168 = 1008, so the
    // largest offset is 1008 - 600 = 408.
    ASSERT_EQ (mixer.getChannelLayout().strips.getWidth(), 600);
    EXPECT_TRUE (mixer.getScrollBar().isVisible());
    EXPECT_EQ (mixer.getScrollBar().getMaximumRangeLimit(), 1008.0);

    const auto inside = mixer.getChannelLayout().strips.getCentre();
    UiInput::wheel (mixer, inside, 0.0f, -0.5f);
    EXPECT_EQ (mixer.getScrollOffset(), 120) << "half a wheel unit down moves the strips 120 pixels left";
    // Ten units would add 2400 pixels to the 120 already scrolled; the offset stops at 408.
    UiInput::wheel (mixer, inside, 0.0f, -10.0f);
    EXPECT_EQ (mixer.getScrollOffset(), 408);
    UiInput::wheel (mixer, inside, -1.0f, 0.0f);
    EXPECT_EQ (mixer.getScrollOffset(), 408) << "at the end nothing moves";
    // At offset 408 the third strip starts at 132 + 2 * 168 - 408 = 60 and would reach under x =
    // 131. That point is one pixel left of the strips' area, so it must count as no track.
    EXPECT_EQ (mixer.getTrackAt ({ 131, 50 }), -2) << "strips scrolled under the label column are not hit";

    UiTestSupport::openSong (hub.main(), SongBuilders::keysTracks (2));
    // The tick is what makes the page notice the new song. Two tracks and the tile need 3 * 168 =
    // 504 pixels, less than 600, so the old offset of 408 must go back to 0 and the bar must hide.
    mixer.timerCallback();
    EXPECT_EQ (mixer.getScrollOffset(), 0) << "all strips fit again";
    EXPECT_FALSE (mixer.getScrollBar().isVisible());
}

TEST (MixerFaders, APressSetsTheVolumeWhereItLandsOnTheFullOrCompactFader)
{
    SKIP_WITHOUT_DISPLAY();
    struct Case { const char* name; int width, height; };
    // The two heights choose the two fader shapes: 326 - 26 = 300 gives a full strip with a
    // vertical fader, 200 - 26 = 174 a compact one with a horizontal fader.
    const Case cases[] = { { "full, strip 300 high", 1200, 326 }, { "compact, strip 190 wide", 1200, 200 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HeadlessMain hub;
        openTracks (hub, 2);
        PageWindow<Mixer> window (hub.main(), c.width, c.height);
        auto& mixer = window.page;
        const auto strip = stripAt (mixer, 1);
        const auto fader = Mixer::getStripControls (strip).fader;

        // The middle of the fader is unity gain: 43 of 86 pixels down, or 81 of 162 pixels along.
        juce::Point<int> press;
        if (c.height == 326)
        {
            EXPECT_EQ (fader.getY(), strip.getY() + 152);
            EXPECT_EQ (fader.getHeight(), 86);
            press = { fader.getCentreX() + 30, fader.getY() + 43 };   // beside the cap, inside the zone
        }
        else
        {
            EXPECT_EQ (strip.getWidth(), 190);
            // The compact fader's travel is the strip's width less 14 pixels at each end: 190 - 28
            // = 162. Pressing 81 along gives 81 / 162 * 2 = 1.0. The press lies 6 pixels above the
            // fader's rectangle, so the zone that takes presses is larger than the rectangle.
            press = { strip.getX() + 14 + 81, fader.getY() - 6 };
        }

        hub->getProject().tracks[1].volume = 0.2f;
        UiInput::click (mixer, press);
        EXPECT_FLOAT_EQ (hub->getProject().tracks[1].volume, 1.0f);
        EXPECT_EQ (hub->getSelectedTrackIndex(), 1);

        // Moving right and up at once raises the value on either shape, so one drag serves both
        // cases. The overshoot is cut at the top gain of 2.
        UiInput::drag (mixer, press, press + juce::Point<int> (400, -400));
        EXPECT_FLOAT_EQ (hub->getProject().tracks[1].volume, 2.0f) << "the value saturates at the top or right end";
    }
}

TEST (MixerFaders, APressIsOneStepAndOneFanOutAtTheReleaseOnlyWhenItMovesTheFader)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub;
    openTracks (hub, 2);
    PageWindow<Mixer> window (hub.main(), 1200, 400);
    auto& mixer = window.page;
    auto& song = hub->getProject();

    // An undo puts back the song's tracks: each read finds the value afresh.
    struct Case { const char* name; juce::Rectangle<int> strip; std::function<float&()> volume; };
    const Case cases[] = {
        { "track", stripAt (mixer, 0), [&song]() -> float& { return song.tracks[0].volume; } },
        { "master", mixer.getChannelLayout().master, [&song]() -> float& { return song.masterVolume; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto press = Mixer::getStripControls (c.strip).fader.getCentre();
        // This writes the volume directly, without an undo step, so the press that follows is the
        // edit being counted. The starting value must differ from the one under the press, or the
        // press would be no edit.
        c.volume() = 0.2f;
        const auto steps = WorkspaceTestSupport::undoSteps (hub.main());
        // The mark is set before the press, so a later check can tell whether a fan-out has
        // happened since.
        WorkspaceTestSupport::markForFanOut (hub.main());

        UiInput::mouseDown (mixer, press);
        EXPECT_NE (c.volume(), 0.2f);
        // The undo step appears at the press, not at the release, and the release must not add a
        // second one.
        EXPECT_EQ (WorkspaceTestSupport::undoSteps (hub.main()), steps + 1);
        EXPECT_EQ (song.getUndoManager()->getHistory().getUndoDescription(), "fader");
        EXPECT_FALSE (WorkspaceTestSupport::fannedOut (hub.main())) << "no fan-out during the gesture";
        UiInput::mouseUp (mixer, press);
        EXPECT_TRUE (WorkspaceTestSupport::fannedOut (hub.main()));
        EXPECT_EQ (WorkspaceTestSupport::undoSteps (hub.main()), steps + 1);

        // The same press again: the fader already sits there, so nothing is an edit.
        WorkspaceTestSupport::markForFanOut (hub.main());
        UiInput::click (mixer, press);
        EXPECT_EQ (WorkspaceTestSupport::undoSteps (hub.main()), steps + 1) << "no empty step";
        EXPECT_FALSE (WorkspaceTestSupport::fannedOut (hub.main()));

        // Had the repeated press left an empty step, this undo would take back that step and the
        // volume would stay where the fader put it.
        UiInput::pressKey (hub.main(), juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
        EXPECT_FLOAT_EQ (c.volume(), 0.2f) << "one undo takes back the press";
    }
}

TEST (MixerFaders, AnUndoDuringAFaderDragEndsItAndTheRestOfTheDragChangesNothing)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub (HeadlessMain::inWindow());
    openTracks (hub, 1);
    hub->switchWorkspace (MainComponent::WorkspaceView::mixer);
    auto& mixer = *hub->getMixerPage();
    ASSERT_TRUE (mixer.isShowing());
    auto& song = hub->getProject();
    song.tracks[0].volume = 0.2f;
    // Starting from an empty history, the drag is the one thing to undo. The checks at the end can
    // then demand that nothing is left to undo.
    song.clearUndoHistory();
    const auto fader = Mixer::getStripControls (stripAt (mixer, 0)).fader.getCentre();

    UiInput::mouseDown (mixer, fader);
    UiInput::dragTo (mixer, fader + juce::Point<int> (0, -10));
    ASSERT_NE (song.tracks[0].volume, 0.2f);
    ASSERT_TRUE (hub->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FLOAT_EQ (song.tracks[0].volume, 0.2f) << "the undo takes the drag back";

    // The button is still down as far as the mixer knows, so it must have dropped the gesture when
    // the undo came. If it wrote on, the volume would move away from 0.2 and a new edit could
    // replace the step waiting to be redone.
    UiInput::dragTo (mixer, fader + juce::Point<int> (0, 20));
    UiInput::mouseUp (mixer, fader + juce::Point<int> (0, 20));
    EXPECT_FLOAT_EQ (song.tracks[0].volume, 0.2f) << "the rest of the drag writes nothing";
    EXPECT_FALSE (song.canUndo());
    EXPECT_TRUE (song.canRedo());
}

TEST (MixerFaders, TheMasterFaderIsHeardDuringTheDrag)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain::Setup setup;
    setup.audioDevices = [] { return std::make_unique<FakeAudioDeviceType> (std::vector<FakeDeviceSpec> { { "Fake Output" } }); };
    HeadlessMain hub (setup);
    openTracks (hub, 1);
    auto* device = dynamic_cast<FakeAudioDevice*> (hub->getAudioEngine().getDeviceManager().getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);
    // Each call strikes the note anew, so silence later cannot come from a note that has simply
    // died away. The first render is thrown away; the result is the largest sample in the first
    // 1024 of channel 0 of the second.
    const auto loudness = [&]
    {
        hub->getAudioEngine().triggerTestTone (69, 1.0f, 0.5f);
        device->render (2);
        return device->render (2).getMagnitude (0, 0, 1024);
    };
    // The tone must be audible before the fader moves; otherwise the silence checked below would
    // prove nothing.
    ASSERT_GT (loudness(), 0.05f);

    PageWindow<Mixer> window (hub.main(), 1200, 400);
    auto& mixer = window.page;
    const auto fader = Mixer::getStripControls (mixer.getChannelLayout().master).fader;
    UiInput::mouseDown (mixer, fader.getCentre());
    // 400 pixels is far more than the fader's travel, so the gain ends at exactly 0 and can be
    // compared without a tolerance.
    UiInput::dragTo (mixer, fader.getCentre() + juce::Point<int> (0, 400));
    EXPECT_EQ (hub->getProject().masterVolume, 0.0f);
    EXPECT_LT (loudness(), 1e-4f) << "the fader at the bottom silences the mix before the release";
    UiInput::mouseUp (mixer, fader.getCentre() + juce::Point<int> (0, 400));
    EXPECT_LT (loudness(), 1e-4f);
}

TEST (MixerButtons, MuteTogglesAndSoloIsExclusiveAcrossTheSong)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub;
    auto song = SongBuilders::keysTracks (3);
    song.tracks[0].solo = song.tracks[1].solo = true;   // as a song file may hold them
    UiTestSupport::openSong (hub.main(), std::move (song));
    PageWindow<Mixer> window (hub.main(), 1200, 400);
    auto& mixer = window.page;
    const auto& tracks = hub->getProject().tracks;
    // The strip is looked up again at each call, so the press follows the layout as it is at that
    // moment.
    const auto soloOf = [&] (int position) { return Mixer::getStripControls (stripAt (mixer, position)).solo.getCentre(); };
    const auto soloed = [&] { return std::vector<bool> { tracks[0].solo, tracks[1].solo, tracks[2].solo }; };

    const auto steps = WorkspaceTestSupport::undoSteps (hub.main());
    // Tracks 0 and 1 both start soloed. Pressing track 1 must clear track 0 too, not merely flip
    // the one pressed.
    UiInput::click (mixer, soloOf (1));
    EXPECT_EQ (soloed(), (std::vector<bool> { false, false, false })) << "a press on a soloed track leaves none soloed";
    UiInput::click (mixer, soloOf (2));
    EXPECT_EQ (soloed(), (std::vector<bool> { false, false, true }));

    UiInput::click (mixer, Mixer::getStripControls (stripAt (mixer, 0)).mute.getCentre());
    EXPECT_TRUE (tracks[0].muted);
    EXPECT_EQ (hub->getSelectedTrackIndex(), 0);
    // Three edits so far, two solo presses and one mute, each with its own undo step. Clearing two
    // solos at once counts as one.
    EXPECT_EQ (WorkspaceTestSupport::undoSteps (hub.main()), steps + 3);

    UiInput::click (mixer, stripAt (mixer, 1).getTopLeft() + juce::Point<int> (20, 16));
    EXPECT_EQ (hub->getSelectedTrackIndex(), 1) << "a press on the title selects";
    EXPECT_EQ (WorkspaceTestSupport::undoSteps (hub.main()), steps + 3) << "and changes nothing";
    UiInput::click (mixer, mixer.getChannelLayout().master.getTopLeft() + juce::Point<int> (20, 16));
    EXPECT_EQ (hub->getSelectedTrackIndex(), 1) << "the master has no selection";
    EXPECT_EQ (WorkspaceTestSupport::undoSteps (hub.main()), steps + 3);
}

TEST (MixerButtons, TheFirstInsertSlotShowsTheLowerPanelsEffectsPageForTheTrack)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub;
    openTracks (hub, 3);
    PageWindow<Mixer> window (hub.main(), 1200, 400);
    // Tab 0 must be showing first, so that finding tab 2, the effects page, afterwards is the
    // click's doing.
    ASSERT_EQ (hub->getLowerPanel()->getSelectedTab(), 0);

    UiInput::click (window.page, Mixer::getStripControls (stripAt (window.page, 2)).firstSlot.getCentre());
    EXPECT_EQ (hub->getLowerPanel()->getSelectedTab(), 2);
    EXPECT_EQ (hub->getSelectedTrackIndex(), 2);
}

class MixerAddTile : public DialogTestSupport::DialogTest {};

TEST_F (MixerAddTile, OpensTheAddTrackDialogWheneverItIsDrawn)
{
    // At 1900 pixels the strips' area is 1740 - 132 = 1608 wide. Eight tracks and the tile need 9
    // * 168 = 1512 and fit; twelve need 13 * 168 = 2184 and must scroll.
    for (const int tracks : { 0, 7, 8, 12 })
    {
        SCOPED_TRACE (tracks);
        openTracks (*hub, tracks);
        PageWindow<Mixer> window (main(), 1900, 400);
        auto& mixer = window.page;
        // Past the strips that fit, the tile is reached by scrolling to the end.
        mixer.getScrollBar().setCurrentRangeStart (1.0e6, juce::sendNotificationSync);
        // The range start of a million is cut to the bar's end, and the synchronous notification
        // moves the strips before the call returns. The tile's bounds must therefore be read after
        // it, not before.
        const auto tile = mixer.getAddTileBounds();
        ASSERT_TRUE (mixer.getChannelLayout().strips.contains (tile.getCentre()));
        // The tile fills a channel in the layout but is no track, so the hit test answers as for
        // empty space.
        EXPECT_EQ (mixer.getTrackAt (tile.getCentre()), -2);

        UiInput::click (mixer, tile.getCentre());
        EXPECT_NE (DialogTestSupport::findContent<AddTrackDialogContent>(), nullptr);
        // A dialog left open would satisfy the search in the next round even if that round's click
        // did nothing.
        DialogTestSupport::closeAll();
    }
}

TEST (MixerButtons, ATracksInsertSlotOpensTheEffectsPageOnThatTrackEvenWhenItLastShowedTheMaster)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub;
    openTracks (hub, 3);
    auto& effects = hub->getLowerPanel()->getEffectsPage();
    // The effects page keeps this choice while hidden, so selecting the track and the tab is not
    // enough: the click also has to turn it off.
    effects.setShowingMaster (true);
    PageWindow<Mixer> window (hub.main(), 1200, 400);

    UiInput::click (window.page, Mixer::getStripControls (stripAt (window.page, 1)).firstSlot.getCentre());
    EXPECT_EQ (hub->getLowerPanel()->getSelectedTab(), 2);
    EXPECT_EQ (hub->getSelectedTrackIndex(), 1);
    EXPECT_FALSE (effects.isShowingMaster()) << "the page shows the track clicked";
}

TEST (MixerScale, TheMasterScaleLabelsTheLevelEachQuarterOfTheFaderSets)
{
    // The fader is linear in gain from 0 (bottom) to 2 (top); unity sits half-way.
    const std::pair<float, const char*> cases[] = { { 2.0f, "+6" }, { 1.5f, "+3.5" }, { 1.0f, "0" }, { 0.5f, "-6" } };
    // The labels are rounded decibels: 1.5 is 3.52 dB and reads +3.5, while 2 and 0.5 are 6.02 dB
    // up and down and read +6 and -6.
    for (const auto& [gain, label] : cases)
        EXPECT_EQ (Mixer::masterScaleLabel (gain), label) << gain;
    // The scale shows minus infinity at zero gain, where the readout stops at -60.0. The sign is
    // not ASCII, so the string has to be built from UTF-8 explicitly.
    EXPECT_EQ (Mixer::masterScaleLabel (0.0f), juce::String::fromUTF8 ("-\u221e"));
    EXPECT_EQ (Mixer::readoutDecibels (1.0f), 0.0f) << "the readout of unity agrees with the label at mid-height";
}

namespace
{
    /** A mixer that notes whether a paint reached an area: what the window shows there is new. */
    struct WatchedMixer : Mixer
    {
        using Mixer::Mixer;
        void paint (juce::Graphics& g) override
        {
            // The flag latches: a later paint that misses the area cannot clear it. The test
            // resets it by hand before each change.
            watchedRepainted = watchedRepainted || g.clipRegionIntersects (watched);
            Mixer::paint (g);
        }
        juce::Rectangle<int> watched;
        bool watchedRepainted = false;
    };
}

TEST (MixerSlots, AnInsertSwitchedOffOrFoundMissingShowsOnTheNextTickOfAFloatingMixer)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub;
    // Track 0 and the master each hold an insert whose plug-in is not installed.
    auto song = SongBuilders::keysTracks (2);
    song.tracks[0].fxChain = { { "com.example.lost-chorus", "Lost Chorus", false, {} } };
    song.masterFxChain = { { "com.example.lost-limiter", "Lost Limiter", false, {} } };
    // Hosting is off before the song opens, so neither plug-in is looked for yet and both inserts
    // start as active and not missing. The last case depends on that.
    hub->setPluginHostingEnabled (false);
    UiTestSupport::openSong (hub.main(), std::move (song));
    // The inspector's track toggle acts on the selected track, so track 0 has to be selected
    // first.
    hub->setSelectedTrackIndex (0);
    PageWindow<WatchedMixer> window (hub.main(), 1200, 400);
    auto& mixer = window.page;

    const auto trackSlot = Mixer::getStripControls (stripAt (mixer, 0)).firstSlot;
    const auto masterSlot = Mixer::getStripControls (mixer.getChannelLayout().master).firstSlot;
    // The slot's fill a little inside its corner, as the window shows it.
    const auto fillOf = [&mixer] (juce::Rectangle<int> slot) { return UiInput::paintEntire (mixer).getPixelAt (slot.getX() + 3, slot.getY() + 12); };

    struct Case
    {
        const char* name;
        std::function<void()> change;
        juce::Rectangle<int> slot;
        bool active, missing;
    };
    // The cases run in order on one mixer and build on each other. The third switches both inserts
    // on again, so in the last one the slot goes inactive because the plug-in is missing and not
    // because of an earlier bypass.
    const Case cases[] = {
        { "the track's insert switched off", [&] { hub->getInspector()->toggleSelectedTrackFxBypass (0); }, trackSlot, false, false },
        { "the master's insert switched off", [&] { hub->getInspector()->toggleMasterFxBypass (0); }, masterSlot, false, false },
        { "both switched on again", [&]
          {
              hub->getInspector()->toggleSelectedTrackFxBypass (0);
              hub->getInspector()->toggleMasterFxBypass (0);
          }, trackSlot, true, false },
        { "hosting on: the track's plug-in is found missing", [&] { hub->setPluginHostingEnabled (true); hub.settle(); }, trackSlot, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        mixer.timerCallback();   // whatever the page shows now is drawn
        const auto before = fillOf (c.slot);
        mixer.watched = c.slot;
        // Reset after the colour has been sampled, since sampling draws the page as well and could
        // set the flag. For the same reason the second sample waits until the repaint has been
        // seen.
        mixer.watchedRepainted = false;

        c.change();
        const auto channel = c.slot == masterSlot ? -1 : 0;
        EXPECT_EQ (mixer.getInsertSlotView (channel, 0).active, c.active);
        EXPECT_EQ (mixer.getInsertSlotView (channel, 0).missing, c.missing);
        // Nothing tells a floating mixer of the change: its own 24 Hz tick repaints the slot.
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return mixer.watchedRepainted; }, 5000)) << "the slot is drawn anew";
        EXPECT_NE (fillOf (c.slot), before) << "and looks otherwise";
    }
}
