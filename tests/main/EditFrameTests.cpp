#include "editors/ArrangementComponent.h"
#include "editors/DrumSequencerComponent.h"
#include "editors/NoteGridComponent.h"
#include "editors/PianoRollComponent.h"
#include "main/EditFrameKinds.h"
#include "mixing/LowerPanelComponent.h"
#include "mixing/ToolbarComponent.h"
#include "support/FixtureSong.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
    using Walk = EditFrameWalk;
    using Attempt = EditFrameWalk::Attempt;

    /** A step of a script: it acts on the clip of the fixture song at (track, clip). */
    EditFrameWalk::Kind onFixtureClip (const char* name, int track, int clip, std::function<void (Walk&, juce::Point<int>)> act,
                                       bool anyTrack = false)
    {
        return { name, 1, [=] (Walk& walk) -> std::optional<Attempt>
        {
            const auto id = walk.song().tracks[(size_t) track].clips[(size_t) clip].id;
            Attempt attempt { name, anyTrack ? walk.clipAnywhere (id) : walk.clipNames (track, clip), "last" };
            walk.useTool (EditTool::Select);
            act (walk, walk.clipPoint (track, clip));
            return attempt;
        } };
    }

    /** A number from the environment, or `fallback`. */
    juce::int64 frameSetting (const char* name, juce::int64 fallback)
    {
        const auto text = juce::SystemStats::getEnvironmentVariable (name, {});
        return text.isEmpty() ? fallback : text.getLargeIntValue();
    }
}

// The walk of EditFrameWalk over every kind of edit. Its environment: BRINDLESTAVE_FRAME_SEED and
// BRINDLESTAVE_FRAME_STEPS replay a walk (a failure prints both); BRINDLESTAVE_FRAME_KINDS=glue,solo
// walks only the kinds whose names hold one of the words; BRINDLESTAVE_FRAME_KEEP_GOING=1 goes on
// after a broken frame with a new song and reports the first break of each kind;
// BRINDLESTAVE_FRAME_TRACE=1 prints each step as it is made.
//
// A step costs about 30 ms in the plain build on a busy machine and about fifteen times that under
// AddressSanitizer, where a shorter walk still runs every road that frees and moves memory.
#if BRINDLESTAVE_SANITIZER_BUILD
constexpr int kFrameSteps = 150;
#else
constexpr int kFrameSteps = 1200;
#endif

TEST (EditFrame, EveryEditChangesOnlyWhatItNamesAndUndoAndRedoGiveTheSongBackExactly)
{
    SKIP_WITHOUT_DISPLAY();
    EditFrameWalk::Options options;
    options.seed = frameSetting ("BRINDLESTAVE_FRAME_SEED", 7901);
    options.steps = (int) frameSetting ("BRINDLESTAVE_FRAME_STEPS", kFrameSteps);
    options.keepGoing = frameSetting ("BRINDLESTAVE_FRAME_KEEP_GOING", 0) != 0;
    EditFrameWalk walk (options);
    auto kinds = EditFrameKinds::all();
    if (const auto only = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("BRINDLESTAVE_FRAME_KINDS", {}), ",", {});
        ! only.isEmpty())
        kinds.erase (std::remove_if (kinds.begin(), kinds.end(), [&only] (const EditFrameWalk::Kind& kind)
        {
            return std::none_of (only.begin(), only.end(), [&kind] (const juce::String& word) { return kind.name.contains (word); });
        }), kinds.end());

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto broken = walk.run (kinds);
    EXPECT_TRUE (broken.isEmpty()) << broken;
    std::cout << walk.stepsMade() << " steps in " << (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0 << " s\n"
              << walk.coverage();
    // A walk of full length reaches every kind of edit; a kind that never changed the song tested nothing.
    if (broken.isEmpty() && options.steps >= kFrameSteps && kFrameSteps >= 1000)
    {
        EXPECT_TRUE (walk.kindsWithoutEffect (kinds).isEmpty()) << "never changed the song: " << walk.kindsWithoutEffect (kinds).joinIntoString (", ");
    }
}

// The edits musicians reported, as they made them, each on a song of its own: the frame of every
// step, then every undo and redo of the script.
TEST (EditFrame, TheEditsMusiciansReportedKeepTheirFrames)
{
    SKIP_WITHOUT_DISPLAY();
    const auto select = [] (Walk& walk, juce::Point<int> at) { UiInput::click (walk.lanes(), at); };
    const auto thenPress = [select] (juce::KeyPress key)
    {
        return [select, key] (Walk& walk, juce::Point<int> at) { select (walk, at); UiInput::pressKey (walk.lanes(), key); };
    };
    const auto fixture = [] { return FixtureSong::build (FixtureSong::committedFolder()); };
    // Without the Bass line's last note, which rings past its clip, the Bass row takes Fill beside it.
    const auto fixtureWithRoomOnBass = [fixture]
    {
        auto song = fixture();
        song.tracks[1].clips[0].notes.pop_back();
        return song;
    };
    struct Script
    {
        const char* name;
        std::function<MusicProject()> song;
        std::vector<EditFrameWalk::Kind> steps;
    };
    // The fixture song's Drums row holds "Beat" (clip 0, forty notes) and "Fill" (clip 1) after it.
    const Script scripts[] = {
        { "Fill deleted with Delete", fixture, { onFixtureClip ("click Fill, Delete", 0, 1, thenPress (juce::KeyPress (juce::KeyPress::deleteKey))) } },
        { "Fill deleted with Backspace", fixture, { onFixtureClip ("click Fill, Backspace", 0, 1, thenPress (juce::KeyPress (juce::KeyPress::backspaceKey))) } },
        { "Fill deleted from the Edit menu", fixture, { onFixtureClip ("click Fill, Edit > Delete Clip", 0, 1, [select] (Walk& walk, juce::Point<int> at)
          {
              select (walk, at);
              walk.chooseFromToolbar (walk.main().getToolbar()->editButton, "Delete Clip");
          }) } },
        { "Fill deleted from its clip menu", fixture, { onFixtureClip ("right-click Fill, Delete Clip", 0, 1, [] (Walk& walk, juce::Point<int> at)
          {
              UiInput::rightClick (walk.lanes(), at);
              UiInput::chooseMenuItem ("Delete Clip");
          }) } },
        { "Fill deleted with Delete in the piano roll", fixture, { onFixtureClip ("click Fill, Delete in the piano roll", 0, 1, [select] (Walk& walk, juce::Point<int> at)
          {
              select (walk, at);
              UiInput::pressKey (walk.main().getLowerPanel()->getPianoRoll().getNoteGrid(), juce::KeyPress (juce::KeyPress::deleteKey));
          }) } },
        // The arrow keys move the clips of the selection list, which a Shift+click makes.
        { "Fill moved a row down by key", fixtureWithRoomOnBass, { onFixtureClip ("Shift+click Fill, Down", 0, 1, [] (Walk& walk, juce::Point<int> at)
          {
              UiInput::click (walk.lanes(), at, UiInput::shift);
              UiInput::pressKey (walk.lanes(), juce::KeyPress (juce::KeyPress::downKey));
          }, true) } },
        { "Fill and Melody dragged a row down together", fixtureWithRoomOnBass,
          { { "Shift+click Fill and Melody, drag Fill to the Bass row", 1, [] (Walk& walk) -> std::optional<Attempt>
              {
                  Attempt attempt { "Shift+click Fill and Melody, drag Fill to the Bass row",
                                    walk.clipAnywhere ("fixture-clip-fill").add (walk.clipAnywhere ("fixture-clip-melody")), "last" };
                  UiInput::click (walk.lanes(), walk.clipPoint (0, 1), UiInput::shift);
                  UiInput::click (walk.lanes(), walk.clipPoint (2, 0), UiInput::shift);
                  const auto from = walk.clipPoint (0, 1);
                  UiInput::drag (walk.lanes(), from, { from.x, walk.rowY (1) }, 6);
                  return attempt;
              } } } },
        // A plain click makes the list the clicked clip, and a Shift+click adds to it.
        { "Fill nudged right after a click", fixture, { onFixtureClip ("click Fill, Right", 0, 1, thenPress (juce::KeyPress (juce::KeyPress::rightKey))) } },
        { "Fill moved a row down after a click", fixtureWithRoomOnBass,
          { onFixtureClip ("click Fill, Down", 0, 1, thenPress (juce::KeyPress (juce::KeyPress::downKey)), true) } },
        { "Fill deleted after Beat and Fill were nudged", fixture,
          { { "Shift+click Beat and Fill, Right", 1, [] (Walk& walk) -> std::optional<Attempt>
              {
                  Attempt attempt { "Shift+click Beat and Fill, Right", walk.clipNames (0, 0, "startTick").add (walk.clipNames (0, 1, "startTick")), "first" };
                  for (const auto clip : { 0, 1 })
                      UiInput::click (walk.lanes(), walk.clipPoint (0, clip), UiInput::shift);
                  UiInput::pressKey (walk.lanes(), juce::KeyPress (juce::KeyPress::rightKey));
                  return attempt;
              } },
            onFixtureClip ("click Fill, Delete", 0, 1, thenPress (juce::KeyPress (juce::KeyPress::deleteKey))) } },
    };
    EditFrameWalk walk ({});
    for (const auto& script : scripts)
    {
        SCOPED_TRACE (script.name);
        const auto broken = walk.runScript (script.song(), script.name, script.steps);
        EXPECT_TRUE (broken.isEmpty()) << broken;
    }

    // On the Drums row, which has no pattern yet: a swing drag between steps on the even sixteenths,
    // which the swing does not move. The undo of the step after it takes back that step alone.
    const auto click = [] (int row, int step)
    {
        return [row, step] (Walk&, DrumSequencerComponent& sequencer, Attempt& attempt)
        {
            UiInput::click (sequencer, sequencer.getStepBounds (row, step).getCentre());
            attempt.said << ", click step " << step + 1 << " of row " << row + 1;
        };
    };
    const auto broken = walk.runScript (fixture(), "a swing drag between step clicks", {
        EditFrameKinds::inDrumSequencer ("a step", 1, click (3, 2)),
        EditFrameKinds::inDrumSequencer ("another step", 1, click (4, 6)),
        EditFrameKinds::inDrumSequencer ("the swing", 1, [] (Walk&, DrumSequencerComponent& sequencer, Attempt& attempt)
        {
            auto& slider = sequencer.getSwingSlider();
            UiInput::drag (slider, { 4, slider.getHeight() / 2 }, { slider.getWidth() * 3 / 4, slider.getHeight() / 2 }, 4);
            attempt.said << ", drag Swing to three quarters";
        }),
        EditFrameKinds::inDrumSequencer ("a third step", 1, click (5, 10)),
    });
    EXPECT_TRUE (broken.isEmpty()) << broken;
}
