#pragma once

#include "editors/ArrangementClipSelection.h"
#include "editors/EditContext.h"
#include "editors/WindowRequests.h"
#include "model/MusicProject.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <utility>
#include <vector>

class MainComponent;

/** The clip lanes of the timeline view: one row per track of the active tab, with the track's
    header (name, instrument, mute, solo, volume) in a 172-pixel column at the left, an add-track
    button under the headers, and the track's MIDI, audio and video clips in its lane, under the
    playhead, the selected range and the rubber band. The timeline view writes its scroll offsets.
    Every edit made here is one undo step; a drag records it at its first change and spreads the
    change once, at the release. */
class ArrangementComponent : public juce::Component,
                             public juce::DragAndDropTarget,
                             public juce::FileDragAndDropTarget
{
public:
    /** The header controls hitTestRowButton reports. */
    enum class RowButton { None = 0, Mute, Solo, QuickInstrument };
    /** What a clip drag does. */
    enum class ClipDragMode { None = 0, Move, ResizeStart, ResizeEnd };

    /** A clip taking part in a drag, with its extent when the drag began. */
    struct ClipDragOrigin
    {
        int track = -1, clip = -1;
        int startTick = 0;
        /** The clip's length, with the notes that ring past its end. */
        int spanTicks = 0;
    };

    /** The two lines of a track's header; the label is empty when only the title shows. */
    struct HeaderText
    {
        juce::String title, label;
    };

    /** Writes the chosen colour into the track the selector was opened for, found by its id. */
    class TrackColourListener : public juce::ChangeListener
    {
    public:
        void changeListenerCallback (juce::ChangeBroadcaster* source) override;

        ArrangementComponent* owner = nullptr;
        juce::String trackId;
    };

    /** The track menu's item ids. */
    enum TrackMenuItem
    {
        addTrackItem = 1, changeInstrumentItem = 2, renameItem = 3, deleteTrackItem = 4, muteItem = 5,
        soloItem = 6, colourItem = 7, collectionItem = 8, volume0Item = 21, volume100Item = 25,
        copyClipItem = 30, pasteClipItem = 31, deleteClipItem = 32, drumSequencerItem = 40
    };

    ArrangementComponent (EditContext& context, WindowRequests& windows);
    /** Over the main component, which is both. */
    explicit ArrangementComponent (MainComponent& owner);
    ~ArrangementComponent() override;

    void setScrollOffsets (int x, int y);
    int getScrollX() const noexcept { return scrollX; }
    int getScrollY() const noexcept { return scrollY; }

    //==============================================================================
    // Geometry, in the component's coordinates.
    /** The track of the row at y, or -1 above the first and below the last row. */
    int getTrackIndexAtY (int y) const;
    juce::Rectangle<int> getLaneHeaderBoundsForTrack (int track) const;
    juce::Rectangle<int> getAddTrackButtonBounds() const;
    bool isInAddTrackButton (juce::Point<int> position) const;
    juce::Rectangle<int> getMuteButtonBounds (int track) const;
    juce::Rectangle<int> getSoloButtonBounds (int track) const;
    juce::Rectangle<int> getQuickInstrumentButtonBounds (int track) const;
    /** The title a double-click renames: its line over a header of two lines, the line's start
        over a smaller row (the quick-instrument button takes the end of the line there). */
    juce::Rectangle<int> getTitleBounds (int track) const;
    juce::Rectangle<int> getVolumeBarBounds (int track) const;
    /** The header control of the track under the point (the volume bar is not reported). */
    RowButton hitTestRowButton (int track, juce::Point<int> position) const;
    /** +1 on the end edge of a MIDI clip (6 pixels inside, 2 outside), -1 on its start edge (6 pixels
        inside), else 0; the end wins where both overlap. */
    int clipHitEdgeX (int track, int clip, int x) const;

    //==============================================================================
    // The multi-clip selection beside the main component's selected clip.
    bool isClipInSelectionList (int track, int clip) const;
    /** Drawn selected: in the list (a clip that is the main component's only because its track
        was chosen elsewhere is not). */
    bool isClipSelected (int track, int clip) const;
    const std::vector<std::pair<int, int>>& getSelectedClips() const noexcept { return clipSelection.places(); }
    /** The clips every clip command acts on (Delete, the arrows, Copy, Quantize Selected Clip):
        the ones drawn selected, followed to their places and kept to the tab in view. */
    const std::vector<std::pair<int, int>>& chosenClips();
    /** The one of them a single-clip command (Copy) takes: the main component's clip when it is
        among them (the clip clicked last), else the first chosen; none when none is. */
    std::optional<std::pair<int, int>> leadingChosenClip();
    /** Some clip drawn selected holds a note (a quantise has something to act on). */
    bool hasChosenClipWithNotes() const;
    void setSelectedClips (const std::vector<std::pair<int, int>>& clips);
    /** Empties the list and repaints (a tab switch does). */
    void clearClipSelection();
    /** Keeps the list on the clips it names after the song's clip lists changed (the timeline's
        refresh runs it with every change of the song). */
    void followClipLists();

    //==============================================================================
    // Snap, selection, clipboard and keys.
    /** The tick rounded down to the song's edit snap (off, one bar or that many ticks). */
    int snapTick (int tick) const;
    /** Every MIDI clip of the active tab, track by track. */
    void selectAllClips();
    /** Fills the drag batch from the selection list, or with the one clip when the list is empty. */
    void beginClipDragBatch (int track, int clip);
    /** Moves the whole batch by the rows between the leading clip's track and targetTrack, or
        nothing when any clip would not fit. A drag stops at a clip in the way (`stopAtClips`); a
        key leaves that to the edit, which refuses the move and says why. */
    void moveClipBatchToTrackRow (int targetTrack, bool stopAtClips = true);
    void copySelectedClip();
    /** The clipboard clip at the playhead (snapped), or at the next free place after it. */
    void pasteClip();
    void deleteSelectedClip() { deleteSelectedClips(); }
    void deleteSelectedClips();
    /** Moves every listed clip by delta ticks, or none when any cannot move. */
    void nudgeSelectedClips (int deltaTicks);
    bool hasClipboard() const noexcept { return hasClipboardClip; }
    /** The clip Copy took last, or null before the first copy. */
    const MusicClip* getClipboardClip() const noexcept { return hasClipboardClip ? &clipboardClip : nullptr; }
    bool keyPressed (const juce::KeyPress& key) override;

    //==============================================================================
    // Gestures.
    /** Seeks the playhead to the tick at x (snapped unless noSnap); nothing in the header column. */
    void seekPlayheadAtX (int x, bool noSnap);
    /** A clip drag, pencil stretch or rubber band is under way (arrow keys are ignored). */
    bool isDragActive() const noexcept { return draggingClip || rubberBandActive || pencilDragging; }
    /** Any press is still being handled (a drag, seek, range, pan or volume drag). */
    bool isGestureActive() const noexcept;
    /** Ends an open gesture as its release would, so nothing writes into a song that is about to
        be replaced or rewound. */
    void endGesture();

    //==============================================================================
    // Track actions.
    void renameTrackWithDialog (int track);
    /** Opens a colour selector for the track beside its header; a run of picks in it is one undo step. */
    void setTrackColour (int track);
    void setTrackVolumePreset (int track, float volume);
    /** Opens the track's menu at `screenPosition`, or at the mouse without one. */
    void showTrackContextMenu (int track, std::optional<juce::Point<int>> screenPosition = {});
    juce::PopupMenu buildTrackMenu (int track) const;
    /** Runs a track menu result for the track with that id; nothing when it is gone. */
    void handleTrackMenuResult (int result, const juce::String& trackId);
    TrackColourListener& getColourListener() noexcept { return colourListener; }

    //==============================================================================
    // Drops.
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    //==============================================================================
    // What the pointer and a drag over the lanes show.
    /** The row under the pointer, the header control under it and whether it is over the add-track button. */
    void setHover (int track, RowButton button, bool overAddTrackButton);
    int getHoverTrack() const noexcept { return hoverTrack; }
    /** An instrument drag would land on `track` (-1: none), or below the last row as a new track. */
    void setDropIndicator (int track, bool asNewTrack);

    //==============================================================================
    /** The track's colour, or its palette colour when it still has a generated or legacy one. */
    static juce::Colour getTrackLaneColour (const MusicTrack& track, int index);
    /** The header's title and instrument label for a row of `rowHeight` pixels. */
    static HeaderText getHeaderText (const MusicTrack& track, int rowHeight);

    void paint (juce::Graphics&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void visibilityChanged() override;

private:
    struct PaintContext;

    /** The top of the track's row: its place in the active tab, or its index when it is not there. */
    int getRowTopForTrack (int track) const;
    const MusicClip* findClip (int track, int clip) const;
    MusicClip* findClip (int track, int clip);
    bool isValidTrack (int track) const;
    /** The track's row in the active tab, or -1. */
    int visualRowOf (int track) const;
    /** The signed tick under x: (x + scrollX - 172) / zoom, truncated toward zero. */
    int tickAtX (int x) const;
    /** The first MIDI clip of the track covering the tick, or -1. */
    int hitClipAt (int track, int tick) const;
    /** The song for a change of the current gesture: the gesture's one undo step, named `label`,
        is taken at its first change. */
    MusicProject& changeInGesture (const char* label);
    /** Ends the current gesture's edit: the change fans out once, if there was one. */
    void endGestureEdit();
    void releasePlayheadHold();
    void finishGesture (juce::Point<int> position);

    void pressInLanes (const juce::MouseEvent& e, int track);
    void pressOnClip (const juce::MouseEvent& e, int track, int clip, int tick);
    void pressOnEmptyLane (const juce::MouseEvent& e, int track, int tick);
    void startClipDrag (const juce::MouseEvent& e, int track, int clip, int tick);
    void splitClip (int track, int clip, int tick);
    void glueClip (int track, int clip);
    void createPencilClip (int track, int tick);
    void startRubberBand (const juce::MouseEvent& e);
    void dragPencil (int tick);
    void dragResize (int tick);
    void dragMove (int tick);
    void finishRangeSelection();
    void finishRubberBand();
    void finishSingleClipRowChange (juce::Point<int> position);

    void pressHeader (const juce::MouseEvent& e, int track);
    void setLiveVolumeAtX (int x);
    void toggleMute (int track);
    void toggleSolo (int track);
    void deleteTrack (int track);
    void showEmptyAreaMenu();
    int trackIndexForId (const juce::String& id) const;
    void moveSelectionByRows (int rows);

    void paintGrid (juce::Graphics& g, const MusicProject& song) const;
    bool isRowInView (const PaintContext& lanes, int row) const;
    void paintLaneBackground (juce::Graphics& g, const PaintContext& lanes, int trackIndex, int row) const;
    void paintLaneClips (juce::Graphics& g, const PaintContext& lanes, int trackIndex, int row) const;
    void paintClip (juce::Graphics& g, const PaintContext& lanes, const MusicClip& clip, juce::Colour laneColour,
                    int rowTop, bool hovered, bool selected) const;
    void paintAudioClip (juce::Graphics& g, const PaintContext& lanes, const AudioClip& clip, const MusicTrack& track, int rowTop) const;
    void paintVideoClip (juce::Graphics& g, const PaintContext& lanes, const VideoClip& clip, int rowTop) const;
    void paintOverlays (juce::Graphics& g) const;
    void paintTrackLaneHeader (juce::Graphics& g, const MusicTrack& track, int trackIndex, int rowTop, bool selected) const;
    void paintAddTrackAreaAndDropIndicators (juce::Graphics& g, int shownTracks) const;

    /** The height of one row, from the zoom the editors share. */
    int trackRowHeight() const { return context.getZoom().timelineTrackHeight; }

    EditContext& context;
    WindowRequests& windows;

    int scrollX = 0, scrollY = 0;
    bool panning = false;
    juce::Point<int> panLastPosition;
    int volumeDragTrack = -1;
    int hoverTrack = -1;
    RowButton hoverButton = RowButton::None;
    bool addTrackHovered = false;
    int dropTargetTrack = -1;
    bool dropAsNewTrack = false;
    ClipDragMode dragMode = ClipDragMode::None;
    bool draggingClip = false;
    int dragTrack = -1, dragClip = -1;
    int dragAnchorTick = 0;
    int dragOriginalStart = 0, dragOriginalLength = 0;
    bool dragMoved = false;
    std::optional<EditGesture> gestureEdit;
    std::vector<ClipDragOrigin> dragOrigins;
    std::vector<MusicNote> resizeOriginalNotes;
    bool seekOnPress = false;
    bool seekPending = false;
    juce::Point<int> pressPosition;
    bool rubberBandActive = false;
    juce::Point<int> rubberBandAnchor;
    juce::Rectangle<int> rubberBand;
    ArrangementClipSelection clipSelection;
    bool pressedInMultiSelection = false;
    MusicClip clipboardClip;
    bool hasClipboardClip = false;
    bool pencilDragging = false;
    int pencilTrack = -1, pencilClip = -1;
    int pencilStart = 0;
    bool rangeDragging = false;
    int rangeAnchorTick = 0;
    bool holdingPlayhead = false;
    juce::Point<int> lastPointerPosition;
    TrackColourListener colourListener;

    JUCE_DECLARE_NON_COPYABLE (ArrangementComponent)
};
