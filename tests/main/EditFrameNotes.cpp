// The frame walk's note edits in the piano roll under the lanes.
#include "main/EditFrameKinds.h"

#include "editors/ArrangementComponent.h"
#include "editors/NoteGridComponent.h"
#include "editors/PianoRollComponent.h"
#include "mixing/LowerPanelComponent.h"
#include "support/TestSupport.h"
#include "support/ui/UiInput.h"

namespace
{
    using Walk = EditFrameWalk;
    using Attempt = EditFrameWalk::Attempt;
    using NoteRef = NoteGridComponent::NoteRef;

    PianoRollComponent& rollOf (Walk& walk)
    {
        return walk.main().getLowerPanel()->getPianoRoll();
    }

    NoteGridComponent& gridOf (Walk& walk)
    {
        return rollOf (walk).getNoteGrid();
    }

    /** Shows the piano roll page of the panel under the lanes, as a click on its tab does. */
    void showRoll (Walk& walk)
    {
        auto& panel = *walk.main().getLowerPanel();
        if (panel.getSelectedTab() != 0)
            UiInput::click (panel, LowerPanelComponent::getTabBounds (0).getCentre());
    }

    /** Where a note lies in the grid. */
    juce::Point<int> notePoint (Walk& walk, const NoteRef& ref, float along = 0.5f)
    {
        auto& grid = gridOf (walk);
        const auto& clip = walk.song().tracks[(size_t) ref.trackIndex].clips[(size_t) ref.clipIndex];
        const auto& note = clip.notes[(size_t) ref.noteIndex];
        const auto tick = (std::int64_t) clip.startTick + note.startTick + (std::int64_t) ((float) note.durationTick * along);
        return { (int) grid.tickToX ((int) tick), grid.pitchToY (note.pitch) + walk.main().getZoom().pianoNoteHeight / 2 };
    }

    bool inGrid (Walk& walk, juce::Point<int> point)
    {
        return gridOf (walk).getLocalBounds().reduced (6).contains (point);
    }

    /** A selected note in the mouse's reach (the grid shows it), or none: a press meant for a note
        the roll has scrolled away lands on whatever lies there (the roll's track box). */
    std::optional<NoteRef> selectedNoteInView (Walk& walk)
    {
        for (const auto& ref : gridOf (walk).getSelection())
            if (inGrid (walk, notePoint (walk, ref)))
                return ref;
        return {};
    }

    /** The place of a note in its clip's list. */
    juce::String notePlace (Walk& walk, const NoteRef& ref)
    {
        return Walk::place (ref.noteIndex, (int) walk.song().tracks[(size_t) ref.trackIndex].clips[(size_t) ref.clipIndex].notes.size());
    }

    juce::String noteText (Walk& walk, const NoteRef& ref)
    {
        const auto& clip = walk.song().tracks[(size_t) ref.trackIndex].clips[(size_t) ref.clipIndex];
        const auto& note = clip.notes[(size_t) ref.noteIndex];
        return "note " + juce::String (note.pitch) + " at " + juce::String (note.startTick) + " (" + note.id + ", "
             + juce::String (ref.noteIndex + 1) + " of " + juce::String ((int) clip.notes.size()) + " in " + walk.clipText (ref.trackIndex, ref.clipIndex) + ")";
    }

    /** The notes the grid has selected, by the path of each, with the field given. */
    SongFrame::Names selectedNotes (Walk& walk, const juce::String& field = {})
    {
        SongFrame::Names names;
        for (const auto& ref : gridOf (walk).getSelection())
        {
            const auto& track = walk.song().tracks[(size_t) ref.trackIndex];
            const auto& clip = track.clips[(size_t) ref.clipIndex];
            const juce::String path[] = { "tracks", SongFrame::entry (track.id), "clips", SongFrame::entry (clip.id), "notes",
                                          SongFrame::entry (clip.notes[(size_t) ref.noteIndex].id), field };
            if (field.isEmpty())
                names.add ({ path[0], path[1], path[2], path[3], path[4], path[5] });
            else
                names.add ({ path[0], path[1], path[2], path[3], path[4], path[5], path[6] });
        }
        return names;
    }

    /** A field of the clips that hold the selected notes (their length grows to hold the notes),
        or, with `field` a new entry, the notes added to those clips. */
    SongFrame::Names clipsOfSelection (Walk& walk, const juce::String& field, const juce::String& below = {})
    {
        SongFrame::Names names;
        for (const auto& ref : gridOf (walk).getSelection())
        {
            const auto& track = walk.song().tracks[(size_t) ref.trackIndex];
            const auto clip = SongFrame::entry (track.clips[(size_t) ref.clipIndex].id);
            if (below.isEmpty())
                names.add ({ "tracks", SongFrame::entry (track.id), "clips", clip, field });
            else
                names.add ({ "tracks", SongFrame::entry (track.id), "clips", clip, field, below });
        }
        return names;
    }

    /** Selects one to three notes of a shown track as a user does: the track by a click on its
        name, the roll scrolled to the first note, a click on it and Shift+clicks on others in view.
        The text of what was selected, or none when the song holds no note in reach. */
    std::optional<juce::String> selectNotes (Walk& walk, int count)
    {
        std::vector<NoteRef> candidates;
        for (const auto track : walk.shownTracks())
            for (int c = 0; c < (int) walk.song().tracks[(size_t) track].clips.size(); ++c)
                for (int n = 0; n < (int) walk.song().tracks[(size_t) track].clips[(size_t) c].notes.size(); ++n)
                    candidates.push_back ({ track, c, n });
        if (candidates.empty())
            return {};
        const auto first = candidates[(size_t) walk.pick ((int) candidates.size())];

        showRoll (walk);
        UiInput::click (walk.lanes(), walk.lanes().getTitleBounds (first.trackIndex).getCentre());
        auto& grid = gridOf (walk);
        if (grid.getTool() != NoteEditTool::Select)
            UiInput::pressKey (grid, juce::KeyPress ('1', {}, '1'));

        // Scrolled as a user scrolls, so that the note lies in the middle of the grid.
        const auto at = notePoint (walk, first);
        rollOf (walk).setView (juce::jmax (0, grid.scrollX + at.x - grid.getWidth() / 2), juce::jmax (0, grid.scrollY + at.y - grid.getHeight() / 2),
                               grid.pixelsPerTick);
        // A place past the end of the notes comes back later from the scroll bar, held within it.
        walk.settle();
        const auto firstPoint = notePoint (walk, first);
        if (! inGrid (walk, firstPoint))
            return {};
        UiInput::click (grid, firstPoint);

        for (int i = 1; i < count; ++i)
        {
            std::vector<NoteRef> inView;
            for (const auto& ref : candidates)
                if (ref.trackIndex == first.trackIndex && ! grid.isNoteSelected (ref) && inGrid (walk, notePoint (walk, ref)))
                    inView.push_back (ref);
            if (inView.empty())
                break;
            UiInput::click (grid, notePoint (walk, inView[(size_t) walk.pick ((int) inView.size())]), UiInput::shift);
        }

        juce::StringArray texts;
        for (const auto& ref : grid.getSelection())
            if (grid.isValidRef (ref))
                texts.add (noteText (walk, ref));
        if (texts.isEmpty())
            return {};
        return "select " + texts.joinIntoString (", ");
    }

    juce::String firstSelectedPlace (Walk& walk)
    {
        const auto& selection = gridOf (walk).getSelection();
        return selection.empty() ? juce::String() : notePlace (walk, selection.front());
    }

    /** A command of the note menu, or its key: the menu opens with a right-click on a selected note. */
    juce::String runNoteCommand (Walk& walk, const juce::KeyPress& key, const juce::String& keyName, const juce::String& menuItem,
                                 const juce::String& subItem = {})
    {
        auto& grid = gridOf (walk);
        if (menuItem.isEmpty() || walk.chance (0.7f))
        {
            UiInput::pressKey (grid, key);
            return keyName;
        }
        const auto selection = grid.getSelection();
        if (selection.empty() || ! grid.isValidRef (selection.back()))
            return "nothing";
        // A note the roll scrolled out of view (a click on its ruler moves the playhead, which
        // the roll follows) is out of the mouse's reach: the key does the same.
        const auto at = notePoint (walk, selection.back());
        if (! inGrid (walk, at))
        {
            UiInput::pressKey (grid, key);
            return keyName;
        }
        UiInput::rightClick (grid, at);
        UiInput::chooseMenuItem (menuItem);
        if (subItem.isNotEmpty())
            UiInput::chooseMenuItem (subItem);
        juce::PopupMenu::dismissAllActiveMenus();
        return "the note menu's " + menuItem + (subItem.isNotEmpty() ? " > " + subItem : juce::String());
    }

    std::optional<Attempt> deleteNotes (Walk& walk)
    {
        const auto selected = selectNotes (walk, 1 + walk.pick (3));
        if (! selected)
            return {};
        Attempt attempt { *selected, selectedNotes (walk), firstSelectedPlace (walk) };
        // The clip keeps its notes' extent: erasing a note that ran past its end lengthens it.
        attempt.names.add (clipsOfSelection (walk, "lengthTick"));
        const auto backspace = walk.chance (0.3f);
        attempt.said << ", " << runNoteCommand (walk, juce::KeyPress (backspace ? juce::KeyPress::backspaceKey : juce::KeyPress::deleteKey),
                                                 backspace ? "Backspace" : "Delete", "Delete");
        return attempt;
    }

    std::optional<Attempt> cutNotes (Walk& walk)
    {
        const auto selected = selectNotes (walk, 1 + walk.pick (3));
        if (! selected)
            return {};
        Attempt attempt { *selected, selectedNotes (walk), firstSelectedPlace (walk) };
        attempt.names.add (clipsOfSelection (walk, "lengthTick"));
        attempt.said << ", " << runNoteCommand (walk, juce::KeyPress ('x', UiInput::cmd, 0), "Ctrl+X", "Cut");
        return attempt;
    }

    std::optional<Attempt> copyAndPasteNotes (Walk& walk)
    {
        const auto selected = selectNotes (walk, 1 + walk.pick (3));
        if (! selected)
            return {};
        // Each copy goes to the track it was copied from (the grid shows other tracks' notes too,
        // and a click may take one of them), into the clip at the playhead or a new one.
        Attempt attempt { *selected, {}, firstSelectedPlace (walk) };
        for (const auto& ref : gridOf (walk).getSelection())
        {
            const auto trackId = SongFrame::entry (walk.song().tracks[(size_t) ref.trackIndex].id);
            attempt.names.add ({ "tracks", trackId, "clips", SongFrame::anyEntry, "notes", SongFrame::newEntry })
                         .add ({ "tracks", trackId, "clips", SongFrame::anyEntry, "lengthTick" })
                         .add ({ "tracks", trackId, "clips", SongFrame::newEntry });
        }
        attempt.said << ", " << runNoteCommand (walk, juce::KeyPress ('c', UiInput::cmd, 0), "Ctrl+C", "Copy");
        // A click on the roll's ruler moves the playhead, where the copies go.
        if (walk.chance (0.6f))
        {
            auto& grid = gridOf (walk);
            const juce::Point<int> at (grid.getX() + 10 + walk.pick (juce::jmax (1, grid.getWidth() - 20)),
                                       PianoRollComponent::kRulerTop + PianoRollComponent::kRulerHeight / 2);
            UiInput::click (rollOf (walk), at);
            attempt.said << ", click the roll's ruler at x " << at.x;
        }
        attempt.said << ", " << runNoteCommand (walk, juce::KeyPress ('v', UiInput::cmd, 0), "Ctrl+V", "Paste at playhead");
        return attempt;
    }

    std::optional<Attempt> duplicateNotes (Walk& walk)
    {
        const auto selected = selectNotes (walk, 1 + walk.pick (3));
        if (! selected)
            return {};
        Attempt attempt { *selected, clipsOfSelection (walk, "notes", SongFrame::newEntry), firstSelectedPlace (walk) };
        attempt.names.add (clipsOfSelection (walk, "lengthTick"));
        attempt.said << ", " << runNoteCommand (walk, juce::KeyPress ('d', UiInput::cmd, 0), "Ctrl+D", "Duplicate");
        return attempt;
    }

    std::optional<Attempt> quantizeNotes (Walk& walk)
    {
        const auto selected = selectNotes (walk, 1 + walk.pick (3));
        if (! selected)
            return {};
        Attempt attempt { *selected, selectedNotes (walk), firstSelectedPlace (walk) };
        attempt.names.add (clipsOfSelection (walk, "lengthTick"));
        attempt.said << ", " << runNoteCommand (walk, UiInput::keyboardLetter ('q', juce::ModifierKeys::shiftModifier), "Shift+Q", "Quantize");
        return attempt;
    }

    std::optional<Attempt> setVelocity (Walk& walk)
    {
        const auto selected = selectNotes (walk, 1 + walk.pick (3));
        if (! selected)
            return {};
        Attempt attempt { *selected, selectedNotes (walk, "velocity"), firstSelectedPlace (walk) };
        const juce::String velocity = juce::StringArray { "32", "48", "64", "80", "96", "112", "127" }[walk.pick (7)];
        auto& grid = gridOf (walk);
        const auto pressed = selectedNoteInView (walk);
        if (! pressed)
        {
            attempt.said << ", no selected note in view";
        }
        else if (walk.chance (0.5f))
        {
            UiInput::rightClick (grid, notePoint (walk, *pressed));
            UiInput::chooseMenuItem ("Set velocity");
            UiInput::chooseMenuItem (velocity);
            juce::PopupMenu::dismissAllActiveMenus();
            attempt.said << ", the note menu's Set velocity > " << velocity;
        }
        else
        {
            // Ctrl+drag up or down on a note sets the velocity of the selection.
            const auto from = notePoint (walk, *pressed);
            const auto dy = (walk.chance (0.5f) ? -1 : 1) * (5 + walk.pick (40));
            UiInput::drag (grid, from, { from.x, from.y + dy }, 3, UiInput::cmd.withFlags (juce::ModifierKeys::shiftModifier));
            attempt.said << ", Shift+Ctrl+drag " << dy << " px";
        }
        return attempt;
    }

    std::optional<Attempt> transposeNotes (Walk& walk)
    {
        const auto selected = selectNotes (walk, 1 + walk.pick (3));
        if (! selected)
            return {};
        Attempt attempt { *selected, selectedNotes (walk, "pitch"), firstSelectedPlace (walk) };
        const auto up = walk.chance (0.5f), octave = walk.chance (0.3f);
        UiInput::pressKey (gridOf (walk), juce::KeyPress (up ? juce::KeyPress::upKey : juce::KeyPress::downKey, octave ? UiInput::shift : juce::ModifierKeys(), 0));
        attempt.said << ", " << (octave ? "Shift+" : "") << (up ? "Up" : "Down");
        return attempt;
    }

    std::optional<Attempt> moveNotesByKey (Walk& walk)
    {
        const auto selected = selectNotes (walk, 1 + walk.pick (3));
        if (! selected)
            return {};
        Attempt attempt { *selected, selectedNotes (walk, "startTick"), firstSelectedPlace (walk) };
        attempt.names.add (clipsOfSelection (walk, "lengthTick"));
        const auto left = walk.chance (0.5f);
        UiInput::pressKey (gridOf (walk), juce::KeyPress (left ? juce::KeyPress::leftKey : juce::KeyPress::rightKey));
        attempt.said << ", " << (left ? "Left" : "Right");
        return attempt;
    }

    std::optional<Attempt> dragNotes (Walk& walk)
    {
        const auto selected = selectNotes (walk, 1 + walk.pick (2));
        if (! selected)
            return {};
        Attempt attempt { *selected, selectedNotes (walk, "startTick"), firstSelectedPlace (walk) };
        attempt.names.add (selectedNotes (walk, "pitch")).add (clipsOfSelection (walk, "lengthTick"));
        auto& grid = gridOf (walk);
        const auto pressed = selectedNoteInView (walk);
        if (! pressed)
        {
            attempt.said << ", no selected note in view";
            return attempt;
        }
        const auto from = notePoint (walk, *pressed, 0.4f);
        const juce::Point<int> to (from.x + walk.pick (81) - 40, from.y + walk.pick (41) - 20);
        UiInput::drag (grid, from, to, 4);
        attempt.said << ", drag by " << (to - from).toString();
        return attempt;
    }

    std::optional<Attempt> resizeNotes (Walk& walk)
    {
        const auto selected = selectNotes (walk, 1 + walk.pick (2));
        if (! selected)
            return {};
        Attempt attempt { *selected, selectedNotes (walk, "durationTick"), firstSelectedPlace (walk) };
        attempt.names.add (clipsOfSelection (walk, "lengthTick"));
        auto& grid = gridOf (walk);
        const auto ref = grid.getSelection().front();
        float x = 0.0f, width = 0.0f;
        // A note under eight pixels wide has no handle at its end: a drag there moves it.
        if (! grid.getNoteXBounds (ref, x, width) || width < 8.0f)
            return {};
        const juce::Point<int> from ((int) (x + width) - 2, notePoint (walk, ref).y);
        if (! inGrid (walk, from))
        {
            attempt.said << ", its end out of view";
            return attempt;
        }
        // Far enough to reach another step of the snap at the usual zooms: a few pixels come back
        // to the length the note had.
        const auto dx = (walk.chance (0.5f) ? -1 : 1) * (12 + walk.pick (19));
        UiInput::drag (grid, from, { from.x + dx, from.y }, 3);
        attempt.said << ", drag its end " << dx << " px";
        return attempt;
    }

    std::optional<Attempt> drawOrEraseNote (Walk& walk, bool draw)
    {
        const auto selected = selectNotes (walk, 1);
        if (! selected)
            return {};
        auto& grid = gridOf (walk);
        const auto ref = grid.getSelection().front();
        Attempt attempt { {}, {}, notePlace (walk, ref) };
        if (draw)
        {
            // A new note beside the one in view, in the track the roll edits (the selected note may
            // be another track's, shown beside it): into the clip under it, or a new clip.
            if (! juce::isPositiveAndBelow (grid.getActiveTrackIndex(), (int) walk.song().tracks.size()))
                return {};
            const auto trackId = SongFrame::entry (walk.song().tracks[(size_t) grid.getActiveTrackIndex()].id);
            attempt.names.add ({ "tracks", trackId, "clips", SongFrame::anyEntry, "notes", SongFrame::newEntry })
                         .add ({ "tracks", trackId, "clips", SongFrame::anyEntry, "lengthTick" })
                         .add ({ "tracks", trackId, "clips", SongFrame::newEntry });
            UiInput::pressKey (grid, juce::KeyPress ('3', {}, '3'));
            auto at = notePoint (walk, ref);
            at.y += (walk.chance (0.5f) ? -2 : 2) * walk.main().getZoom().pianoNoteHeight;
            if (! inGrid (walk, at))
                return {};
            UiInput::click (grid, at);
            attempt.said = "beside " + noteText (walk, ref) + ", click with the pencil";
        }
        else
        {
            attempt.names = selectedNotes (walk);
            attempt.said = "click " + noteText (walk, ref) + " with the eraser";
            UiInput::pressKey (grid, juce::KeyPress ('4', {}, '4'));
            UiInput::click (grid, notePoint (walk, ref));
        }
        UiInput::pressKey (grid, juce::KeyPress ('1', {}, '1'));
        return attempt;
    }
}

std::vector<EditFrameWalk::Kind> EditFrameKinds::pianoRoll()
{
    return {
        { "delete notes", 3, deleteNotes },
        { "cut notes", 1, cutNotes },
        { "copy and paste notes", 2, copyAndPasteNotes },
        { "duplicate notes", 2, duplicateNotes },
        { "quantize notes", 2, quantizeNotes },
        { "set note velocity", 2, setVelocity },
        { "transpose notes", 2, transposeNotes },
        { "move notes by key", 2, moveNotesByKey },
        { "drag notes", 2, dragNotes },
        { "resize notes", 2, resizeNotes },
        { "draw a note", 1, [] (Walk& walk) { return drawOrEraseNote (walk, true); } },
        { "erase a note", 1, [] (Walk& walk) { return drawOrEraseNote (walk, false); } },
    };
}
