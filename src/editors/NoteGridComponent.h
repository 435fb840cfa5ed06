#pragma once

#include "editors/EditContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

class MainComponent;
struct MusicClip;

/** The piano roll's tools, in the order of the keys 1 to 3. */
enum class NoteEditTool { Select = 0, Pencil, Eraser };

/** Row height of every piano roll in pixels (their vertical zoom). */
extern int g_pianoNoteHeight;

/** The editing surface of the piano roll: the selected track's notes as bars on a pitch-by-time
    grid (128 rows, pitch 127 at the top), ghost notes of the tab's other tracks, and the mouse, key
    and menu commands that draw, move, resize, erase, select, copy and paste them. It edits the open
    song in place through its EditContext (a command is one edit, a mouse gesture one EditGesture)
    and keeps no copy of it: notes are referred to by index, so every operation first drops
    references the song no longer has. */
class NoteGridComponent : public juce::Component
{
public:
    struct NoteRef
    {
        int trackIndex = -1, clipIndex = -1, noteIndex = -1;

        bool operator== (const NoteRef& other) const noexcept
        {
            return trackIndex == other.trackIndex && clipIndex == other.clipIndex && noteIndex == other.noteIndex;
        }
        bool operator!= (const NoteRef& other) const noexcept { return ! operator== (other); }
    };

    /** A selected note as it was when a drag began. */
    struct OrigNote
    {
        int absStart = 0, pitch = 0, length = 0;
    };

    struct ClipboardNote
    {
        int trackIndex = 0, pitch = 0, absStart = 0, length = 0, velocity = 0;
    };

    enum class NoteDragMode { None = 0, Move, ResizeEnd, ResizeStart, RubberBand, Velocity, PaintRun };

    explicit NoteGridComponent (EditContext& context);
    /** The grid of the program's piano rolls (defined with the main component). */
    explicit NoteGridComponent (MainComponent& owner);

    //==============================================================================
    // View state, written by the container.
    int scrollX = 0, scrollY = 0;
    int snapTicks = 120;
    /** Called after the grid's own keys or menu chose another snap. */
    std::function<void()> onSnapChanged;
    float pixelsPerTick = 0.08f;
    bool showChordPanel = false;
    bool showGhostNotes = true;
    int quantizeAmount = 100;

    NoteEditTool getTool() const noexcept                      { return currentTool; }
    void setTool (NoteEditTool tool)                           { currentTool = tool; repaint(); }
    NoteDragMode getDragMode() const noexcept                  { return dragMode; }
    int getLastNoteLength() const noexcept                     { return lastNoteLength; }
    const std::vector<NoteRef>& getSelection() const noexcept  { return selection; }
    const std::vector<ClipboardNote>& getClipboard() const noexcept { return clipboard; }

    //==============================================================================
    // Mapping between grid pixels and (tick, pitch).
    int pitchToY (int pitch) const;
    int yToPitch (int y) const;
    float tickToX (int tick) const;
    int xToTick (int x) const;
    static int snapTick (int tick, int grid);
    /** delta ÷ step rounded to the nearest integer (halves away from zero), times step. */
    static std::int64_t roundToStep (std::int64_t delta, int step);
    /** The move snap: roundToStep with the grid's snap. */
    int snapDelta (int delta) const;
    int absTickToClipRelative (int tick, int track, int clip) const;
    int clipRelativeToAbsTick (int tick, int track, int clip) const;

    //==============================================================================
    // Clips and notes.
    int findClipAtTick (int track, int tick) const;
    /** The clip holding the tick, or a new four-bar clip "Clip" from the bar before it; -1 when
        none could be made. A new clip is part of the edit step the caller has taken. */
    int findOrCreateClipForTick (int track, int tick);
    /** Adds a clip for the user's gesture in this grid, within the edit step the caller has taken,
        and selects it, keeping the enclosing piano roll's view where it is: the gesture goes on
        under the pointer. The new clip's index, or -1. */
    int addClipForGesture (int track, int startTick, int lengthTicks);
    /** Grows the clip to its notes (never shrinks it); returns the new length. */
    static int ensureClipLength (MusicClip& clip);
    /** A new note (velocity 100, the last resized length or the snap) at the snapped tick; no undo
        step and no fan-out. False, with nothing changed, off the active tab or without a clip. */
    bool placeNewNoteAt (int track, int tick, int pitch, NoteRef& out);

    //==============================================================================
    // Editability and hit tests.
    int getActiveTrackIndex() const;
    bool isTrackEditableInActiveTab (int track) const;
    bool isValidRef (const NoteRef& ref) const;
    NoteRef findNoteAtTrack (int track, int x, int y) const;
    /** The selected track's note under the point, when that track is editable. */
    NoteRef findNoteAtMultiTrack (int x, int y) const;
    bool getNoteXBounds (const NoteRef& ref, float& x, float& width) const;
    static float resizeHandleWidth (float noteWidth);
    bool isOnResizeHandle (const NoteRef& ref, int x) const;
    bool isOnStartHandle (const NoteRef& ref, int x) const;

    //==============================================================================
    // Selection, in the order notes were added; a hashed index keeps the membership tests constant.
    bool isNoteSelected (const NoteRef& ref) const;
    void addToSelection (const NoteRef& ref);
    void removeFromSelection (const NoteRef& ref);
    /** Finds each selected note again by its id (an undo, a quantise that re-sorted its clip or the
        assistant may have moved it) and drops the ones that are gone. */
    void purgeInvalidSelections();
    void clearSelection();

    void updateMouseCursor (int x, int y);
    int getSuggestedScrollYForAllTracks (int viewHeight) const;
    int getSuggestedScrollXForAllTracks() const { return 0; }

    //==============================================================================
    // Note commands.
    void deleteSelectedNotes();
    /** The deletion itself, without undo step or fan-out: the selected notes leave their clips and
        the selection empties. */
    void eraseSelectedNotes();
    void copySelectionToClipboard (bool cut);
    void pasteClipboardAt (int tick);
    void duplicateSelection();
    /** Snaps the selected notes to the grid, and sets the song's meter when `meterNumerator` > 0
        names another one: one undo step. */
    void quantizeSelection (int amountPercent, bool lengthsToo, int meterNumerator = 0, int meterDenominator = 0);
    void setSelectedNotesVelocity (int velocity);
    void selectAllNotes();
    /** Sets the tool here and in the enclosing piano roll's tool strip, when there is one. */
    void setToolAndSyncStrip (NoteEditTool tool);
    /** Ends a gesture under way as a release would, so that the song can change beneath the grid
        (undo, redo, loads, tab switches) without a later drag step writing into it. */
    void endGesture();

    //==============================================================================
    // Context menus: each is built by a function and answered by a handler.
    void showNoteContextMenu (const juce::MouseEvent& event);
    void showEmptyContextMenu (const juce::MouseEvent& event);
    juce::PopupMenu buildNoteMenu() const;
    /** The text of the note command whose key this is (a key code as a binding holds it, and
        Shift, Alt and Command flags), in the interface language; empty when none. */
    static juce::String commandHoldingKey (int keyCode, int modifiers);
    juce::PopupMenu buildEmptyMenu (int ppq) const;
    void handleNoteMenuResult (int itemId);
    void handleEmptyMenuResult (int itemId, int tick, int pitch, int ppq);

    //==============================================================================
    // Chord helper: the key's seven triads in a panel at the top right; a click inserts one.
    struct ChordEntry
    {
        const char* numeral;
        int intervals[3];     // semitones above the key's root
        const char* quality;  // "maj", "min" or "dim"
    };
    using ChordTable = std::array<ChordEntry, 7>;
    static const ChordTable kMajorChords;
    static const ChordTable kMinorChords;
    /** The minor table for "minor" and "dorian", the major one for every other scale name. */
    static const ChordTable& getChordsForScale (const juce::String& scale);
    juce::Rectangle<int> getChordPanelBounds() const;
    juce::Rectangle<int> getChordRowBounds (int row) const;
    void paintChordPanel (juce::Graphics&);
    /** Inserts the row's triad when the point lies on one; presses elsewhere on the panel do nothing. */
    void handleChordPanelPress (juce::Point<int> position);
    /** A triad of the quality on the root into the selected track at the playhead, one grid step
        long, velocity 90, selected (in a new clip when none holds the playhead). */
    void insertChord (int rootPitch, const juce::String& quality);

    /** The snap read-out, e.g. "Snap: 1/16". */
    juce::String getSnapText() const;
    /** What the empty grid says (no track, an audio track, no notes yet); empty while notes show. */
    juce::String getHintText() const;
    /** Whether a note of the track would light up at the playhead tick (-1: not playing). */
    bool isNoteSounding (int track, int clip, int note, int playheadTick) const;
    /** Whether the track's notes are drawn at all (the selected track always; the others as ghosts). */
    bool isTrackDrawn (int track) const;

    void paint (juce::Graphics&) override;
    void paintRowBackgrounds (juce::Graphics&);
    void paintAllTrackNotes (juce::Graphics&, float pixelsPerTickToUse);

    bool keyPressed (const juce::KeyPress& key) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** Note menu ids. */
    enum NoteMenuItem
    {
        noteDeleteItem = 1, noteCutItem = 2, noteCopyItem = 3, notePasteItem = 4, noteQuantizeItem = 5,
        noteSelectAllItem = 6, noteDuplicateItem = 7, noteVelocityItemBase = 100
    };
    /** Empty-area menu ids. */
    enum EmptyMenuItem
    {
        emptyAddNoteItem = 1, emptyPasteItem = 2, emptySelectAllItem = 3, emptyClearSelectionItem = 4,
        emptySnapItemBase = 300, emptyToolItemBase = 400
    };

private:
    struct RefHash
    {
        size_t operator() (const NoteRef& ref) const noexcept;
    };

    EditContext& context;
    NoteEditTool currentTool = NoteEditTool::Select;
    bool panning = false;
    juce::Point<int> lastPanPosition;
    std::vector<NoteRef> selection;
    /** The id of each selected note, in the order of `selection` (empty for a note not yet made). */
    std::vector<juce::String> selectionIds;
    std::unordered_set<NoteRef, RefHash> selectionIndex;

    NoteDragMode dragMode = NoteDragMode::None;
    NoteRef dragRef;
    juce::Point<int> pressPosition;
    int grabAbsStart = 0, grabPitch = 0, grabLength = 0;
    int grabVelocity = 0, velocityLastY = 0;
    int grabOffsetTicks = 0;
    int axisLock = 0;
    /** The selected notes by place and by id. */
    struct ChosenNotes
    {
        std::vector<NoteRef> refs;
        std::vector<juce::String> ids;
    };
    /** The undo step and fan-out of the mouse gesture under way, and the selected notes as they
        were before it. */
    std::optional<EditGesture> gesture;
    ChosenNotes selectionBeforeGesture;
    int lastNoteLength = 0;
    int paintCellTick = -1, paintCellPitch = -1;
    std::vector<OrigNote> origNotes;
    juce::Rectangle<int> rubberBand;
    std::vector<ClipboardNote> clipboard;

    /** The song, to be changed by the mouse gesture under way (its undo step is taken now if not yet). */
    MusicProject& changeInGesture();
    bool gestureChanged() const noexcept { return gesture.has_value() && gesture->hasChanged(); }
    void rebuildSelectionIndex();
    /** The id of the note a valid reference names, else empty. */
    juce::String noteIdAt (const NoteRef& ref) const;
    /** Grows the clips of the selected notes to hold them (never shrinks one). */
    void growClipsOfSelection();
    /** A note edit as one undo step (EditContext::edit); an edit the song's rules refuse leaves
        the selected notes as they were. */
    void editNotes (const std::function<void (MusicProject&)>& change);
    void chooseNotes (const ChosenNotes& chosen);
    void eraseNote (const NoteRef& ref);
    void startNoteDrag (const NoteRef& hit, const juce::MouseEvent& event);
    void placeNoteWithPencil (const juce::MouseEvent& event);
    void dragMove (const juce::MouseEvent& event);
    void dragResizeEnd (const juce::MouseEvent& event);
    void dragResizeStart (const juce::MouseEvent& event);
    void dragRubberBand (const juce::MouseEvent& event);
    void dragVelocity (const juce::MouseEvent& event);
    void dragPaintRun (const juce::MouseEvent& event);
    /** Ends the gesture's edit, if any; a refused one gives back the notes chosen before it. */
    void endGestureEdit();
    /** Mode None and the drag fields cleared, without the release's follow-up. */
    void resetGesture();
    /** The release's follow-up for the gesture under way: lengths, clips and the fan-out. */
    void finishGesture();
    void moveSelectionPitch (int delta);
    void moveSelectionTime (int delta);
    void addNoteAndSelect (int tick, int pitch);
    /** Sets the snap from the grid's keys or menu and tells the container. */
    void chooseSnap (int ticks);
    void paintHint (juce::Graphics&);
    void paintSnapReadout (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteGridComponent)
};
