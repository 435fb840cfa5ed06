// The frame walk's quantise steps beside a touching clip: a clip followed at once by the next clip
// of its track, its notes quantised to quarter notes (or bars), so that a note near its end may snap onto the
// next clip (the edit is then refused whole). Through both note grids (the piano roll under the
// lanes and the MIDI Editor window: Alt+2 or Alt+1, Ctrl+A, Shift+Q) and through the main window's Quantize
// box (Q or the Edit menu).
#include "main/EditFrameKinds.h"

#include "editors/ArrangementComponent.h"
#include "editors/NoteGridComponent.h"
#include "editors/PianoRollComponent.h"
#include "main/PianoRollWindow.h"
#include "mixing/LowerPanelComponent.h"
#include "model/NoteQuantize.h"
#include "support/TestSupport.h"
#include "support/ui/UiInput.h"

namespace
{
    using Walk = EditFrameWalk;
    using Attempt = EditFrameWalk::Attempt;

    constexpr int kQuarter = 480, kBar = 1920;

    /** A clip of a shown track, in view, that the next clip of its track starts right at the end
        of, where the quantise to `grid` moves a note (of the clip, or with `wholeTrack` of its track). */
    std::optional<Walk::ClipPick> pickClipBeforeTouchingClip (Walk& walk, bool wholeTrack, int grid, bool lengths, NoteQuantize::Policy policy)
    {
        std::vector<Walk::ClipPick> candidates;
        for (const auto track : walk.shownTracks())
        {
            const auto& clips = walk.song().tracks[(size_t) track].clips;
            const auto trackMoves = std::any_of (clips.begin(), clips.end(), [&] (const MusicClip& clip) { return Walk::quantizeMovesANote (clip, grid, lengths, policy); });
            for (int c = 0; c < (int) clips.size(); ++c)
            {
                const auto& clip = clips[(size_t) c];
                const auto end = (std::int64_t) clip.startTick + clip.lengthTick;
                const auto touched = std::any_of (clips.begin(), clips.end(), [end] (const MusicClip& other) { return other.startTick == end; });
                const auto moves = wholeTrack ? trackMoves : Walk::quantizeMovesANote (clip, grid, lengths, policy);
                if (touched && moves && ! clip.notes.empty() && walk.clipInView (track, c))
                    candidates.push_back ({ track, c, clip.id });
            }
        }
        if (candidates.empty())
            return {};
        return candidates[(size_t) walk.pick ((int) candidates.size())];
    }

    /** Alt+2 (or Alt+1), Ctrl+A and Shift+Q in a note grid showing the clip's track: every note of
        the track quantised to quarter notes (or bars), lengths too. The MIDI Editor window is opened with Ctrl+M and
        closed with Escape, as a user does. */
    std::optional<Attempt> quantizeTrackInGrid (Walk& walk, bool inWindow)
    {
        // Quarter notes; whole bars where every note of the tracks beside a touching clip lies on
        // quarter notes already (as a grid quantise leaves the whole track).
        auto gridTicks = kQuarter;
        auto chosen = pickClipBeforeTouchingClip (walk, true, gridTicks, true, NoteQuantize::Policy::clipGrid);
        if (! chosen)
            chosen = pickClipBeforeTouchingClip (walk, true, gridTicks = kBar, true, NoteQuantize::Policy::clipGrid);
        if (! chosen)
            return {};
        Attempt attempt { {}, walk.trackNames (chosen->track, "clips"), Walk::place (chosen->clip, (int) walk.song().tracks[(size_t) chosen->track].clips.size()) };
        attempt.mayBeRefused = true;
        walk.useTool (EditTool::Select);
        UiInput::click (walk.lanes(), walk.clipPoint (chosen->track, chosen->clip));
        attempt.said << "beside the clip after it, click " << walk.clipText (chosen->track, chosen->clip);
        NoteGridComponent* grid = nullptr;
        if (inWindow)
        {
            UiInput::pressKey (walk.main(), juce::KeyPress ('m', juce::ModifierKeys::commandModifier, 0));
            walk.settle();
            grid = &walk.main().getMidiEditorWindowRoll()->getNoteGrid();
            attempt.said << ", Ctrl+M";
        }
        else
        {
            auto& panel = *walk.main().getLowerPanel();
            if (panel.getSelectedTab() != 0)
                UiInput::click (panel, LowerPanelComponent::getTabBounds (0).getCentre());
            grid = &panel.getPianoRoll().getNoteGrid();
        }
        // Ctrl+A takes the notes of the track the roll edits: the clicked clip's, unless the click
        // left another track chosen.
        const auto edited = grid->getActiveTrackIndex();
        if (! juce::isPositiveAndBelow (edited, (int) walk.song().tracks.size()))
            return attempt;
        if (edited != chosen->track)
        {
            attempt.names = walk.trackNames (edited, "clips");
            attempt.said << " (the roll stays on " << walk.trackText (edited) << ")";
        }
        if (grid->getTool() != NoteEditTool::Select)
            UiInput::pressKey (*grid, juce::KeyPress ('1', {}, '1'));
        const auto gridKey = gridTicks == kQuarter ? '2' : '1';
        UiInput::pressKey (*grid, juce::KeyPress (gridKey, juce::ModifierKeys::altModifier, 0));
        UiInput::pressKey (*grid, juce::KeyPress ('a', UiInput::cmd, 0));
        UiInput::pressKey (*grid, UiInput::keyboardLetter ('q', juce::ModifierKeys::shiftModifier));
        attempt.said << ", Alt+" << juce::String::charToString (gridKey) << ", Ctrl+A, Shift+Q in " << (inWindow ? "its grid" : "the piano roll under the lanes");
        if (inWindow)
        {
            UiInput::pressKey (*walk.main().getMidiEditorWindow(), juce::KeyPress (juce::KeyPress::escapeKey));
            attempt.said << ", Escape";
        }
        return attempt;
    }

    /** The clip chosen in the lanes, Q or Edit > Quantize Selected Clip, the box set to quarter
        notes (starts only, or starts and lengths) and confirmed. */
    std::optional<Attempt> quantizeClipInBox (Walk& walk)
    {
        // Starts only, or starts and lengths; the lengths too where no start is off the grid, as
        // notes of uneven lengths outlast starts already quantised.
        auto lengths = walk.chance (0.5f);
        auto chosen = pickClipBeforeTouchingClip (walk, false, kQuarter, lengths, NoteQuantize::Policy::songGrid);
        if (! chosen && ! lengths)
            chosen = pickClipBeforeTouchingClip (walk, false, kQuarter, lengths = true, NoteQuantize::Policy::songGrid);
        if (! chosen)
            return {};
        Attempt attempt { {}, walk.clipNames (chosen->track, chosen->clip), Walk::place (chosen->clip, (int) walk.song().tracks[(size_t) chosen->track].clips.size()) };
        attempt.names.add ({ "timeSignature" });
        attempt.mayBeRefused = true;
        walk.selectInLanes ({ *chosen });
        attempt.said << "beside the clip after it, select " << walk.clipText (chosen->track, chosen->clip) << ", ";
        // Should the click choose other clips, the step says which, as the command takes what is drawn.
        if (const auto drawn = walk.clipsDrawnSelected(); drawn != std::set<juce::String> { chosen->id })
            attempt.said << "the lanes then drawing selected " << [&drawn]
            {
                juce::StringArray ids;
                for (const auto& id : drawn)
                    ids.add (id);
                return ids.isEmpty() ? juce::String ("none") : ids.joinIntoString (" ");
            }() << ", ";
        walk.answerWhenOpen ("Quantize", juce::KeyPress (juce::KeyPress::returnKey), [lengths] (juce::AlertWindow& box)
        {
            box.getComboBoxComponent ("grid")->setSelectedId (1);
            box.getComboBoxComponent ("target")->setSelectedId (lengths ? 2 : 1);
        });
        if (EditFrameKinds::quantizeChosenClip (walk, attempt))
            attempt.said << ", 1/4 and " << (lengths ? "Starts and lengths" : "Starts only") << " in the box, Return";
        return attempt;
    }
}

std::vector<EditFrameWalk::Kind> EditFrameKinds::quantizeBesideTouchingClips()
{
    return {
        { "quantize notes beside a touching clip in the piano roll", 3, [] (Walk& walk) { return quantizeTrackInGrid (walk, false); } },
        { "quantize notes beside a touching clip in the MIDI Editor window", 3, [] (Walk& walk) { return quantizeTrackInGrid (walk, true); } },
        { "quantize a clip beside a touching clip in the Quantize box", 3, quantizeClipInBox },
    };
}
