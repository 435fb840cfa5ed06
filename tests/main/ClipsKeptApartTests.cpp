// Every command that changes notes or clips, tried through the real window against a clip that the
// next clip of its track touches: none runs the two into each other, notes included. A command
// that would is refused whole (the song file as it was, no undo step, the status bar says why, in
// English and Japanese) and leaves the notes it worked on selected; the others keep the clips apart
// their own way (a drag stops at the neighbour, a new clip goes where there is room).
#include "app/foundation/L10n.h"
#include "assistant/AIPanelComponent.h"
#include "editors/ArrangementComponent.h"
#include "editors/DrumSequencerComponent.h"
#include "editors/NoteGridComponent.h"
#include "editors/PianoRollComponent.h"
#include "main/EditFrameKinds.h"
#include "main/PianoRollWindow.h"
#include "mixing/LowerPanelComponent.h"
#include "mixing/ToolbarComponent.h"
#include "audio/TransportState.h"
#include "support/FixtureSong.h"
#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    using Walk = EditFrameWalk;

    /** The song's overlapping clip pairs of a track, notes included, as "track: clip / clip". */
    std::set<juce::String> clipsRunTogether (const MusicProject& song)
    {
        // The end of a clip is the later of its own edge and the end of its longest ringing note,
        // so a note that sounds past the edge counts as running into the next clip.
        const auto end = [] (const MusicClip& clip)
        {
            // The sum is made in 64 bits, so a late start cannot overflow it, and a length below 1
            // counts as one tick, so an empty clip still takes up a place.
            std::int64_t last = (std::int64_t) clip.startTick + juce::jmax (1, clip.lengthTick);
            // Note starts count from the start of their clip: in a clip at 1920, a note at 480
            // lasting 240 ends at 2640.
            for (const auto& note : clip.notes)
                last = juce::jmax (last, (std::int64_t) clip.startTick + note.startTick + juce::jmax (1, note.durationTick));
            return last;
        };
        // The pairs carry ids rather than indices, so the sets from before and after a command can
        // be compared even when other clips were added in between.
        std::set<juce::String> pairs;
        // Both comparisons are strict, so clips that merely touch do not count: Beat ends at 7680,
        // Fill starts at 7680, and 7680 < 7680 is false. Had Beat a note ringing to 7681, the pair
        // would be listed.
        for (const auto& track : song.tracks)
            for (size_t a = 0; a < track.clips.size(); ++a)
                for (size_t b = a + 1; b < track.clips.size(); ++b)
                    if (track.clips[a].startTick < end (track.clips[b]) && track.clips[b].startTick < end (track.clips[a]))
                        pairs.insert (track.id + ": " + track.clips[a].id + " / " + track.clips[b].id);
        return pairs;
    }

    // Fetched through the main component at each call rather than kept, so the commands and the
    // later check look at the grid that is there at that moment.
    NoteGridComponent& lowerGrid (Walk& walk)
    {
        return walk.main().getLowerPanel()->getPianoRoll().getNoteGrid();
    }

    /** Beat chosen in the lanes (the Drums row: Beat 0-7680, its last hat 7440-7560, Fill from
        7680), the piano roll under the lanes shown. */
    void chooseBeat (Walk& walk)
    {
        // The select tool comes first, because a click with a tool left over from an earlier
        // command could edit the clip instead of choosing it.
        walk.useTool (EditTool::Select);
        UiInput::click (walk.lanes(), walk.clipPoint (0, 0));
        auto& panel = *walk.main().getLowerPanel();
        // The tab is clicked only when another one is in front; tab 0 holds the piano roll.
        if (panel.getSelectedTab() != 0)
            UiInput::click (panel, LowerPanelComponent::getTabBounds (0).getCentre());
    }

    /** In the grid: the select tool, Alt+`gridDigit`, Ctrl+A (every note of the Drums row). */
    void selectDrumNotes (NoteGridComponent& grid, char gridDigit)
    {
        UiInput::pressKey (grid, juce::KeyPress ('1', {}, '1'));
        UiInput::pressKey (grid, juce::KeyPress (gridDigit, juce::ModifierKeys::altModifier, 0));
        UiInput::pressKey (grid, juce::KeyPress ('a', UiInput::cmd, 0));
    }

    // Digit and key are captured by value, so the returned function does not depend on this call
    // and can run once for each language.
    std::function<void (Walk&)> inLowerGrid (char gridDigit, juce::KeyPress key)
    {
        return [gridDigit, key] (Walk& walk)
        {
            chooseBeat (walk);
            // Beat is chosen before the notes are selected. Ctrl+A then takes the notes of the
            // whole row, Fill's included, which is the number the test counts afterwards.
            selectDrumNotes (lowerGrid (walk), gridDigit);
            UiInput::pressKey (lowerGrid (walk), key);
        };
    }

    /** Beat chosen, Q or Edit > Quantize Selected Clip, the box set to quarter notes. */
    std::function<void (Walk&)> inQuantizeBox (bool byMenu, bool lengths)
    {
        // Both routes to the box share one answer; `byMenu` picks the route and `lengths` the
        // target set in the box.
        return [byMenu, lengths] (Walk& walk)
        {
            chooseBeat (walk);
            // The answer is arranged before the box is opened, because the box waits in a loop of
            // its own and the lines after the opening would not run until it closed. The title is
            // looked up in the language of the current run.
            walk.answerWhenOpen (L10n::text ("Quantize", "クオンタイズ"), juce::KeyPress (juce::KeyPress::returnKey), [lengths] (juce::AlertWindow& box)
            {
                // Entry 1 of the grid box stands for quarter notes; entry 1 of the target box is
                // starts only, entry 2 starts and lengths.
                box.getComboBoxComponent ("grid")->setSelectedId (1);
                box.getComboBoxComponent ("target")->setSelectedId (lengths ? 2 : 1);
            });
            if (byMenu)
                walk.chooseFromToolbar (walk.main().getToolbar()->editButton, L10n::text ("Quantize Selected Clip", "選択クリップをクオンタイズ"));
            else
                UiInput::pressKey (walk.lanes(), juce::KeyPress ('q', {}, 'q'));
            // The key opens the box at once while the menu's choice opens it a turn of the loop
            // later, hence `byMenu` as the word that it may still come. A failed assertion leaves
            // this function only; the checks in the test still run.
            ASSERT_TRUE (walk.awaitAnswer (byMenu));
        };
    }

    // One key press for the lower grid and the MIDI Editor window, so both cases try the same
    // shortcut.
    const juce::KeyPress shiftQ = UiInput::keyboardLetter ('q', juce::ModifierKeys::shiftModifier);

    // `refused` asks for an unchanged song, no undo step and the message in the status bar.
    // `keptApart` asks just that the overlapping pairs stay the same; the song itself may change.
    enum class Outcome { refused, keptApart };

    // A row of the table may stop after `act`, since the last two members default to null. `act`
    // can hold captured values, while `grid` and `tweak` are plain function pointers and take only
    // lambdas that capture nothing.
    struct Command
    {
        const char* name;
        Outcome outcome;
        std::function<void (Walk&)> act;
        /** The grid whose selection a refused command must leave as it was (all the Drums notes). */
        NoteGridComponent* (*grid) (Walk&) = nullptr;
        /** Changes the fixture song before the command, for one that needs clips off the bar lines. */
        void (*tweak) (MusicProject&) = nullptr;
    };
}

// Each command runs on a freshly opened fixture song, once per language, in one window shared by
// all of them. What a command leaves behind in the window is therefore put back at the start of
// the next round.
TEST (ClipsKeptApart, EveryCommandThatChangesNotesOrClipsKeepsATouchingClipApart)
{
    // Comes before the walk is built, which needs real windows.
    SKIP_WITHOUT_DISPLAY();
    const auto lower = [] (Walk& walk) { return &lowerGrid (walk); };
    // Dereferences the roll of the MIDI Editor window, so it may be called only after the command
    // has shown that window.
    const auto windowGrid = [] (Walk& walk) { return &walk.main().getMidiEditorWindowRoll()->getNoteGrid(); };
    const Command commands[] = {
        { "Alt+2, Ctrl+A, Shift+Q in the piano roll", Outcome::refused, inLowerGrid ('2', shiftQ), lower },
        { "Alt+2, Ctrl+A, Shift+Q in the MIDI Editor window", Outcome::refused, [] (Walk& walk)
          {
              chooseBeat (walk);
              walk.main().showMidiEditorWindow (-1);
              // The window is given time to come up before its grid is fetched and sent keys.
              walk.settle();
              auto& grid = walk.main().getMidiEditorWindowRoll()->getNoteGrid();
              selectDrumNotes (grid, '2');
              UiInput::pressKey (grid, shiftQ);
          }, windowGrid },
        { "Alt+2, Ctrl+A, Ctrl+D in the piano roll", Outcome::refused, inLowerGrid ('2', juce::KeyPress ('d', UiInput::cmd, 0)), lower },
        { "Alt+2, Ctrl+A, Right in the piano roll", Outcome::refused, inLowerGrid ('2', juce::KeyPress (juce::KeyPress::rightKey)), lower },
        { "Alt+5, Ctrl+A, Ctrl+C, the playhead at 7610, Ctrl+V in the piano roll", Outcome::refused, [] (Walk& walk)
          {
              chooseBeat (walk);
              auto& grid = lowerGrid (walk);
              selectDrumNotes (grid, '5');
              UiInput::pressKey (grid, juce::KeyPress ('c', UiInput::cmd, 0));
              // From 7610 there are 70 ticks left before Fill starts at 7680, and the copy holds
              // every note of the row, so the paste cannot fit.
              walk.main().getTransport().seek (7610);
              UiInput::pressKey (grid, juce::KeyPress ('v', UiInput::cmd, 0));
          }, lower },
        { "a whole-bar chord from the chord helper at 6000, Fill from 7200", Outcome::refused, [] (Walk& walk)
          {
              chooseBeat (walk);
              auto& grid = lowerGrid (walk);
              UiInput::pressKey (grid, juce::KeyPress ('1', juce::ModifierKeys::altModifier, 0));
              // The panel may still be open from the English run, so the key is pressed only when
              // it is closed.
              if (! grid.showChordPanel)
                  UiInput::pressKey (grid, juce::KeyPress ('k', UiInput::cmd, 0));
              walk.main().getTransport().seek (6000);
              UiInput::click (grid, grid.getChordRowBounds (0).getCentre());
          }, nullptr, [] (MusicProject& song)
          {
              // Beat ends at 7200, where Fill starts: a chord of a bar from the bar line at 5760 runs into Fill.
              auto& beat = song.tracks[0].clips[0];
              // A bar is 1920 ticks here, so a chord from 5760 ends at 7680. With Fill in its
              // usual place that would just touch it; with Fill at 7200 it runs 480 ticks into it.
              beat.lengthTick = 7200;
              // Notes ending past the new edge go, such as the last hat at 7440-7560. Left in,
              // they would ring into the moved Fill and the song would start out with an overlap.
              // Beat starts at 0, so note ticks compare directly with 7200.
              beat.notes.erase (std::remove_if (beat.notes.begin(), beat.notes.end(), [] (const MusicNote& n) { return n.startTick + n.durationTick > 7200; }),
                                beat.notes.end());
              song.tracks[0].clips[1].startTick = 7200;
          } },
        { "Q, the Quantize box at 1/4, starts only", Outcome::refused, inQuantizeBox (false, false) },
        { "Edit > Quantize Selected Clip, the box at 1/4, starts and lengths", Outcome::refused, inQuantizeBox (true, true) },
        { "click Beat, Right in the lanes", Outcome::refused, [] (Walk& walk)
          {
              chooseBeat (walk);
              UiInput::pressKey (walk.lanes(), juce::KeyPress (juce::KeyPress::rightKey));
          } },
        { "drag Beat a bar right in the lanes", Outcome::keptApart, [] (Walk& walk)
          {
              chooseBeat (walk);
              const auto from = walk.clipPoint (0, 0);
              // The distance is measured between two points of Fill on the screen, so it follows
              // the zoom of the lanes. The vertical offset is 0, which keeps Beat on its row.
              UiInput::drag (walk.lanes(), from, from + juce::Point<int> (walk.clipPoint (0, 1, 1.0f).x - walk.clipPoint (0, 1).x, 0), 6);
          } },
        { "Ctrl+C on Fill, the playhead at 6000, Ctrl+V in the lanes", Outcome::keptApart, [] (Walk& walk)
          {
              walk.useTool (EditTool::Select);
              UiInput::click (walk.lanes(), walk.clipPoint (0, 1));
              UiInput::pressKey (walk.lanes(), juce::KeyPress ('c', UiInput::cmd, 0));
              // 6000 lies inside Beat. Fill is 1920 ticks long, so a copy put exactly there would
              // span 6000-7920 and overlap both clips of the row.
              walk.main().getTransport().seek (6000);
              UiInput::pressKey (walk.lanes(), juce::KeyPress ('v', UiInput::cmd, 0));
          } },
        { "the assistant's result moves Fill onto Beat", Outcome::keptApart, [] (Walk& walk)
          {
              AISuggestion move { "MOVE_CLIP", juce::var (new juce::DynamicObject()), "fixture-track-drums", "fixture-clip-fill" };
              // Taken literally, 6720 would start Fill 960 ticks before Beat ends at 7680.
              move.details.getDynamicObject()->setProperty ("startTick", 6720);
              juce::String message;
              walk.main().getAIPanel()->applySuggestionsToProject ({ move }, {}, nullptr, &message, false, false);
          } },
        { "the drum sequencer's pattern doubled to 32 steps", Outcome::keptApart, [] (Walk& walk)
          {
              const auto steps = EditFrameKinds::inDrumSequencer ("32 steps", 1, [] (Walk&, DrumSequencerComponent& sequencer, EditFrameWalk::Attempt&)
              {
                  auto& box = sequencer.getStepCountBox();
                  UiInput::click (box, box.getLocalBounds().getCentre());
                  // Posted calls run between the click and the choice, so the list is up before an
                  // entry is looked for.
                  TestSupport::deliverPostedCalls();
                  // Takes the entry that is not selected, because choosing the current one would
                  // change nothing.
                  UiInput::chooseMenuItem (box.getSelectedId() == 32 ? "16 steps" : "32 steps");
                  juce::PopupMenu::dismissAllActiveMenus();
              });
              // An attempt that could not be made returns an empty value; without this check the
              // command would pass without having done a thing.
              ASSERT_TRUE (steps.act (walk).has_value());
          } },
    };

    EditFrameWalk walk ({});
    for (const bool japanese : { false, true })
        for (const auto& command : commands)
        {
            SCOPED_TRACE (juce::String (command.name) + (japanese ? " (Japanese)" : ""));
            // Set before the song is opened and the command runs, since commands look up menu and
            // box titles in the current language. It lasts to the end of this round.
            const ScopedLanguage language (japanese);
            auto fixture = FixtureSong::build (FixtureSong::committedFolder());
            // The change is made before the song is opened, so it is no undo step and is already
            // part of the state compared against later.
            if (command.tweak != nullptr)
                command.tweak (fixture);
            UiTestSupport::openSong (walk.main(), std::move (fixture));
            // Selection and playhead belong to the window, not the song, so they would carry over
            // from the previous command.
            walk.lanes().clearClipSelection();
            walk.main().getTransport().seek (0);
            const auto before = walk.song().toJson();
            const auto apartBefore = clipsRunTogether (walk.song());
            // Cleared so that a refusal message from the previous command cannot satisfy the check
            // below.
            walk.main().setStatusMessage ({});

            command.act (walk);
            walk.settle();

            // Compared with the pairs from before rather than with an empty set, so an overlap the
            // song already has does not count against the command.
            EXPECT_EQ (clipsRunTogether (walk.song()), apartBefore) << "no clips of a track run into each other";
            if (command.outcome == Outcome::refused)
            {
                EXPECT_EQ (walk.song().toJson(), before) << "the song as it was";
                EXPECT_FALSE (walk.song().canUndo()) << "no undo step";
                EXPECT_EQ (walk.main().getStatusMessage(),
                           japanese ? juce::String::fromUTF8 ("ノートが同じトラックの次のクリップに重なるため、変更しませんでした。")
                                    : juce::String ("The notes would run into the next clip of their track: nothing was changed."));
            }
            if (command.grid != nullptr)
            {
                // The notes the refused command worked on stay selected: Up moves every one of them.
                auto& grid = *command.grid (walk);
                // Counts all clips of the row, because Ctrl+A in the grid selects across clip
                // borders.
                size_t drumNotes = 0;
                for (const auto& clip : walk.song().tracks[0].clips)
                    drumNotes += clip.notes.size();
                EXPECT_EQ (grid.getSelection().size(), drumNotes);
                // This comes after the comparison with the song as it was, because the key really
                // edits the song. A rise of one semitone shows that the selection is still live,
                // not just the right size.
                const auto hat = walk.song().tracks[0].clips[0].notes[0].pitch;
                ASSERT_TRUE (UiInput::pressKey (grid, juce::KeyPress (juce::KeyPress::upKey)));
                EXPECT_EQ (walk.song().tracks[0].clips[0].notes[0].pitch, hat + 1);
                EXPECT_TRUE (walk.song().canUndo());
            }
            // Hidden so that the next command starts without it; null as long as no command has
            // opened it.
            if (auto* window = walk.main().getMidiEditorWindow())
                window->setVisible (false);
        }
}
