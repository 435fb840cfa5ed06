// The frame walk's clip edits in the lanes.
#include "main/EditFrameKinds.h"

#include "editors/ArrangementComponent.h"
#include "editors/NoteGridComponent.h"
#include "editors/PianoRollComponent.h"
#include "editors/TimelineGeometry.h"
#include "mixing/LowerPanelComponent.h"
#include "mixing/ToolbarComponent.h"
#include "support/ui/UiInput.h"

namespace
{
    using Walk = EditFrameWalk;
    using Attempt = EditFrameWalk::Attempt;
    using Picks = std::vector<EditFrameWalk::ClipPick>;

    const juce::KeyPress kLaneDelete (juce::KeyPress::deleteKey), kLaneBackspace (juce::KeyPress::backspaceKey);

    // With an empty `field` the whole clip is named, otherwise just that field of it. Clips are
    // found by track and index, so this has to run before the edit moves or removes them.
    SongFrame::Names namesOfPicks (Walk& walk, const Picks& picks, const juce::String& field = {})
    {
        SongFrame::Names names;
        for (const auto& chosen : picks)
            names.add (walk.clipNames (chosen.track, chosen.clip, field));
        return names;
    }

    // Names the clips by id wherever they are, for edits that take a clip to another track, where
    // its old track and index no longer lead to it.
    SongFrame::Names picksAnywhere (Walk& walk, const Picks& picks)
    {
        SongFrame::Names names;
        for (const auto& chosen : picks)
            names.add (walk.clipAnywhere (chosen.id));
        return names;
    }

    // Deletes one to three clips by one of six routes a user has. An empty return, here and in the
    // other edits, means that there was nothing to try it on.
    std::optional<Attempt> deleteClips (Walk& walk)
    {
        auto picks = walk.pickClips (1 + walk.pick (3));
        if (picks.empty())
            return {};
        auto& grid = walk.main().getLowerPanel()->getPianoRoll().getNoteGrid();
        auto route = walk.pick (6);
        // Delete in the piano roll reaches the clips only while the grid is showing and has no
        // note selected; otherwise the key would go nowhere or remove notes. The plain key in the
        // lanes takes its place.
        if (route == 5 && (! grid.isShowing() || ! grid.getSelection().empty()))
            route = 0;
        if (route == 4)
            picks.resize (1);   // the clip menu acts on the clip it was opened on

        // Names, place and text are taken before the key is pressed, as the indices in `picks`
        // stop being valid once the clips are gone. It also has to follow the cut to one clip
        // above, so that no untouched clip is named.
        Attempt attempt { {}, namesOfPicks (walk, picks), walk.picksPlace (picks) };
        attempt.said = "select " + walk.picksText (picks) + ", then ";
        walk.selectInLanes (picks);
        switch (route)
        {
            case 0: UiInput::pressKey (walk.lanes(), kLaneDelete); attempt.said << "Delete"; break;
            case 1: UiInput::pressKey (walk.lanes(), kLaneBackspace); attempt.said << "Backspace"; break;
            case 2: walk.chooseFromToolbar (walk.main().getToolbar()->editButton, "Delete Clip"); attempt.said << "Edit > Delete Clip"; break;
            case 3: UiInput::pressKey (walk.main(), kLaneDelete); attempt.said << "Delete in the main window"; break;
            case 4:
                UiInput::rightClick (walk.lanes(), walk.clipPoint (picks[0].track, picks[0].clip));
                UiInput::chooseMenuItem ("Delete Clip");
                attempt.said << "the clip menu's Delete Clip";
                break;
            default: UiInput::pressKey (grid, kLaneDelete); attempt.said << "Delete in the piano roll with no note selected"; break;
        }
        return attempt;
    }

    // Copies one clip and pastes it into a shown track, with separate random choices for the way
    // to copy, the way to aim and the way to paste.
    std::optional<Attempt> copyAndPaste (Walk& walk)
    {
        const auto picks = walk.pickClips (1);
        const auto shown = walk.shownTracks();
        if (picks.empty() || shown.empty())
            return {};
        // Any shown track will do, the clip's own included.
        const auto target = shown[(size_t) walk.pick ((int) shown.size())];

        Attempt attempt { {}, {}, walk.picksPlace (picks) };
        // Only a new clip in the target track is named: copying leaves the source as it was.
        attempt.names = SongFrame::Names().add ({ "tracks", SongFrame::entry (walk.song().tracks[(size_t) target].id), "clips", SongFrame::newEntry });
        attempt.said = "select " + walk.picksText (picks) + ", copy it with ";
        walk.selectInLanes (picks);
        const auto clipPoint = walk.clipPoint (picks[0].track, picks[0].clip);
        switch (walk.pick (3))
        {
            case 0: UiInput::pressKey (walk.lanes(), juce::KeyPress ('c', UiInput::cmd, 0)); attempt.said << "Ctrl+C"; break;
            case 1: walk.chooseFromToolbar (walk.main().getToolbar()->editButton, "Copy Clip"); attempt.said << "Edit > Copy Clip"; break;
            default:
                UiInput::rightClick (walk.lanes(), clipPoint);
                UiInput::chooseMenuItem ("Copy Clip");
                attempt.said << "the clip menu";
                break;
        }

        // The paste goes to the selected track at the playhead: a click on an empty place of the
        // target's lane moves both there; a click on its header only selects the track.
        const auto empty = walk.emptyLanePoint (target);
        // A lane without room gives no point, and then the header is clicked; with room the lane
        // is clicked about seven times in ten. After a click on the header the playhead stays
        // where it was, so both kinds of paste position come up.
        if (empty.has_value() && walk.chance (0.7f))
        {
            UiInput::click (walk.lanes(), *empty);
            attempt.said << ", click an empty place of " << walk.trackText (target);
        }
        else
        {
            UiInput::click (walk.lanes(), walk.lanes().getTitleBounds (target).getCentre());
            attempt.said << ", click the name of " << walk.trackText (target);
        }
        switch (walk.pick (3))
        {
            case 0: UiInput::pressKey (walk.lanes(), juce::KeyPress ('v', UiInput::cmd, 0)); attempt.said << ", Ctrl+V"; break;
            case 1: walk.chooseFromToolbar (walk.main().getToolbar()->editButton, "Paste Clip"); attempt.said << ", Edit > Paste Clip"; break;
            default:
                UiInput::rightClick (walk.lanes(), walk.lanes().getTitleBounds (target).getCentre());
                UiInput::chooseMenuItem ("Paste Clip");
                attempt.said << ", the track menu's Paste Clip";
                break;
        }
        return attempt;
    }

    std::optional<Attempt> nudgeClips (Walk& walk)
    {
        const auto picks = walk.pickClips (1 + walk.pick (3));
        if (picks.empty())
            return {};
        // Only the start is named. Notes count from the start of their clip, so a nudge has no
        // reason to change them or the length.
        Attempt attempt { {}, namesOfPicks (walk, picks, "startTick"), walk.picksPlace (picks) };
        const auto left = walk.chance (0.5f), bar = walk.chance (0.3f);
        attempt.said = "select " + walk.picksText (picks) + ", " + (bar ? "Shift+" : "") + (left ? "Left" : "Right");
        walk.selectInLanes (picks);
        UiInput::pressKey (walk.lanes(), juce::KeyPress (left ? juce::KeyPress::leftKey : juce::KeyPress::rightKey,
                                                         bar ? UiInput::shift : juce::ModifierKeys(), 0));
        return attempt;
    }

    // Does not check whether there is a row to go to or room in it. Up from the first row, or a
    // move onto another clip, leaves the song unchanged and is still a valid attempt.
    std::optional<Attempt> moveClipsByKey (Walk& walk)
    {
        const auto picks = walk.pickClips (1 + walk.pick (3));
        if (picks.empty())
            return {};
        Attempt attempt { {}, picksAnywhere (walk, picks), walk.picksPlace (picks) };
        const auto up = walk.chance (0.5f);
        attempt.said = "select " + walk.picksText (picks) + ", " + (up ? "Up" : "Down");
        walk.selectInLanes (picks);
        UiInput::pressKey (walk.lanes(), juce::KeyPress (up ? juce::KeyPress::upKey : juce::KeyPress::downKey));
        return attempt;
    }

    // Drags one to three clips straight up or down to another shown row, which takes at least two
    // of them.
    std::optional<Attempt> dragClipsToRow (Walk& walk)
    {
        const auto picks = walk.pickClips (1 + walk.pick (3), 20);
        const auto shown = walk.shownTracks();
        if (picks.empty() || shown.size() < 2)
            return {};
        // Rows are positions in the list of shown tracks, not track indices: with tracks 0, 2 and
        // 3 shown, track 2 is row 1.
        const auto row = (int) (std::find (shown.begin(), shown.end(), picks[0].track) - shown.begin());
        // One or two rows up or down, then held within the shown rows.
        auto targetRow = row + (walk.chance (0.5f) ? 1 : -1) * (1 + walk.pick (2));
        targetRow = juce::jlimit (0, (int) shown.size() - 1, targetRow);
        // The limit can bring the target back to the start row, which would make no move. From row
        // 0 a step of -2 is held at 0 and becomes row 1; from the last of three rows a step of +1
        // is held at 2 and becomes row 1.
        if (targetRow == row)
            targetRow = row == 0 ? 1 : row - 1;
        const auto target = shown[(size_t) targetRow];

        Attempt attempt { {}, picksAnywhere (walk, picks), walk.picksPlace (picks) };
        attempt.said = "select " + walk.picksText (picks) + ", drag them to the row of " + walk.trackText (target);
        walk.selectInLanes (picks);
        const auto from = walk.clipPoint (picks[0].track, picks[0].clip);
        // The x stays the same, so the drag asks for a change of row and not of time.
        UiInput::drag (walk.lanes(), from, { from.x, walk.rowY (target) }, 6);
        return attempt;
    }

    std::optional<Attempt> dragClipsInTime (Walk& walk)
    {
        const auto picks = walk.pickClips (1 + walk.pick (2), 20);
        if (picks.empty())
            return {};
        Attempt attempt { {}, namesOfPicks (walk, picks, "startTick"), walk.picksPlace (picks) };
        // 8 to 107 pixels to either side, on the same y, so the clips are not asked to change
        // rows.
        const auto dx = (walk.chance (0.5f) ? -1 : 1) * (8 + walk.pick (100));
        attempt.said = "select " + walk.picksText (picks) + ", drag them " + juce::String (dx) + " px";
        walk.selectInLanes (picks);
        const auto from = walk.clipPoint (picks[0].track, picks[0].clip);
        UiInput::drag (walk.lanes(), from, { from.x + dx, from.y }, 5);
        return attempt;
    }

    std::optional<Attempt> resizeClip (Walk& walk)
    {
        const auto picks = walk.pickClips (1, 30);
        if (picks.empty())
            return {};
        const auto& chosen = picks[0];
        // The whole clip is named rather than one field, since a drag of the start edge concerns
        // the start as well as the length.
        Attempt attempt { {}, walk.clipNames (chosen.track, chosen.clip), walk.picksPlace (picks) };
        // This edit does not go through the lane selection, so the tool is set here; another tool
        // would act on the clip instead of dragging its edge.
        walk.useTool (EditTool::Select);
        const auto atEnd = walk.chance (0.5f);
        auto from = walk.clipPoint (chosen.track, chosen.clip, atEnd ? 1.0f : 0.0f);
        // Two pixels inside the edge, so that the drag takes hold of this clip and not of a
        // neighbour touching it at the same x.
        from.x += atEnd ? -2 : 2;
        const auto dx = (walk.chance (0.5f) ? -1 : 1) * (6 + walk.pick (50));
        attempt.said = "drag the " + juce::String (atEnd ? "end" : "start") + " of " + walk.clipText (chosen.track, chosen.clip)
                     + " " + juce::String (dx) + " px";
        UiInput::drag (walk.lanes(), from, { from.x + dx, from.y }, 4);
        return attempt;
    }

    /** The clip the glue tool joins to `clip`: the one that follows it in time
        (ArrangementComponent::glueClip), or -1. */
    int gluePartner (const MusicTrack& lane, int clip)
    {
        // The clips need not be in time order: with starts 0, 3840 and 1920, the partner of clip 0
        // is clip 2. A clip starting on the same tick counts as following, and of several with
        // equal starts the first in the list wins.
        const auto& hit = lane.clips[(size_t) clip];
        int partner = -1;
        for (int i = 0; i < (int) lane.clips.size(); ++i)
            if (i != clip && lane.clips[(size_t) i].startTick >= hit.startTick
                && (partner < 0 || lane.clips[(size_t) i].startTick < lane.clips[(size_t) partner].startTick))
                partner = i;
        return partner;
    }

    /** A click with one of the clip tools. */
    std::optional<Attempt> clickWithTool (Walk& walk, EditTool tool)
    {
        // The glue tool asks for more candidates than it needs, because the filter below may drop
        // most of them; the first one left is clicked.
        auto picks = walk.pickClips (tool == EditTool::Glue ? 6 : 1, tool == EditTool::Cut ? 20 : 8);
        if (tool == EditTool::Glue)
        {
            // Mostly a clip with a clip to join within a quarter note after it, as a user aims the
            // glue; now and then any clip, where the click joins nothing.
            const auto joinable = [&walk] (const Walk::ClipPick& chosen)
            {
                const auto& lane = walk.song().tracks[(size_t) chosen.track];
                const auto partner = gluePartner (lane, chosen.clip);
                const auto& hit = lane.clips[(size_t) chosen.clip];
                // The gap runs from the end of the clip to the start of its partner. At 480 ticks
                // a quarter, a clip ending at 1920 passes with a partner at 2400 but not at 2401.
                // Overlapping clips give a negative gap and pass as well.
                return partner >= 0 && lane.clips[(size_t) partner].startTick - ((std::int64_t) hit.startTick + hit.lengthTick) <= walk.song().ppq;
            };
            // Applied about four times in five. When no candidate is joinable the list ends up
            // empty and no attempt is made.
            if (! walk.chance (0.2f))
                picks.erase (std::remove_if (picks.begin(), picks.end(), [&] (const Walk::ClipPick& chosen) { return ! joinable (chosen); }), picks.end());
        }
        if (picks.empty())
            return {};
        const auto& chosen = picks[0];
        // Starts from the whole clip; the switch below widens or narrows this to what the tool can
        // change.
        Attempt attempt { {}, walk.clipNames (chosen.track, chosen.clip), walk.picksPlace (picks) };
        const auto& lane = walk.song().tracks[(size_t) chosen.track];
        const char* toolName = "";
        switch (tool)
        {
            case EditTool::Cut:
                toolName = "the cut tool";
                // A cut changes the clip that was hit and adds a second one to the same track.
                attempt.names.add ({ "tracks", SongFrame::entry (lane.id), "clips", SongFrame::newEntry });
                break;
            case EditTool::Glue:
            {
                toolName = "the glue tool";
                // The partner is swallowed by the join, so it is named too. Without a partner the
                // click joins nothing and the clip alone stays named.
                if (const auto partner = gluePartner (lane, chosen.clip); partner >= 0)
                    attempt.names.add (walk.clipNames (chosen.track, partner));
                break;
            }
            case EditTool::Mute:
                toolName = "the mute tool";
                // Replaces the names instead of adding to them: muting concerns a single field,
                // and naming the whole clip would hide a change to its notes.
                attempt.names = walk.clipNames (chosen.track, chosen.clip, "clipMuted");
                break;
            case EditTool::Eraser: toolName = "the eraser"; break;
            // Listed without work so that the switch covers these tools as well; the table at the
            // end passes none of them.
            case EditTool::Select:
            case EditTool::Pencil:
            case EditTool::Range: break;
        }
        // Written before the click, because afterwards the same index may belong to another clip
        // or to none.
        attempt.said = "click " + walk.clipText (chosen.track, chosen.clip) + " with " + toolName;
        walk.useTool (tool);
        // A cut falls between 20% and 80% of the clip, so that both parts get some length; the
        // other tools click the middle.
        const auto along = tool == EditTool::Cut ? 0.2f + 0.6f * walk.random().nextFloat() : 0.5f;
        UiInput::click (walk.lanes(), walk.clipPoint (chosen.track, chosen.clip, along));
        return attempt;
    }

    std::optional<Attempt> quantizeClip (Walk& walk)
    {
        const auto picks = walk.pickClips (1);
        if (picks.empty())
            return {};
        // The quantise box waits for its answer in a loop of its own: the answer is given from there.
        const auto confirm = walk.chance (0.85f);
        Attempt attempt { "select " + walk.picksText (picks) + ", ", walk.clipNames (picks[0].track, picks[0].clip), walk.picksPlace (picks) };
        attempt.names.add ({ "timeSignature" });
        walk.selectInLanes (picks);
        // Arranged before the box is opened, for the reason above. The title is the English one,
        // so this edit relies on the program running in English.
        walk.answerWhenOpen ("Quantize", juce::KeyPress (confirm ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
        // Without an answered box the text ends after the way it was asked for, so the log does
        // not claim a key that was not pressed.
        if (EditFrameKinds::quantizeChosenClip (walk, attempt))
            attempt.said << (confirm ? ", Return in the box" : ", Escape in the box");
        return attempt;
    }

    std::optional<Attempt> drawClip (Walk& walk)
    {
        const auto shown = walk.shownTracks();
        if (shown.empty())
            return {};
        // `index` is the position among the shown tracks and gives the place of the attempt;
        // `track` is the index in the song and is what the lanes and the names need.
        const auto index = walk.pick ((int) shown.size());
        const auto track = shown[(size_t) index];
        const auto point = walk.emptyLanePoint (track);
        // A lane filled with clips has no point where the pencil could start a new one.
        if (! point.has_value())
            return {};
        Attempt attempt { {}, {}, Walk::place (index, (int) shown.size()) };
        attempt.names.add ({ "tracks", SongFrame::entry (walk.song().tracks[(size_t) track].id), "clips", SongFrame::newEntry });
        attempt.said = "click an empty place of " + walk.trackText (track) + " with the pencil";
        walk.useTool (EditTool::Pencil);
        UiInput::click (walk.lanes(), *point);
        return attempt;
    }
}

// Opens the quantise box by key or menu and reports whether it was answered. The caller has to
// select the clip and arrange the answer first; the way taken is appended to the text already in
// `attempt`.
bool EditFrameKinds::quantizeChosenClip (EditFrameWalk& walk, EditFrameWalk::Attempt& attempt)
{
    // The key opens the box at once; the menu's choice opens it a turn of the loop later.
    bool mayStillOpen = false;
    if (walk.chance (0.6f))
    {
        UiInput::pressKey (walk.lanes(), juce::KeyPress ('q', {}, 'q'));
        attempt.said << "Q";
    }
    else
    {
        // The menu entry may not be offered. In that case no box is on its way, and the wait below
        // is told not to expect one.
        mayStillOpen = walk.chooseFromToolbar (walk.main().getToolbar()->editButton, "Quantize Selected Clip");
        attempt.said << "Edit > Quantize Selected Clip" << (mayStillOpen ? "" : " (not offered)");
    }
    return walk.awaitAnswer (mayStillOpen);
}

// The table the walk draws its clip edits from. `clickWithTool` also needs a tool, so four entries
// wrap it in a lambda that fixes one; the other functions take the walk alone and are entered
// directly.
std::vector<EditFrameWalk::Kind> EditFrameKinds::arrangement()
{
    return {
        { "delete clips", 8, deleteClips },
        { "copy and paste a clip", 4, copyAndPaste },
        { "nudge clips", 4, nudgeClips },
        { "move clips a row by key", 4, moveClipsByKey },
        { "drag clips to another row", 4, dragClipsToRow },
        { "drag clips in time", 3, dragClipsInTime },
        { "resize a clip", 3, resizeClip },
        { "split a clip", 2, [] (Walk& walk) { return clickWithTool (walk, EditTool::Cut); } },
        { "glue clips", 2, [] (Walk& walk) { return clickWithTool (walk, EditTool::Glue); } },
        { "mute a clip", 2, [] (Walk& walk) { return clickWithTool (walk, EditTool::Mute); } },
        { "erase a clip", 2, [] (Walk& walk) { return clickWithTool (walk, EditTool::Eraser); } },
        { "draw a clip", 2, drawClip },
        { "quantize a clip", 2, quantizeClip },
    };
}
