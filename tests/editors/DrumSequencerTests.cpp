/*
 * Runs the drum sequencer inside the whole application, with real windows, mouse presses and keys,
 * and checks what reaches the song. The fixture loads a three-track song, opens the sequencer
 * through the hub, and the tests compare the song's JSON, the pattern's clip and the undo count
 * before and after an edit. The tests cover which clip is written, how notes become steps, swing
 * drags, undo, and what happens when a track goes away. One test needs no window and checks the
 * conversion from clip to pattern alone. Tests that edit the song by hand must call projectChanged
 * afterwards so that the sequencer catches up.
 */
#include "editors/DrumSequencerComponent.h"
#include "main/DrumSequencerWindow.h"
#include "model/ProjectUndoManager.h"
#include "support/FixtureSong.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using UiTestSupport::HeadlessMain;

namespace
{
    using NoteKey = std::tuple<int, int, int, int>;   // start, pitch, duration, velocity

    // Leaves out the ids and sorts by start, then pitch, so two clips compare equal when they
    // sound the same, whatever the order of their note lists.
    std::vector<NoteKey> notesOf (const MusicClip& clip)
    {
        std::vector<NoteKey> keys;
        for (const auto& n : clip.notes)
            keys.emplace_back (n.startTick, n.pitch, n.durationTick, n.velocity);
        std::sort (keys.begin(), keys.end());
        return keys;
    }

    // Track 0 is a drum track with a clip, track 1 has no clips and track 2 is a melody track.
    // Tests pick one by index, so the order set up here matters to them.
    class DrumSequencer : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! HeadlessMain::windowsAvailable())
                GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
            auto song = SongBuilders::emptySong();
            song.tracks.push_back (SongBuilders::trackWithClip ("Beat", "drums", 0, 1920, 4));
            auto bare = SongBuilders::trackWithClip ("Bare", "keys", 0, 1920, 0);
            bare.clips.clear();
            song.tracks.push_back (bare);
            song.tracks.push_back (SongBuilders::trackWithClip ("Lead", "melody", 0, 1920, 2));
            UiTestSupport::openSong (hub.main(), song);
        }

        void TearDown() override
        {
            // A velocity popup may still be open when a test ends. It is dismissed and the posted
            // calls are delivered while the hub still exists, since members are destroyed only
            // after TearDown.
            juce::PopupMenu::dismissAllActiveMenus();
            EXPECT_TRUE (TestSupport::deliverPostedCalls());
        }

        // Opens the window the way the application does, through the hub, so the component under
        // test is bound to the hub's own song and transport.
        DrumSequencerComponent& open (int track)
        {
            hub->showDrumSequencerWindow (track);
            auto* sequencer = hub->getDrumSequencer();
            EXPECT_NE (sequencer, nullptr);
            return *sequencer;
        }

        MusicProject& song() { return hub->getProject(); }
        /** The clip the track's pattern names; fails the test when there is none. */
        const MusicClip& patternClip (int track = 0)
        {
            // A match needs both the pattern flag and the clip id: without the flag, an id held in
            // drumPattern does not count.
            const auto& lane = song().tracks[(size_t) track];
            for (const auto& clip : lane.clips)
                if (lane.hasDrumPattern && clip.id == lane.drumPattern.clipId)
                    return clip;
            ADD_FAILURE() << "the pattern names no clip of track " << track;
            // ADD_FAILURE does not leave the function, so something must be returned. The static
            // clip keeps that reference valid after the call.
            static const MusicClip none;
            return none;
        }
        // Tests compare this count before and after an action, so steps left by earlier edits do
        // not matter.
        int undoSteps() { return song().getUndoManager()->getHistory().getUndoDescriptions().size(); }
        // Goes through the main component's key handling, not straight to the song, so whatever
        // the application does around an undo runs too.
        void undo() { hub->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)); }
        /** Drags the Swing slider's thumb two thirds along and back where it began, in one press;
            whether the song changed on the way. */
        bool dragSwingOutAndBack (juce::Slider& slider)
        {
            // The song is compared halfway as well as at the end by the callers. Without the
            // halfway result, a drag that never moved the slider would pass as one that came back
            // cleanly.
            const auto before = song().toJson();
            const auto y = slider.getHeight() / 2;
            // Computed from the value before the press, so that returning to this same pixel can
            // bring back the same value.
            const juce::Point<int> thumb ((int) slider.getPositionOfValue (slider.getValue()), y);
            UiInput::mouseDown (slider, thumb);
            UiInput::dragTo (slider, { slider.getWidth() * 2 / 3, y });
            const auto changedOnTheWay = song().toJson() != before;
            UiInput::dragTo (slider, thumb);
            UiInput::mouseUp (slider, thumb);
            return changedOnTheWay;
        }

        HeadlessMain hub;
    };

    /** The component painted in the pop-up menu, searched through every window on the desktop. */
    template <typename Type>
    Type* findOnDesktop()
    {
        // The search calls itself for the children, which a lambda held in an auto variable could
        // not do here, hence std::function. A component is tested before its children, and the
        // first match ends the search.
        std::function<Type* (juce::Component&)> search = [&] (juce::Component& c) -> Type*
        {
            if (auto* found = dynamic_cast<Type*> (&c))
                return found;
            for (auto* child : c.getChildren())
                if (auto* found = search (*child))
                    return found;
            return nullptr;
        };
        auto& desktop = juce::Desktop::getInstance();
        // Popup menus are desktop windows of their own, so searching below the main window alone
        // would miss them.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* found = search (*desktop.getComponent (i)))
                return found;
        return nullptr;
    }
}

TEST_F (DrumSequencer, ABeatTheStepsCannotHoldIsNeverWrittenOverWhateverHappensToThePatternsClip)
{
    // An imported four-bar part of bongos, congas and timbales: 40 notes, more than the steps hold.
    auto& part = song().tracks[0].clips[0];
    part.name = "Imported Beat";
    // Four bars are 7680 ticks, or 64 steps of 120, twice the 32 steps that a pattern can hold.
    part.lengthTick = 4 * 1920;
    // Integer division snaps each start down to a step: i = 3 gives 540 / 120 * 120 = 480, and i =
    // 39 gives 6960, still inside the clip. The notes lie on the grid, so a start between steps is
    // not what keeps this beat out.
    part.notes.clear();
    for (int i = 0; i < 40; ++i)
        part.notes.push_back ({ "n" + juce::String (i), 60 + i % 7, i * 180 / 120 * 120, 100 + i, 90 });
    hub->setSelectedTrackIndex (0);
    hub->setSelectedClipIndex (0);
    const auto beat = juce::JSON::toString (part.toVar());
    // Checks the position in the list, the id and the full contents, so replacing the beat by an
    // equal clip with another id would be noticed.
    const auto beatIsIntact = [&]
    {
        const auto& clips = song().tracks[0].clips;
        return ! clips.empty() && clips[0].id == "track-beat-clip" && juce::JSON::toString (clips[0].toVar()) == beat;
    };
    const auto original = song().toJson();
    const auto steps = undoSteps();

    // Opening is no edit: the grid shows the default groove, to be written into a new clip.
    auto& sequencer = open (0);
    EXPECT_EQ (song().toJson(), original);
    EXPECT_EQ (undoSteps(), steps);
    EXPECT_EQ (sequencer.getTargetLabel().getText(), "Writes to: a new clip");

    // The first step press writes the groove and the step into a new clip after the beat, last in the list.
    UiInput::click (sequencer, sequencer.getStepBounds (1, 2).getCentre());
    EXPECT_EQ (undoSteps(), steps + 1);
    EXPECT_EQ (song().getUndoManager()->getHistory().getUndoDescriptions()[0], "drum pattern");
    EXPECT_TRUE (beatIsIntact());
    ASSERT_EQ (song().tracks[0].clips.size(), 2u);
    // A reference into the clip list, good only until the list is changed by the erase below.
    const auto& made = song().tracks[0].clips[1];
    EXPECT_EQ (made.name, "Drum Pattern");
    // The new clip starts where the beat ends, at tick 7680, so the two do not overlap.
    EXPECT_EQ (made.startTick, 4 * 1920);
    EXPECT_EQ (made.lengthTick, 16 * 120);
    // Twelve notes are the default groove and { 240, 38, 119, 100 } is the pressed step, row 1
    // step 2. A note lasts 119 ticks, one less than a step.
    const std::vector<NoteKey> groove {
        { 0, 36, 119, 100 }, { 0, 42, 119, 75 }, { 240, 38, 119, 100 }, { 240, 42, 119, 75 }, { 480, 38, 119, 90 },
        { 480, 42, 119, 75 }, { 720, 42, 119, 75 }, { 960, 36, 119, 100 }, { 960, 42, 119, 75 }, { 1200, 42, 119, 75 },
        { 1440, 38, 119, 90 }, { 1440, 42, 119, 75 }, { 1680, 42, 119, 75 },
    };
    EXPECT_EQ (notesOf (made), groove);
    EXPECT_EQ (hub->getSelectedClipIndex(), 0) << "the selection stays on the beat";
    EXPECT_EQ (sequencer.getTargetLabel().getText(), "Writes to: Drum Pattern");

    // Erased, the pattern's clip comes back as a new clip at the next press; the beat stays.
    song().pushUndoSnapshot ("erase clip");
    song().tracks[0].clips.pop_back();
    hub->projectChanged();
    EXPECT_EQ (sequencer.getTargetLabel().getText(), "Writes to: a new clip");
    UiInput::click (sequencer, sequencer.getStepBounds (0, 4).getCentre());
    EXPECT_TRUE (beatIsIntact());
    ASSERT_EQ (song().tracks[0].clips.size(), 2u);
    EXPECT_EQ (song().tracks[0].clips[1].startTick, 4 * 1920);
    // The stored pattern still holds the thirteen notes, so the new clip has those and the kick
    // just pressed at step 4.
    EXPECT_EQ (notesOf (song().tracks[0].clips[1]).size(), groove.size() + 1);

    // The pattern's clip listed first (as a drag to another track and back leaves it): found by its id.
    std::swap (song().tracks[0].clips[0], song().tracks[0].clips[1]);
    hub->projectChanged();
    UiInput::click (sequencer, sequencer.getStepBounds (0, 4).getCentre());
    // The same cell pressed again turns the kick off, which brings the count from fourteen back to
    // thirteen.
    EXPECT_EQ (notesOf (song().tracks[0].clips[0]).size(), groove.size());
    EXPECT_EQ (juce::JSON::toString (song().tracks[0].clips[1].toVar()), beat);

    // Four snapshots were taken: the first press, the erase and the two later presses.
    for (int i = 0; i < 4; ++i)
        undo();
    // Messages are pumped before the comparison so that work posted by the undo has a chance to
    // run, and any write it made would show in the JSON.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! song().tracks[0].hasDrumPattern; }, 10000));
    EXPECT_EQ (song().toJson(), original) << "the fan-out after the undo writes nothing";
    EXPECT_EQ (undoSteps(), steps);

    // Showing the window again for the same track writes nothing either.
    open (0);
    EXPECT_EQ (hub->getDrumSequencer(), &sequencer);
    EXPECT_EQ (song().toJson(), original);
}

// Covers a clip whose notes do fit the steps. The pattern is read from the clip itself, and an
// edit must touch one note without rebuilding the others, whose ids and lengths a step pattern
// does not show.
TEST_F (DrumSequencer, NotesOnTheStepsAreThePatternAndAStepPressChangesOnlyItsNote)
{
    // One bar of kick, clap (a voice outside the default rows) and hi-hat, at their own velocities
    // and lengths: a crash rings for half a bar, the hi-hats are short.
    auto& part = song().tracks[0].clips[0];
    part.name = "Groove";
    part.lengthTick = 1920;
    part.notes.clear();
    const std::vector<NoteKey> written {
        { 0, 36, 119, 110 }, { 960, 36, 119, 104 }, { 480, 39, 119, 88 }, { 1440, 39, 119, 92 },
        { 0, 42, 60, 70 }, { 240, 42, 60, 71 }, { 720, 42, 60, 72 }, { 1680, 42, 60, 73 }, { 0, 49, 960, 100 },
    };
    // The orders differ: NoteKey begins with the start, a note with its id and then its pitch.
    for (const auto& [start, pitch, duration, velocity] : written)
        part.notes.push_back ({ juce::Uuid().toString(), pitch, start, duration, velocity });
    // A copy, because the click below changes the clip's own list.
    const auto before = part.notes;
    const auto original = song().toJson();
    const auto steps = undoSteps();
    auto& sequencer = open (0);

    EXPECT_EQ (song().toJson(), original) << "opening writes nothing";
    EXPECT_EQ (undoSteps(), steps);
    EXPECT_EQ (sequencer.getTargetLabel().getText(), "Writes to: Groove");
    const auto shown = sequencer.readShownPattern();
    ASSERT_TRUE (shown.has_value());
    EXPECT_EQ (shown->numSteps, 16);
    ASSERT_EQ (shown->rows.size(), 9u) << "the eight default voices and the clap";
    EXPECT_EQ (shown->rows[8].pitch, 39);
    EXPECT_EQ (shown->rows[8].name, "Hand Clap");
    // Lists (step, velocity) over all stored steps, not just the sixteen in use, so a stray active
    // step past the count would show up as well.
    const auto activeSteps = [&] (size_t row)
    {
        std::vector<std::pair<int, int>> on;
        for (int s = 0; s < DrumRow::kMaxSteps; ++s)
            if (shown->rows[row].steps[(size_t) s].active)
                on.emplace_back (s, shown->rows[row].steps[(size_t) s].velocity);
        return on;
    };
    // Steps come from start / 120: 960 is step 8, and for the hi-hat below 240, 720 and 1680 are
    // steps 2, 6 and 14. The empty snare row shows that the default groove is not mixed in.
    EXPECT_EQ (activeSteps (0), (std::vector<std::pair<int, int>> { { 0, 110 }, { 8, 104 } }));
    EXPECT_EQ (activeSteps (1), (std::vector<std::pair<int, int>> {}));
    EXPECT_EQ (activeSteps (2), (std::vector<std::pair<int, int>> { { 0, 70 }, { 2, 71 }, { 6, 72 }, { 14, 73 } }));
    EXPECT_EQ (activeSteps (4), (std::vector<std::pair<int, int>> { { 0, 100 } }));
    EXPECT_EQ (activeSteps (8), (std::vector<std::pair<int, int>> { { 4, 88 }, { 12, 92 } }));
    EXPECT_GE (sequencer.getHeight(), sequencer.getStepBounds (8, 0).getBottom()) << "the ninth row shows";

    // A press on the snare's step 5 adds the snare's note; every other note stays as it was, with
    // its id and length (the crash rings on), and the clip keeps its length and name.
    UiInput::click (sequencer, sequencer.getStepBounds (1, 4).getCentre());
    EXPECT_EQ (undoSteps(), steps + 1);
    const auto& clip = song().tracks[0].clips[0];
    ASSERT_EQ (song().tracks[0].clips.size(), 1u);
    EXPECT_EQ (clip.lengthTick, 1920);
    EXPECT_EQ (clip.name, "Groove");
    ASSERT_EQ (clip.notes.size(), before.size() + 1);
    for (const auto& old : before)
    {
        // Looked up by id, since the new note may sit anywhere in the list and shift the
        // positions.
        const auto kept = std::find_if (clip.notes.begin(), clip.notes.end(), [&old] (const MusicNote& n) { return n.id == old.id; });
        ASSERT_NE (kept, clip.notes.end()) << old.pitch << " at " << old.startTick;
        EXPECT_EQ (std::tie (kept->pitch, kept->startTick, kept->durationTick, kept->velocity),
                   std::tie (old.pitch, old.startTick, old.durationTick, old.velocity));
    }
    auto expected = written;
    expected.push_back ({ 480, 38, 119, 90 });
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (notesOf (clip), expected) << "the snare at the row's own velocity";
    // The pattern is tied to the user's clip, and madeClip stays false because the sequencer did
    // not create it.
    EXPECT_EQ (song().tracks[0].drumPattern.clipId, clip.id);
    EXPECT_FALSE (song().tracks[0].drumPattern.madeClip);
}

// Calls the conversion directly, so it runs without a display. It returns no pattern as soon as
// the steps could not reproduce the notes.
TEST (DrumPatternFromClip, OnlyNotesThatTheStepsHoldMakeAPattern)
{
    struct Case { const char* what; int length; std::vector<std::pair<int, int>> notes; bool fits; int steps; };   // (start, pitch)
    // Nine pitches that are not among the default voices. Together with the eight default rows
    // they make the seventeen voices of the case below.
    std::vector<std::pair<int, int>> manyVoices;
    for (int pitch = 60; pitch < 69; ++pitch)
        manyVoices.emplace_back (0, pitch);
    // Lengths divide by 120: 3840 gives 32 steps and 2880 gives 24, while 3841 is one tick too
    // long. A start at 1920 would be step 16 of a clip whose last step is 15, and 490 misses step
    // 4 by ten ticks. Length rules out a clip only if it has notes: the eight-bar clip without any
    // falls back to 16 steps.
    const Case cases[] = {
        { "one bar on the steps", 1920, { { 0, 36 }, { 480, 38 } }, true, 16 },
        { "two bars: 32 steps", 3840, { { 0, 36 }, { 3720, 42 } }, true, 32 },
        { "a start between steps", 1920, { { 0, 36 }, { 490, 38 } }, false, 0 },
        { "two notes of a voice on one step", 1920, { { 0, 36 }, { 0, 36 } }, false, 0 },
        { "longer than 32 steps", 3841, { { 0, 36 } }, false, 0 },
        { "a note past the clip's steps", 1920, { { 1920, 36 } }, false, 0 },
        { "seventeen voices", 1920, manyVoices, false, 0 },
        { "a bar and a half: 24 steps", 2880, { { 0, 36 }, { 2760, 42 } }, true, 24 },
        { "no notes: an empty pattern", 1920, {}, true, 16 },
        { "an empty eight-bar clip", 8 * 1920, {}, true, 16 },
        { "eight bars with a note", 8 * 1920, { { 0, 36 } }, false, 0 },
    };
    for (const auto& c : cases)
    {
        MusicClip clip;
        clip.name = "Part";
        clip.lengthTick = c.length;
        for (const auto& [start, pitch] : c.notes)
            clip.notes.push_back ({ juce::Uuid().toString(), pitch, start, 100, 60 });
        // With 480 passed here, a step is a quarter of that, 120 ticks.
        const auto pattern = DrumSequencerComponent::patternFromClip (clip, 480);
        EXPECT_EQ (pattern.has_value(), c.fits) << c.what;
        if (pattern.has_value())
        {
            EXPECT_EQ (pattern->numSteps, c.steps) << c.what;
            EXPECT_EQ (pattern->name, "Part") << c.what;
        }
    }
}

// With no clip to follow, the new one starts at tick 0. Its thirteen notes are the twelve of the
// default groove and the snare toggled at step 2, although the track's role is keys.
TEST_F (DrumSequencer, ATrackWithoutClipsGetsAClipAtTheStartNamedAfterThePatternAtTheFirstEdit)
{
    auto& sequencer = open (1);
    EXPECT_TRUE (song().tracks[1].clips.empty()) << "opening writes nothing";
    sequencer.toggleStep (1, 2);
    const auto& track = song().tracks[1];
    ASSERT_EQ (track.clips.size(), 1u);
    EXPECT_EQ (track.clips[0].name, "Drum Pattern");
    EXPECT_EQ (track.clips[0].startTick, 0);
    EXPECT_EQ (track.clips[0].lengthTick, 1920);
    EXPECT_EQ (track.clips[0].notes.size(), 13u) << "the role plays no part";
}

// The step count decides how many steps are written as notes, not how many are stored. A step
// hidden by a smaller count must return when the count grows again.
TEST_F (DrumSequencer, StepCountKeepsStoredStepsAndSetsTheStepWidth)
{
    auto& sequencer = open (1);
    sequencer.setSize (700, 316);
    EXPECT_EQ (sequencer.getStepWidth(), 35);
    // Row 2, step 3 starts at x = 80 + 105 = 185 and y = 53 + 68 = 121. The cell is two pixels
    // narrower than the step width, which leaves a gap between neighbours.
    EXPECT_EQ (sequencer.getStepBounds (2, 3), juce::Rectangle<int> (80 + 3 * 35, 53 + 68, 33, 28));

    // The pattern's own clip follows the count.
    sequencer.getStepCountBox().setSelectedId (32, juce::sendNotificationSync);
    EXPECT_EQ (sequencer.getStepWidth(), 20);
    EXPECT_EQ (song().tracks[1].drumPattern.numSteps, 32);
    EXPECT_EQ (patternClip (1).lengthTick, 32 * 120);
    EXPECT_EQ (patternClip (1).notes.size(), 12u);
    // Step 20 exists only while the count is 32. It adds a thirteenth note, which drops out of the
    // clip at 16 and returns at 32.
    sequencer.toggleStep (0, 20);
    sequencer.getStepCountBox().setSelectedId (16, juce::sendNotificationSync);
    EXPECT_EQ (patternClip (1).lengthTick, 16 * 120);
    EXPECT_EQ (patternClip (1).notes.size(), 12u) << "step 21 is beyond the count";
    sequencer.getStepCountBox().setSelectedId (32, juce::sendNotificationSync);
    const auto& pattern = song().tracks[1].drumPattern;
    EXPECT_TRUE (pattern.rows[0].steps[20].active) << "stored steps come back";
    EXPECT_TRUE (pattern.rows[0].steps[8].active);
    EXPECT_EQ (patternClip (1).notes.size(), 13u);
    EXPECT_EQ (song().tracks[1].clips.size(), 1u);
}

TEST_F (DrumSequencer, ARightPressOpensTheVelocityItemAndOtherPressesToggle)
{
    auto& sequencer = open (0);
    // Refers to the pattern inside the track, so it shows each edit at once. It holds as long as
    // the track list is left alone.
    auto& pattern = song().tracks[0].drumPattern;
    const auto cell = sequencer.getStepBounds (0, 1).getCentre();

    struct Press { juce::ModifierKeys mods; bool right; bool activeAfter; };
    // The order matters, since each press starts from the state the last one left: off, on, off,
    // on, and the right press must leave it on.
    const Press presses[] = {
        { {}, false, true },
        { juce::ModifierKeys::commandModifier, false, false },
        { juce::ModifierKeys::shiftModifier, false, true },
        { {}, true, true },   // the popup opens, the step stays as it was
    };
    for (const auto& press : presses)
    {
        if (press.right)
            UiInput::rightClick (sequencer, cell, press.mods);
        else
            UiInput::click (sequencer, cell, press.mods);
        // The popup opens asynchronously: under load it can take longer than a few message rounds.
        const auto popupShown = [] { return findOnDesktop<DrumSequencerComponent::VelItem>() != nullptr; };
        if (press.right)
            TestSupport::pumpMessagesUntil (popupShown, 10000);
        else
            EXPECT_TRUE (TestSupport::deliverPostedCalls());
        EXPECT_EQ (pattern.rows[0].steps[1].active, press.activeAfter);
        EXPECT_EQ (popupShown(), press.right);
    }

    auto* item = findOnDesktop<DrumSequencerComponent::VelItem>();
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->getVelocity(), 100);
    // Counted after the presses above, so the velocity change must account for exactly one more
    // step.
    const auto steps = undoSteps();
    // Halfway along the bar: velocity 64, give or take the rounding of an odd bar width.
    UiInput::click (*item, { 4 + (item->getWidth() - 8) / 2, 28 });
    EXPECT_NEAR (pattern.rows[0].steps[1].velocity, 64, 1);
    EXPECT_TRUE (pattern.rows[0].steps[1].active);
    EXPECT_EQ (undoSteps(), steps + 1);
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return findOnDesktop<DrumSequencerComponent::VelItem>() == nullptr; }, 10000))
        << "the press closes the menu";

    // The first point lies above the rows, which begin at y = 53. The second is where a ninth row
    // would be, but only the eight default rows exist. Thirteen notes are the default groove and
    // the kick at step 1.
    UiInput::click (sequencer, { 400, 20 });
    UiInput::click (sequencer, sequencer.getStepBounds (8, 0).getCentre());
    EXPECT_EQ (notesOf (patternClip()).size(), 13u) << "presses off a cell change nothing";
}

TEST_F (DrumSequencer, StepEditsKeepVelocitiesAndFillFollowsItsSeed)
{
    auto& sequencer = open (0);
    auto& pattern = song().tracks[0].drumPattern;
    // The two toggles cancel out, but the first edit stores the pattern in the track, where the
    // lines below read and change it directly.
    sequencer.toggleStep (3, 7);
    sequencer.toggleStep (3, 7);

    pattern.rows[3].steps[5].velocity = 0;   // as an older file may hold
    // Turning on a step with velocity 0 gives it 100, since a note at velocity 0 would be silent.
    sequencer.toggleStep (3, 5);
    EXPECT_EQ (pattern.rows[3].steps[5].velocity, 100);
    // A velocity above the MIDI range is limited to 127, not refused.
    sequencer.setStepVelocity (3, 5, 300);
    EXPECT_EQ (pattern.rows[3].steps[5].velocity, 127);
    sequencer.toggleStep (3, 5);
    sequencer.toggleStep (3, 5);
    EXPECT_EQ (pattern.rows[3].steps[5].velocity, 127) << "off and on again keeps the velocity";

    sequencer.clearAll();
    EXPECT_TRUE (patternClip().notes.empty());
    // Clearing switches the steps off but leaves their velocities, so the snare at step 4 comes
    // back at 90.
    EXPECT_EQ (pattern.rows[1].steps[4].velocity, 90);
    sequencer.toggleStep (1, 4);
    EXPECT_EQ (patternClip().notes[0].velocity, 90);

    // Returns the cells of all rows, inactive ones and those past the count included, so comparing
    // two fills also compares velocities that are not heard.
    const auto fillWith = [&] (juce::int64 seed)
    {
        sequencer.getRandom().setSeed (seed);
        sequencer.fillRandom();
        std::vector<std::pair<bool, int>> cells;
        for (const auto& row : pattern.rows)
            for (const auto& step : row.steps)
                cells.emplace_back (step.active, step.velocity);
        return cells;
    };
    pattern.rows[2].steps[20] = { true, 33 };   // beyond the 16 steps: Fill leaves it
    // The same seed twice must give the same cells even though the second fill starts from a
    // filled grid, so earlier contents have no influence. Seed 8 is filled last and is what the
    // checks below look at.
    const auto first = fillWith (7);
    EXPECT_EQ (fillWith (7), first);
    EXPECT_NE (fillWith (8), first);
    EXPECT_EQ (pattern.rows[2].steps[20].velocity, 33);
    EXPECT_TRUE (pattern.rows[2].steps[20].active);
    // Only the 16 steps in use are counted, as only they become notes. Step 20 of row 2 is active
    // too but must not appear in the clip.
    int on = 0;
    for (const auto& row : pattern.rows)
        for (int s = 0; s < 16; ++s)
            if (row.steps[(size_t) s].active)
            {
                ++on;
                EXPECT_GE (row.steps[(size_t) s].velocity, 70);
                EXPECT_LE (row.steps[(size_t) s].velocity, 126);
            }
    EXPECT_EQ ((int) patternClip().notes.size(), on);
}

TEST_F (DrumSequencer, ThePlayheadLightsTheStepUnderTheTransport)
{
    auto& sequencer = open (0);
    auto& transport = hub->getTransport();
    struct Case { int tick; bool playing; int step; };
    // 1000 / 120 is step 8 and 1919 is the last tick of step 15. Tick 2000 is 80 ticks past the
    // bar and wraps round to step 0. While stopped, no step is lit, which is -1.
    const Case cases[] = { { 1000, true, 8 }, { 2000, true, 0 }, { 1919, true, 15 }, { 1000, false, -1 } };
    for (const auto& c : cases)
    {
        transport.seek (c.tick);
        if (c.playing)
            transport.play();
        else
            transport.stop();
        // Called directly, so the result does not depend on when a timer next fires.
        sequencer.updatePlayhead();
        EXPECT_EQ (sequencer.getPlayheadStep(), c.step) << c.tick;
    }
}

TEST_F (DrumSequencer, TheSequencerFollowsItsTrackAndWritesNothingOnceItIsGone)
{
    auto& sequencer = open (2);
    // Becomes null if the component is deleted, so the test can tell a sequencer that outlives its
    // track from a dangling reference.
    juce::Component::SafePointer<DrumSequencerComponent> safe (&sequencer);

    song().pushUndoSnapshot ("delete");
    song().removeTrackAt (0);
    hub->projectChanged();
    // Removing track 0 moves the bound track from index 2 to 1. A sequencer that kept its old
    // index would point past the end of the list.
    EXPECT_EQ (sequencer.getTrackIndex(), 1);
    sequencer.toggleStep (0, 1);
    EXPECT_TRUE (song().tracks[1].drumPattern.rows[0].steps[1].active) << "the edit goes to the bound track";
    EXPECT_FALSE (song().tracks[0].hasDrumPattern);

    song().pushUndoSnapshot ("delete");
    song().removeTrackAt (1);
    hub->projectChanged();
    ASSERT_NE (safe, nullptr);
    // Minus one stands for no track. The edits that follow must be ignored: neither the song nor
    // the undo count may change.
    EXPECT_EQ (sequencer.getTrackIndex(), -1);
    const auto before = song().toJson();
    const auto steps = undoSteps();
    sequencer.toggleStep (0, 2);
    sequencer.clearAll();
    sequencer.fillRandom();
    sequencer.getStepCountBox().setSelectedId (32, juce::sendNotificationSync);
    EXPECT_EQ (song().toJson(), before);
    EXPECT_EQ (undoSteps(), steps);

    // The message shows: the panel is lit by its text only, with no top bar or step cells.
    const auto image = UiInput::paintEntire (sequencer);
    // The middle must hold something bright, the message, while the top left corner, where the top
    // bar would be, stays dark.
    EXPECT_GT (UiInput::brightestIn (image, sequencer.getLocalBounds().withSizeKeepingCentre (300, 30)), 0.4f);
    EXPECT_LT (UiInput::brightestIn (image, { 0, 0, 60, 36 }), 0.4f);
}

TEST_F (DrumSequencer, ASwingDragIsOneUndoStepAndRendersAsItGoes)
{
    auto& sequencer = open (0);
    // Row 2 is the hi-hat, pitch 42, and step 1 starts at tick 120 without swing.
    sequencer.toggleStep (2, 1);   // an odd step, so swing moves it
    const auto steps = undoSteps();
    auto& slider = sequencer.getSwingSlider();
    const auto y = slider.getHeight() / 2;
    UiInput::mouseDown (slider, { 2, y });
    // Many small moves in one press, so a snapshot taken per move would show up as extra undo
    // steps.
    for (int x = 10; x <= slider.getWidth() - 2; x += 10)
        UiInput::dragTo (slider, { x, y });
    UiInput::mouseUp (slider, { slider.getWidth() - 2, y });

    EXPECT_GT (slider.getValue(), 0.5);
    EXPECT_EQ (undoSteps(), steps + 1);
    // Swing delays an odd step by up to half its length: a value of 0.5 gives 120 + 30 = 150, and
    // a full 1.0 gives 180. The cast drops the fraction.
    const auto expectedStart = 120 + (int) (120.0f * (float) slider.getValue() * 0.5f);
    const auto notes = notesOf (patternClip());
    EXPECT_NE (std::find_if (notes.begin(), notes.end(), [&] (const NoteKey& k)
                             { return std::get<0> (k) == expectedStart && std::get<1> (k) == 42; }), notes.end());

    UiInput::mouseDown (slider, { 2, y });
    UiInput::dragTo (slider, { 30, y });
    UiInput::mouseUp (slider, { 30, y });
    EXPECT_EQ (undoSteps(), steps + 2) << "each drag is a step of its own";
}

TEST_F (DrumSequencer, ASwingDragThatEndsWhereItBeganTakesNoUndoStep)
{
    auto& sequencer = open (0);
    sequencer.toggleStep (2, 1);   // an odd step, so swing moves it
    auto& slider = sequencer.getSwingSlider();
    const auto y = slider.getHeight() / 2;
    // Gives the song some swing first, so the drag under test begins and ends away from zero.
    // Returning must restore that value, not merely reset the swing.
    UiInput::drag (slider, { (int) slider.getPositionOfValue (0.0), y }, { slider.getWidth() / 3, y });
    const auto pressed = song().toJson();
    const auto steps = undoSteps();

    // Asserted, because the checks after it would prove nothing if the drag had changed nothing on
    // its way.
    ASSERT_TRUE (dragSwingOutAndBack (slider)) << "the drag swings the step on its way";
    EXPECT_EQ (song().toJson(), pressed);
    EXPECT_EQ (undoSteps(), steps) << "Ctrl+Z would seem to do nothing";
}

// The first Swing drag on a track with no stored pattern writes the pattern on its way; one that
// comes back where it began leaves the song file as it was and no undo step all the same.
TEST_F (DrumSequencer, TheFirstSwingDragThatEndsWhereItBeganLeavesTheSongAsItWas)
{
    // The song is held as a function, so it is built only when its case runs.
    struct Case
    {
        const char* name;
        std::function<MusicProject()> song;
        int track;
    };
    const Case cases[] = {
        { "the fixture song's drums", [] { return FixtureSong::build (FixtureSong::committedFolder()); }, 0 },
        { "a drum track of notes", []
          {
              auto song = SongBuilders::emptySong();
              auto beat = SongBuilders::trackWithClip ("Beat", "drums", 0, 1920, 4);
              beat.clips[0].notes[1].startTick = 120;   // an odd step, which the swing moves
              song.tracks.push_back (beat);
              return song;
          }, 0 },
        { "an empty drum track", []
          {
              auto song = SongBuilders::emptySong();
              auto kit = SongBuilders::trackWithClip ("Kit", "drums", 0, 1920, 0);
              kit.clips.clear();
              song.tracks.push_back (kit);
              return song;
          }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UiTestSupport::openSong (hub.main(), c.song());
        // The case is about the first write of a pattern, so the song must not hold one yet. The
        // drag creates it on the way, and coming back must remove it again, not just reset its
        // swing.
        ASSERT_FALSE (song().tracks[(size_t) c.track].hasDrumPattern);
        auto& sequencer = open (c.track);
        const auto before = song().toJson();
        const auto steps = undoSteps();

        ASSERT_TRUE (dragSwingOutAndBack (sequencer.getSwingSlider())) << "the drag writes the pattern on its way";
        EXPECT_EQ (song().toJson(), before);
        EXPECT_EQ (undoSteps(), steps) << "Ctrl+Z would seem to do nothing";
        EXPECT_FALSE (song().tracks[(size_t) c.track].hasDrumPattern);
        // Closed so that the next case opens the sequencer afresh on its own song.
        hub->getDrumSequencerWindow()->closeButtonPressed();
    }
}

// The undo arrives while the mouse button is still down. From then on the drag is over for the
// song, even though the slider keeps getting mouse events until the release.
TEST_F (DrumSequencer, AnUndoDuringASwingDragEndsItAndTheRestOfTheDragChangesNothing)
{
    auto& sequencer = open (0);
    sequencer.toggleStep (2, 1);   // an odd step, so swing moves it
    const auto pressed = song().toJson();
    const auto steps = undoSteps();
    auto& slider = sequencer.getSwingSlider();
    const auto y = slider.getHeight() / 2;

    UiInput::mouseDown (slider, { 2, y });
    UiInput::dragTo (slider, { slider.getWidth() / 2, y });
    // The undo step exists before the release. Without it, Ctrl+Z in mid-drag would take back the
    // step toggled earlier.
    ASSERT_NE (song().toJson(), pressed);
    ASSERT_EQ (undoSteps(), steps + 1);
    undo();
    EXPECT_EQ (song().toJson(), pressed) << "the undo takes the drag back";

    UiInput::dragTo (slider, { slider.getWidth() - 2, y });
    UiInput::mouseUp (slider, { slider.getWidth() - 2, y });
    EXPECT_EQ (song().toJson(), pressed) << "the rest of the drag writes nothing";
    EXPECT_EQ (undoSteps(), steps);
    // The undone drag can still be redone, so the later mouse moves recorded no new edit.
    EXPECT_TRUE (song().canRedo());
    EXPECT_EQ (slider.getValue(), 0.0) << "the slider shows the song's swing again";
}

// A swing drag between step clicks is a step of its own: Ctrl+Z after the next click takes back
// only that click, and the next Ctrl+Z the swing.
TEST_F (DrumSequencer, AnUndoAfterASwingChangeTakesBackOnlyTheEditAfterIt)
{
    hub->setSelectedTrackIndex (0);
    // Opens the sequencer by its shortcut, Ctrl+Shift+D, which acts on the selected track.
    ASSERT_TRUE (UiInput::pressKey (hub.main(), UiInput::keyboardLetter ('d', juce::ModifierKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier))));
    auto* sequencer = hub->getDrumSequencer();
    ASSERT_NE (sequencer, nullptr);
    const auto clickStep = [&] (int row, int step)
    {
        UiInput::click (*sequencer, sequencer->getStepBounds (row, step).getCentre());
    };
    // Reads the swing from the serialized song and not from the slider, so it is what a saved file
    // would hold. A missing property counts as 0.
    const auto swingInFile = [&]
    {
        return (double) juce::JSON::parse (song().toJson())["tracks"][0]["drumPattern"].getProperty ("swing", 0.0);
    };

    clickStep (0, 0);
    clickStep (0, 4);
    auto& slider = sequencer->getSwingSlider();
    // The drag goes through the sequencer, so the points are in its coordinates, from near the
    // slider's left end to its middle.
    const auto area = slider.getBoundsInParent();
    const juce::Point<int> from { area.getX() + 2, area.getCentreY() }, to { area.getCentreX(), area.getCentreY() };
    UiInput::drag (*sequencer, from, to);
    const auto swing = swingInFile();
    ASSERT_GT (swing, 0.1);
    const auto swung = song().toJson();
    // Includes the swing's own undo step, so one undo after the next click returns to this count
    // and a second leaves one less.
    const auto steps = undoSteps();

    clickStep (0, 8);
    ASSERT_EQ (undoSteps(), steps + 1);
    ASSERT_NE (song().toJson(), swung);

    // Sent to the sequencer, not to the main component, because that is where the key arrives
    // after a click on the grid.
    ASSERT_TRUE (UiInput::pressKey (*sequencer, juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (song().toJson(), swung) << "only the last click is taken back";
    EXPECT_EQ (swingInFile(), swing);
    EXPECT_NEAR (slider.getValue(), swing, 1.0e-6);

    ASSERT_TRUE (UiInput::pressKey (*sequencer, juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (swingInFile(), 0.0) << "the next undo takes back the swing";
    EXPECT_EQ (undoSteps(), steps - 1);
}

// "32 steps" over a user's one-bar clip: steps 17 to 32 lie past the clip's end and take no clicks,
// and the grid says so over them (and as their tooltip), in the interface's language.
TEST_F (DrumSequencer, StepsPastTheClipsEndSayWhyTheyTakeNoClicks)
{
    auto userSong = SongBuilders::emptySong();
    auto drums = SongBuilders::trackWithClip ("Kit", "drums", 0, 1920, 0);
    drums.clips[0].notes = { { "k1", 36, 0, 100, 100 }, { "k9", 36, 960, 100, 100 } };
    userSong.tracks.push_back (drums);
    UiTestSupport::openSong (hub.main(), userSong);
    auto& sequencer = open (0);
    sequencer.setSize (700, 316);
    EXPECT_EQ (sequencer.getPastClipNote(), "") << "16 steps fit the bar";

    sequencer.getStepCountBox().setSelectedId (32, juce::sendNotificationSync);
    // The user's bar holds 1920 / 120 = 16 steps. A clip the sequencer made itself would have
    // grown with the count, but this one belongs to the user.
    ASSERT_EQ (sequencer.getWritableSteps(), 16);
    EXPECT_EQ (song().tracks[0].clips[0].lengthTick, 1920) << "the user's clip keeps its length";

    // Step 20 would start at tick 2400, past the clip's end at 1920, while step 3 at tick 360 is
    // inside.
    const auto pastStep = sequencer.getStepBounds (0, 20).getCentre(), insideStep = sequencer.getStepBounds (0, 3).getCentre();
    const auto before = song().toJson();
    const auto steps = undoSteps();
    UiInput::click (sequencer, pastStep);
    EXPECT_EQ (song().toJson(), before) << "a step past the clip's end writes nothing";
    EXPECT_EQ (undoSteps(), steps);

    // The language is switched for one pass only and the note is fetched again in each, so a text
    // kept from the first language would fail the second.
    for (const bool japanese : { false, true })
    {
        ScopedLanguage language (japanese);
        const auto note = sequencer.getPastClipNote();
        EXPECT_TRUE (note.contains (japanese ? juce::String::fromUTF8 ("クリップを長く") : juce::String ("lengthen the clip"))) << note;
        // The tooltip depends on the step under the mouse, so the mouse is moved before each
        // check. Back over a writable step it must be empty again.
        UiInput::moveTo (sequencer, pastStep);
        EXPECT_EQ (sequencer.getTooltip(), note);
        UiInput::moveTo (sequencer, insideStep);
        EXPECT_EQ (sequencer.getTooltip(), "");
    }
}
