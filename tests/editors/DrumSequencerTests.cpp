#include "editors/DrumSequencerComponent.h"
#include "main/DrumSequencerWindow.h"
#include "model/ProjectUndoManager.h"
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

    std::vector<NoteKey> notesOf (const MusicClip& clip)
    {
        std::vector<NoteKey> keys;
        for (const auto& n : clip.notes)
            keys.emplace_back (n.startTick, n.pitch, n.durationTick, n.velocity);
        std::sort (keys.begin(), keys.end());
        return keys;
    }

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
            juce::PopupMenu::dismissAllActiveMenus();
            EXPECT_TRUE (TestSupport::deliverPostedCalls());
        }

        DrumSequencerComponent& open (int track)
        {
            hub->showDrumSequencerWindow (track);
            auto* sequencer = hub->getDrumSequencer();
            EXPECT_NE (sequencer, nullptr);
            return *sequencer;
        }

        MusicProject& song() { return hub->getProject(); }
        int undoSteps() { return song().getUndoManager()->getHistory().getUndoDescriptions().size(); }
        void undo() { hub->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)); }

        HeadlessMain hub;
    };

    /** The component painted in the pop-up menu, searched through every window on the desktop. */
    template <typename Type>
    Type* findOnDesktop()
    {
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
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* found = search (*desktop.getComponent (i)))
                return found;
        return nullptr;
    }
}

TEST_F (DrumSequencer, OpeningOnNotesOffTheStepsKeepsThemAndWritesTheGrooveIntoANewClipInOneStep)
{
    // An imported four-bar part: 40 notes on the sixteenths, longer than a pattern can hold.
    auto& part = song().tracks[0].clips[0];
    part.name = "Imported Beat";
    part.lengthTick = 4 * 1920;
    part.notes.clear();
    for (int i = 0; i < 40; ++i)
        part.notes.push_back ({ "n" + juce::String (i), i % 3 == 0 ? 36 : 42, i * 180 / 120 * 120, 119, 100 });
    hub->setSelectedTrackIndex (0);
    hub->setSelectedClipIndex (0);
    const auto oldNotes = notesOf (part);
    const auto steps = undoSteps();
    auto& sequencer = open (0);

    const auto& track = song().tracks[0];
    ASSERT_TRUE (track.hasDrumPattern);
    EXPECT_EQ (undoSteps(), steps + 1);
    EXPECT_EQ (song().getUndoManager()->getHistory().getUndoDescriptions()[0], "drum pattern");
    ASSERT_EQ (track.clips.size(), 2u);
    EXPECT_EQ (track.clips[1].name, "Imported Beat");
    EXPECT_EQ (track.clips[1].lengthTick, 4 * 1920);
    EXPECT_EQ (notesOf (track.clips[1]), oldNotes) << "no note the user did not ask to replace is lost";
    EXPECT_EQ (hub->getSelectedClipIndex(), 1) << "the selection stays on the imported part";

    // The pattern's clip is the one it fills (the first), placed after the part.
    EXPECT_EQ (track.clips[0].name, "Drum Pattern");
    EXPECT_EQ (track.clips[0].startTick, 4 * 1920);
    EXPECT_EQ (track.clips[0].lengthTick, 16 * 120);
    const std::vector<NoteKey> groove {
        { 0, 36, 119, 100 }, { 0, 42, 119, 75 }, { 240, 42, 119, 75 }, { 480, 38, 119, 90 }, { 480, 42, 119, 75 },
        { 720, 42, 119, 75 }, { 960, 36, 119, 100 }, { 960, 42, 119, 75 }, { 1200, 42, 119, 75 },
        { 1440, 38, 119, 90 }, { 1440, 42, 119, 75 }, { 1680, 42, 119, 75 },
    };
    EXPECT_EQ (notesOf (track.clips[0]), groove);
    sequencer.toggleStep (0, 2);
    EXPECT_EQ (notesOf (song().tracks[0].clips[1]), oldNotes) << "step edits go to the pattern's clip";

    undo();
    undo();
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! song().tracks[0].hasDrumPattern; }, 10000))
        << "the fan-out after the undo must not install it again";
    ASSERT_EQ (song().tracks[0].clips.size(), 1u);
    EXPECT_EQ (notesOf (song().tracks[0].clips[0]), oldNotes);
    EXPECT_EQ (undoSteps(), steps);

    // Showing the window again for the same track installs the pattern again, as one step.
    open (0);
    EXPECT_EQ (hub->getDrumSequencer(), &sequencer);
    EXPECT_TRUE (song().tracks[0].hasDrumPattern);
    EXPECT_EQ (undoSteps(), steps + 1);
}

TEST_F (DrumSequencer, NotesOnTheStepsBecomeThePatternAndStayUntilAStepIsEdited)
{
    // One bar of kick, clap (a voice outside the default rows) and hi-hat, at their own velocities.
    auto& part = song().tracks[0].clips[0];
    part.name = "Groove";
    part.lengthTick = 1920;
    part.notes.clear();
    const std::vector<NoteKey> written {
        { 0, 36, 119, 110 }, { 960, 36, 119, 104 }, { 480, 39, 119, 88 }, { 1440, 39, 119, 92 },
        { 0, 42, 60, 70 }, { 240, 42, 60, 71 }, { 720, 42, 60, 72 }, { 1680, 42, 60, 73 },
    };
    for (const auto& [start, pitch, duration, velocity] : written)
        part.notes.push_back ({ juce::Uuid().toString(), pitch, start, duration, velocity });
    const auto steps = undoSteps();
    auto& sequencer = open (0);

    const auto& track = song().tracks[0];
    ASSERT_TRUE (track.hasDrumPattern);
    EXPECT_EQ (undoSteps(), steps + 1);
    ASSERT_EQ (track.clips.size(), 1u);
    EXPECT_EQ (notesOf (track.clips[0]), [&] { auto k = written; std::sort (k.begin(), k.end()); return k; }());
    EXPECT_EQ (track.clips[0].name, "Groove");

    const auto& pattern = track.drumPattern;
    EXPECT_EQ (pattern.numSteps, 16);
    ASSERT_EQ (pattern.rows.size(), 9u) << "the eight default voices and the clap";
    EXPECT_EQ (pattern.rows[8].pitch, 39);
    EXPECT_EQ (pattern.rows[8].name, "Hand Clap");
    const auto activeSteps = [&] (size_t row)
    {
        std::vector<std::pair<int, int>> on;
        for (int s = 0; s < DrumRow::kMaxSteps; ++s)
            if (pattern.rows[row].steps[(size_t) s].active)
                on.emplace_back (s, pattern.rows[row].steps[(size_t) s].velocity);
        return on;
    };
    EXPECT_EQ (activeSteps (0), (std::vector<std::pair<int, int>> { { 0, 110 }, { 8, 104 } }));
    EXPECT_EQ (activeSteps (1), (std::vector<std::pair<int, int>> {}));
    EXPECT_EQ (activeSteps (2), (std::vector<std::pair<int, int>> { { 0, 70 }, { 2, 71 }, { 6, 72 }, { 14, 73 } }));
    EXPECT_EQ (activeSteps (8), (std::vector<std::pair<int, int>> { { 4, 88 }, { 12, 92 } }));
    EXPECT_GE (sequencer.getHeight(), sequencer.getStepBounds (8, 0).getBottom()) << "the ninth row shows";

    // A press on the snare's step 5 renders the pattern: every note stays, the snare joins.
    UiInput::click (sequencer, sequencer.getStepBounds (1, 4).getCentre());
    const auto rendered = notesOf (song().tracks[0].clips[0]);
    EXPECT_EQ (rendered.size(), written.size() + 1);
    EXPECT_NE (std::find (rendered.begin(), rendered.end(), NoteKey { 480, 38, 119, 90 }), rendered.end()) << "at the row's own velocity";
    EXPECT_NE (std::find (rendered.begin(), rendered.end(), NoteKey { 1440, 39, 119, 92 }), rendered.end());
    EXPECT_EQ (song().tracks[0].clips[0].name, "Groove");
}

TEST (DrumPatternFromClip, OnlyNotesThatTheStepsHoldMakeAPattern)
{
    struct Case { const char* what; int length; std::vector<std::pair<int, int>> notes; bool fits; int steps; };   // (start, pitch)
    std::vector<std::pair<int, int>> manyVoices;
    for (int pitch = 60; pitch < 69; ++pitch)
        manyVoices.emplace_back (0, pitch);
    const Case cases[] = {
        { "one bar on the steps", 1920, { { 0, 36 }, { 480, 38 } }, true, 16 },
        { "two bars: 32 steps", 3840, { { 0, 36 }, { 3720, 42 } }, true, 32 },
        { "a start between steps", 1920, { { 0, 36 }, { 490, 38 } }, false, 0 },
        { "two notes of a voice on one step", 1920, { { 0, 36 }, { 0, 36 } }, false, 0 },
        { "longer than 32 steps", 3841, { { 0, 36 } }, false, 0 },
        { "a note past the clip's steps", 1920, { { 1920, 36 } }, false, 0 },
        { "seventeen voices", 1920, manyVoices, false, 0 },
        { "no notes", 1920, {}, false, 0 },
    };
    for (const auto& c : cases)
    {
        MusicClip clip;
        clip.name = "Part";
        clip.lengthTick = c.length;
        for (const auto& [start, pitch] : c.notes)
            clip.notes.push_back ({ juce::Uuid().toString(), pitch, start, 100, 60 });
        const auto pattern = DrumSequencerComponent::patternFromClip (clip, 480);
        EXPECT_EQ (pattern.has_value(), c.fits) << c.what;
        if (pattern.has_value())
        {
            EXPECT_EQ (pattern->numSteps, c.steps) << c.what;
            EXPECT_EQ (pattern->name, "Part") << c.what;
        }
    }
}

TEST_F (DrumSequencer, ATrackWithoutClipsGetsAClipAtTheStartNamedAfterThePattern)
{
    open (1);
    const auto& track = song().tracks[1];
    ASSERT_EQ (track.clips.size(), 1u);
    EXPECT_EQ (track.clips[0].name, "Drum Pattern");
    EXPECT_EQ (track.clips[0].startTick, 0);
    EXPECT_EQ (track.clips[0].lengthTick, 1920);
    EXPECT_EQ (track.clips[0].notes.size(), 12u) << "the role plays no part";
}

TEST_F (DrumSequencer, StepCountKeepsStoredStepsAndSetsTheStepWidth)
{
    auto& sequencer = open (0);
    sequencer.setSize (700, 316);
    EXPECT_EQ (sequencer.getStepWidth(), 35);
    EXPECT_EQ (sequencer.getStepBounds (2, 3), juce::Rectangle<int> (80 + 3 * 35, 53 + 68, 33, 28));

    sequencer.getStepCountBox().setSelectedId (32, juce::sendNotificationSync);
    EXPECT_EQ (sequencer.getStepWidth(), 20);
    EXPECT_EQ (song().tracks[0].drumPattern.numSteps, 32);
    EXPECT_EQ (song().tracks[0].clips[0].lengthTick, 32 * 120);
    sequencer.toggleStep (0, 20);
    sequencer.getStepCountBox().setSelectedId (16, juce::sendNotificationSync);
    EXPECT_EQ (song().tracks[0].clips[0].notes.size(), 12u) << "step 21 is beyond the count";
    sequencer.getStepCountBox().setSelectedId (32, juce::sendNotificationSync);
    const auto& pattern = song().tracks[0].drumPattern;
    EXPECT_TRUE (pattern.rows[0].steps[20].active) << "stored steps come back";
    EXPECT_TRUE (pattern.rows[0].steps[8].active);
    EXPECT_EQ (song().tracks[0].clips[0].notes.size(), 13u);
}

TEST_F (DrumSequencer, ARightPressOpensTheVelocityItemAndOtherPressesToggle)
{
    auto& sequencer = open (0);
    auto& pattern = song().tracks[0].drumPattern;
    const auto cell = sequencer.getStepBounds (0, 1).getCentre();

    struct Press { juce::ModifierKeys mods; bool right; bool activeAfter; };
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
    const auto steps = undoSteps();
    // Halfway along the bar: velocity 64, give or take the rounding of an odd bar width.
    UiInput::click (*item, { 4 + (item->getWidth() - 8) / 2, 28 });
    EXPECT_NEAR (pattern.rows[0].steps[1].velocity, 64, 1);
    EXPECT_TRUE (pattern.rows[0].steps[1].active);
    EXPECT_EQ (undoSteps(), steps + 1);
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return findOnDesktop<DrumSequencerComponent::VelItem>() == nullptr; }, 10000))
        << "the press closes the menu";

    UiInput::click (sequencer, { 400, 20 });
    UiInput::click (sequencer, sequencer.getStepBounds (8, 0).getCentre());
    EXPECT_EQ (notesOf (song().tracks[0].clips[0]).size(), 13u) << "presses off a cell change nothing";
}

TEST_F (DrumSequencer, StepEditsKeepVelocitiesAndFillFollowsItsSeed)
{
    auto& sequencer = open (0);
    auto& pattern = song().tracks[0].drumPattern;

    pattern.rows[3].steps[5].velocity = 0;   // as an older file may hold
    sequencer.toggleStep (3, 5);
    EXPECT_EQ (pattern.rows[3].steps[5].velocity, 100);
    sequencer.setStepVelocity (3, 5, 300);
    EXPECT_EQ (pattern.rows[3].steps[5].velocity, 127);
    sequencer.toggleStep (3, 5);
    sequencer.toggleStep (3, 5);
    EXPECT_EQ (pattern.rows[3].steps[5].velocity, 127) << "off and on again keeps the velocity";

    sequencer.clearAll();
    EXPECT_TRUE (song().tracks[0].clips[0].notes.empty());
    EXPECT_EQ (pattern.rows[1].steps[4].velocity, 90);
    sequencer.toggleStep (1, 4);
    EXPECT_EQ (song().tracks[0].clips[0].notes[0].velocity, 90);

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
    const auto first = fillWith (7);
    EXPECT_EQ (fillWith (7), first);
    EXPECT_NE (fillWith (8), first);
    EXPECT_EQ (pattern.rows[2].steps[20].velocity, 33);
    EXPECT_TRUE (pattern.rows[2].steps[20].active);
    int on = 0;
    for (const auto& row : pattern.rows)
        for (int s = 0; s < 16; ++s)
            if (row.steps[(size_t) s].active)
            {
                ++on;
                EXPECT_GE (row.steps[(size_t) s].velocity, 70);
                EXPECT_LE (row.steps[(size_t) s].velocity, 126);
            }
    EXPECT_EQ ((int) song().tracks[0].clips[0].notes.size(), on);
}

TEST_F (DrumSequencer, ThePlayheadLightsTheStepUnderTheTransport)
{
    auto& sequencer = open (0);
    auto& transport = hub->getTransport();
    struct Case { int tick; bool playing; int step; };
    const Case cases[] = { { 1000, true, 8 }, { 2000, true, 0 }, { 1919, true, 15 }, { 1000, false, -1 } };
    for (const auto& c : cases)
    {
        transport.seek (c.tick);
        if (c.playing)
            transport.play();
        else
            transport.stop();
        sequencer.updatePlayhead();
        EXPECT_EQ (sequencer.getPlayheadStep(), c.step) << c.tick;
    }
}

TEST_F (DrumSequencer, TheSequencerFollowsItsTrackAndWritesNothingOnceItIsGone)
{
    auto& sequencer = open (2);
    juce::Component::SafePointer<DrumSequencerComponent> safe (&sequencer);

    song().pushUndoSnapshot ("delete");
    song().removeTrackAt (0);
    hub->projectChanged();
    EXPECT_EQ (sequencer.getTrackIndex(), 1);
    sequencer.toggleStep (0, 1);
    EXPECT_TRUE (song().tracks[1].drumPattern.rows[0].steps[1].active) << "the edit goes to the bound track";
    EXPECT_FALSE (song().tracks[0].hasDrumPattern);

    song().pushUndoSnapshot ("delete");
    song().removeTrackAt (1);
    hub->projectChanged();
    ASSERT_NE (safe, nullptr);
    EXPECT_EQ (sequencer.getTrackIndex(), -1);
    const auto before = song().toJson();
    const auto steps = undoSteps();
    sequencer.toggleStep (0, 2);
    sequencer.clearAll();
    sequencer.fillRandom();
    sequencer.getStepCountBox().setSelectedId (32, juce::sendNotificationSync);
    sequencer.ensurePattern();
    EXPECT_EQ (song().toJson(), before);
    EXPECT_EQ (undoSteps(), steps);

    // The message shows: the panel is lit by its text only, with no top bar or step cells.
    const auto image = UiInput::paintEntire (sequencer);
    EXPECT_GT (UiInput::brightestIn (image, sequencer.getLocalBounds().withSizeKeepingCentre (300, 30)), 0.4f);
    EXPECT_LT (UiInput::brightestIn (image, { 0, 0, 60, 36 }), 0.4f);
}

TEST_F (DrumSequencer, ASwingDragIsOneUndoStepAndRendersAsItGoes)
{
    auto& sequencer = open (0);
    sequencer.toggleStep (2, 1);   // an odd step, so swing moves it
    const auto steps = undoSteps();
    auto& slider = sequencer.getSwingSlider();
    const auto y = slider.getHeight() / 2;
    UiInput::mouseDown (slider, { 2, y });
    for (int x = 10; x <= slider.getWidth() - 2; x += 10)
        UiInput::dragTo (slider, { x, y });
    UiInput::mouseUp (slider, { slider.getWidth() - 2, y });

    EXPECT_GT (slider.getValue(), 0.5);
    EXPECT_EQ (undoSteps(), steps + 1);
    const auto expectedStart = 120 + (int) (120.0f * (float) slider.getValue() * 0.5f);
    const auto notes = notesOf (song().tracks[0].clips[0]);
    EXPECT_NE (std::find_if (notes.begin(), notes.end(), [&] (const NoteKey& k)
                             { return std::get<0> (k) == expectedStart && std::get<1> (k) == 42; }), notes.end());

    UiInput::mouseDown (slider, { 2, y });
    UiInput::dragTo (slider, { 30, y });
    UiInput::mouseUp (slider, { 30, y });
    EXPECT_EQ (undoSteps(), steps + 2) << "each drag is a step of its own";
}
