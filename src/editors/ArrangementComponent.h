#pragma once

#include "model/MusicProject.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

class MainComponent;

/** The clip lanes of the timeline view: one row per track of the active tab, with the track's
    header (name, instrument, mute, solo, volume) in a 172-pixel column at the left, an add-track
    button under the headers, and the track's MIDI, audio and video clips in its lane, under the
    playhead, the selected range and the rubber band. The timeline view writes its scroll offsets. */
class ArrangementComponent : public juce::Component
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
        int startTick = 0, lengthTick = 0;
    };

    /** The two lines of a track's header; the label is empty when only the title shows. */
    struct HeaderText
    {
        juce::String title, label;
    };

    explicit ArrangementComponent (MainComponent& owner);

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
    juce::Rectangle<int> getVolumeBarBounds (int track) const;
    /** The header control of the track under the point (the volume bar is not reported). */
    RowButton hitTestRowButton (int track, juce::Point<int> position) const;
    /** +1 on the end edge of a MIDI clip (6 pixels inside, 2 outside), -1 on its start edge (6 pixels
        inside), else 0; the end wins where both overlap. */
    int clipHitEdgeX (int track, int clip, int x) const;

    //==============================================================================
    // The multi-clip selection beside the main component's selected clip.
    bool isClipInSelectionList (int track, int clip) const;
    /** In the list; with an empty list, the main component's selected clip. */
    bool isClipSelected (int track, int clip) const;
    const std::vector<std::pair<int, int>>& getSelectedClips() const noexcept { return selectedClips; }
    void setSelectedClips (std::vector<std::pair<int, int>> clips);
    /** Empties the list and repaints (a tab switch does). */
    void clearClipSelection();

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

private:
    class SelectionLookup;
    struct PaintContext;

    /** The top of the track's row: its place in the active tab, or its index when it is not there. */
    int getRowTopForTrack (int track) const;
    const MusicClip* findClip (int track, int clip) const;

    void paintGrid (juce::Graphics& g, const MusicProject& song) const;
    bool isRowInView (const PaintContext& context, int row) const;
    void paintLaneBackground (juce::Graphics& g, const PaintContext& context, int trackIndex, int row) const;
    void paintLaneClips (juce::Graphics& g, const PaintContext& context, int trackIndex, int row) const;
    void paintClip (juce::Graphics& g, const PaintContext& context, const MusicClip& clip, juce::Colour laneColour,
                    int rowTop, bool hovered, bool selected) const;
    void paintAudioClip (juce::Graphics& g, const PaintContext& context, const AudioClip& clip, const MusicTrack& track, int rowTop) const;
    void paintVideoClip (juce::Graphics& g, const PaintContext& context, const VideoClip& clip, int rowTop) const;
    void paintOverlays (juce::Graphics& g) const;
    void paintTrackLaneHeader (juce::Graphics& g, const MusicTrack& track, int trackIndex, int rowTop, bool selected) const;
    void paintAddTrackAreaAndDropIndicators (juce::Graphics& g, int shownTracks) const;

    MainComponent& mainComponent;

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
    bool dragUndoTaken = false;
    std::vector<ClipDragOrigin> dragOrigins;
    std::vector<MusicNote> resizeOriginalNotes;
    bool seekOnPress = false;
    bool seekPending = false;
    juce::Point<int> pressPosition;
    bool rubberBandActive = false;
    juce::Point<int> rubberBandAnchor;
    juce::Rectangle<int> rubberBand;
    std::vector<std::pair<int, int>> selectedClips;
    bool pressedInMultiSelection = false;
    MusicClip clipboardClip;
    bool hasClipboardClip = false;
    bool pencilDragging = false;
    int pencilTrack = -1, pencilClip = -1;
    int pencilStart = 0;
    bool rangeDragging = false;
    int rangeAnchorTick = 0;

    JUCE_DECLARE_NON_COPYABLE (ArrangementComponent)
};
