#pragma once

#include "editors/EditContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

class MainComponent;

/** The falling-note view: the song's notes fall in one lane per pitch onto a keyboard whose keys
    light up while they sound, with a track sidebar, transport buttons, a seek bar, a speed control
    and a bar:beat readout. Notes are selected, moved, lengthened, given velocities, created and
    deleted with the mouse and keys. Time runs upward: the reference tick sits on the keyboard edge.
    Its window's owner runs its timer at 60 Hz; a tick repaints while the playhead moves. Message
    thread only. */
class ResponsivePianoRollComponent : public juce::Component,
                                     public juce::Timer
{
public:
    /** One cached note of the focus; startTick is absolute. */
    struct FallingNote
    {
        int trackIndex = 0, pitch = 0, startTick = 0, durationTicks = 0, velocity = 0;
        juce::Colour colour;
    };

    /** A note addressed by indices into the song; ordered by track, clip, note. */
    struct SelectedNote
    {
        int trackIndex = -1, clipIndex = -1, noteIndex = -1;
        bool operator< (const SelectedNote& other) const noexcept;
        bool operator== (const SelectedNote& other) const noexcept;
    };

    /** A hit test's result: −1 each when nothing was hit. */
    struct NoteHit
    {
        int trackIndex = -1, clipIndex = -1, noteIndex = -1;
        bool isValid() const noexcept { return trackIndex >= 0 && clipIndex >= 0 && noteIndex >= 0; }
    };

    /** A selected note's clip-relative start and pitch when a move began. */
    struct OrigNotePos
    {
        int startTick = 0, pitch = 0;
    };

    enum class DragMode { None, Move, Resize, Velocity };

    static constexpr int kSidebarWidth = 160;
    static constexpr int kControlBarHeight = 48;
    static constexpr int kHeaderHeight = 24;
    /** Where the seek bar of the control bar starts. */
    static constexpr int kSeekBarLeft = 368;
    /** The edit grid: fixed, whatever the song's resolution or snap setting. */
    static constexpr int kSnapTicks = 480;

    explicit ResponsivePianoRollComponent (EditContext& context);
    explicit ResponsivePianoRollComponent (MainComponent& owner);
    /** Stops the timer and gives the transport the song's tempo back when the speed was changed. */
    ~ResponsivePianoRollComponent() override;

    /** Re-reads the song: visible tracks, note cache, stale selection and drag, speed override. */
    void refresh();
    /** Ends a note gesture as a release would; the hub calls it before undo, redo and loads. */
    void endGesture();

    // Practice mode is named by the window but not built: the flag only changes through these.
    void startPractice();
    void stopPractice();
    bool isPracticeMode() const noexcept { return practiceMode; }

    //==============================================================================
    /** The shown tracks: those of the active tab (every track when it lists none). Whether a
        shown track's notes fall is read from the song each time (its mute and the tab's solo), so
        an undo of a mute shows the notes again. */
    void syncVisibleTracksToProject();
    void rebuildNoteCache();
    /** Not muted, in the active tab (when it lists tracks) and not silenced by a solo there. */
    bool isTrackPlayableInCurrentView (int trackIndex) const;

    //==============================================================================
    // Geometry: every position is computed from the current size.
    int getKeyboardTop() const noexcept { return getHeight() - kControlBarHeight - keyboardHeight; }
    int getLaneWidth() const noexcept;
    /** The transport position while following, else viewStartTick. */
    int getReferenceTick() const;
    int pitchToLaneX (int pitch) const noexcept;
    int xToPitch (int x) const noexcept;
    int tickToY (int tick, int referenceTick) const noexcept;
    float tickToYFloat (int tick, int referenceTick) const noexcept;
    int yToTick (int y, int referenceTick) const noexcept;
    /** The nearest multiple of the 480-tick grid, halves rounding up. */
    static int snapTick (int tick) noexcept;
    /** The latest note end of the note cache; 0 when it is empty. */
    int getTotalDurationTicks() const noexcept;

    //==============================================================================
    // Transport.
    /** Plays the song at factor × its tempo: 0.1..3.0 in steps of 0.1. */
    void setSpeedMultiplier (float factor);
    float getSpeedMultiplier() const noexcept { return speedMultiplier; }
    bool isTempoOverridden() const noexcept { return tempoOverridden; }
    void skipForward (int ticks);
    void skipBackward (int ticks);
    void seekToPosition (float fraction);

    //==============================================================================
    // Editing.
    /** The drawn note under a point (in the focus), or −1 indices. */
    NoteHit findNoteAt (int x, int y) const;
    /** The point lies in the top 6 pixels of the note: its end edge. */
    bool isOnResizeHandle (const NoteHit& hit, int y) const;
    void setSelectedNotes (std::set<SelectedNote> notes);

    const std::vector<FallingNote>& getNoteCache() const noexcept        { return noteCache; }
    const std::set<int>& getVisibleTracks() const noexcept               { return visibleTracks; }
    const std::set<SelectedNote>& getSelectedNotes() const noexcept      { return selectedNotes; }
    const std::set<int>& getMouseHeldPitches() const noexcept            { return mouseHeldPitches; }
    DragMode getDragMode() const noexcept                                { return noteDragMode; }
    bool isSeekDragging() const noexcept                                 { return seekDragging; }

    /** The colour and intensity (0..1, 0 for none) of a lane's glow at a tick. */
    std::pair<juce::Colour, float> getLaneAccentColour (int pitch, int tick) const;

    // The view's scale and window; a wheel changes them, a non-empty cache rebuild refits the lanes.
    int keyboardHeight = 80;
    float pixelsPerTick = 0.12f;
    int laneCount = 48;
    int lowestPitch = 36;
    bool followPlayhead = true;
    bool wasPlaying = false;   // at the last timer tick
    int viewStartTick = 0;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override {}
    void timerCallback() override;

private:
    /** A note of the drawn tracks, for culling by time before drawing. */
    struct DrawnNote
    {
        std::int64_t startTick = 0, endTick = 0;
        int trackIndex = 0, clipIndex = 0, noteIndex = 0;
    };

    // Transport and keys (ResponsivePianoRollComponent.cpp).
    void seek (std::int64_t tick);
    int ticksOfTenSeconds() const;
    void pressControlBar (const juce::MouseEvent& event);
    void pressKeyboard (int x);
    void pressSidebar (const juce::MouseEvent& event);
    void seekDragTo (int x);
    juce::Colour trackColour (int trackIndex) const;
    bool isInFocus (int trackIndex, int clipIndex) const;
    void rebuildDrawIndex();

    // Painting (ResponsivePianoRollPainting.cpp).
    void paintSidebar (juce::Graphics& g);
    void paintLanes (juce::Graphics& g, int tick);
    void paintBeatLines (juce::Graphics& g, int ref);
    void paintNotes (juce::Graphics& g, int tick);
    void paintPositionLine (juce::Graphics& g, int pos, int ref);
    void paintKeyboard (juce::Graphics& g, int tick);
    void paintControlBar (juce::Graphics& g);
    void paintHeader (juce::Graphics& g);
    /** The first cached note of a pitch that sounds at a tick, or null. */
    const FallingNote* findSoundingNote (int pitch, int tick) const;
    /** The indices of the pitch's cached notes that start within [from, to], in cache order. */
    std::pair<const int*, const int*> cachedNotesStartingIn (int pitch, std::int64_t from, std::int64_t to) const;
    juce::String selectionCaption() const;

    /** Where a note is drawn: bottom limited to 2 pixels above the keyboard edge, height at least 4. */
    struct NoteBox
    {
        float top = 0, bottom = 0, height = 0;
    };
    /** The box of a note from start to end; false when it is not drawn. A note past the keyboard
        edge stays a 4-pixel sliver until it is 20 pixels past it. */
    bool getNoteBox (std::int64_t start, std::int64_t end, int ref, NoteBox& box) const;

    // Editing (ResponsivePianoRollEditing.cpp).
    /** Records the ids of the selected notes, once the selection is known to name them. */
    void rememberSelectedNoteIds();
    /** Finds each selected note again by its id after a change moved it (an undo, the other
        editors); a note that is gone leaves the selection. */
    void followSelectedNotes();
    /** The id of the note an entry names, or empty when it names none. */
    juce::String noteIdAt (const SelectedNote& entry) const;
    bool isValidNote (int trackIndex, int clipIndex, int noteIndex) const;
    void pressNoteArea (const juce::MouseEvent& event);
    void createNoteAt (int x, int y);
    void dragNotes (const juce::MouseEvent& event);
    /** The song to change in the note gesture, its tracks remembered before the first change. */
    MusicProject& changeInGesture();
    /** Grows the clips of the notes a move or resize changed, unless that would make two clips
        of a track overlap: then the gesture's changes are put back and the status bar says why. */
    void finishGesture();
    void resetGesture();
    void deleteSelectedNotes();

    EditContext& context;
    bool practiceMode = false;

    std::set<int> visibleTracks;
    std::vector<FallingNote> noteCache;
    int noteCacheEndTick = 0;
    /** Indices into noteCache per pitch, in cache (start) order, and each pitch's longest note. */
    std::array<std::vector<int>, 128> cacheByPitch;
    std::array<int, 128> longestByPitch {};
    std::vector<DrawnNote> drawIndex;
    std::int64_t longestDrawnNote = 0;
    bool drawIndexStale = true;

    std::set<SelectedNote> selectedNotes;
    /** The id of each selected note as last known: followSelectedNotes finds them again by it. */
    std::map<SelectedNote, juce::String> selectedNoteIds;
    std::set<int> mouseHeldPitches;
    float speedMultiplier = 1.0f;
    bool tempoOverridden = false;
    bool seekDragging = false;
    int lastFrameTick = -1;   // the playhead of the last frame the timer asked for

    DragMode noteDragMode = DragMode::None;
    NoteHit dragNote;
    int dragStartX = 0, dragStartY = 0;
    int dragOrigStart = 0, dragOrigPitch = 0, dragOrigDuration = 0, dragOrigVelocity = 0;
    /** The note gesture under way: one undo step, fanned out when it ends. */
    std::optional<EditGesture> gestureEdit;
    juce::Point<int> pressPosition;
    std::vector<OrigNotePos> origPositions;

    JUCE_DECLARE_NON_COPYABLE (ResponsivePianoRollComponent)
};
