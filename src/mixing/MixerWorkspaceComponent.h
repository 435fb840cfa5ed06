#pragma once

#include "editors/EditContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>
#include <vector>

class MainComponent;
struct MusicTrack;

/** The mixing console of the active tab: a strip per visible track (number, name, first two
    inserts, output, fader with level meter, mute, solo, volume), an add-track tile and the master
    strip pinned at the right. The strips scroll horizontally; meters move at 24 Hz. It reads the
    song afresh on every paint and keeps no copy of it. Message thread only. */
class MixerWorkspaceComponent : public juce::Component,
                                private juce::Timer,
                                private juce::ScrollBar::Listener
{
public:
    explicit MixerWorkspaceComponent (MainComponent& owner);
    ~MixerWorkspaceComponent() override;

    /** The meter of one channel (key -1: the master). */
    struct MeterState
    {
        float level = 0.0f;   ///< smoothed linear level
        float peak = 0.0f;    ///< held linear peak
        int holdTicks = 0;    ///< ticks left before the held peak starts to fall
    };

    struct ChannelLayout
    {
        juce::Rectangle<int> strips;   ///< the scrolling strips
        juce::Rectangle<int> master;   ///< the master strip
        int channelWidth = 0;          ///< the strip pitch
        int channelCount = 0;          ///< visible tracks + 1 (the add tile)
    };

    /** The control rectangles of a strip, full (height 210 or more) or compact. */
    struct StripControls
    {
        juce::Rectangle<int> mute, solo, firstSlot, fader, faderZone;
    };

    /** The active tab's valid track indices, in the tab's order. */
    std::vector<int> getVisibleTrackIndices() const;
    ChannelLayout getChannelLayout() const;
    /** Meter ballistics: smooths the level and holds the peak for 24 ticks, then lets it fall. */
    void updateMeter (int channel, float value);
    const std::map<int, MeterState>& getMeters() const noexcept { return meters; }
    int getScrollOffset() const noexcept { return scrollOffset; }
    juce::ScrollBar& getScrollBar() noexcept { return scrollBar; }
    /** The channel under a point: -2 none, -1 the master, else a track index; its rectangle is
        written to `rectangle` when given. */
    int getTrackAt (juce::Point<int> point, juce::Rectangle<int>* rectangle = nullptr) const;
    /** The add tile's rectangle at the current scroll. */
    juce::Rectangle<int> getAddTileBounds() const;
    /** The master fader scale's label of a gain: its level in dB to half a decibel ("+3.5",
        "0", "-6"), "-∞" for silence. */
    static juce::String masterScaleLabel (float gain);

    /** The meter fraction of a linear value: -60 dBFS and below at 0, 0 dBFS at 1. */
    static float meterFraction (float value);
    /** The decibels a volume readout shows: 20 log10(v), at least -60. */
    static float readoutDecibels (float value);
    static StripControls getStripControls (juce::Rectangle<int> strip);
    /** The master strip's clip lamp: lit once the output went past full scale, cleared by a click. */
    static juce::Rectangle<int> getClipLampBounds (juce::Rectangle<int> master);
    /** A strip's title: the track's number in the song (not its place in the tab) and its name. */
    static juce::String stripTitle (const MusicTrack& track, int trackIndex);
    /** How an insert slot is drawn. */
    struct InsertSlotView
    {
        juce::String text;      ///< the plug-in's name, "-" past the chain's end
        bool active = false;    ///< an insert is there and plays (not bypassed)
        bool missing = false;   ///< an insert is there but no plug-in plays it
    };
    /** Insert slot 0 or 1 of a track (trackIndex 0 or more) or of the master (-1), as it is now. */
    InsertSlotView getInsertSlotView (int trackIndex, size_t slot) const;

    /** One meter tick: reads every visible track's and the master's level, then repaints. */
    void timerCallback() override;

    /** Ends a fader drag in its undo step now (an undo or a load is coming): the rest of the drag
        changes nothing. */
    void endGesture();

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    MainComponent& owner;
    int dragChannel = -2;
    EditGesture faderGesture;   // each press to its release: one step, if it moved the fader
    int hoverChannel = -2;
    int hoverRegion = 0;
    juce::ScrollBar scrollBar { false };
    int scrollOffset = 0;
    std::map<int, MeterState> meters;
    std::uint64_t drawnState = 0;   // drawnStateKey() at the last full repaint

    /** A key of everything the page draws apart from its meters (the inserts' bypass and missing
        plug-ins too, which change without a change of the song reaching this page): while it stays
        the same, a tick repaints only the meters and the clip lamp. */
    std::uint64_t drawnStateKey (const std::vector<int>& visible) const;
    void repaintMeters (const std::vector<int>& visible);

    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;
    /** Bar visibility, offset clamp and range, from the current layout. */
    void updateScrollBar();

    void handleMouse (const juce::MouseEvent& e, bool press);
    /** Sets the dragged channel's volume from a position in the channel's rectangle. */
    void applyFaderValue (int channel, juce::Rectangle<int> rectangle, juce::Point<int> position);

    float meterLevel (int channel) const;
    void drawTrackStrip (juce::Graphics&, juce::Rectangle<int> strip, int trackIndex);
    void drawAddTile (juce::Graphics&, juce::Rectangle<int> tile);
    void drawMasterStrip (juce::Graphics&, juce::Rectangle<int> master);
    void drawLabelColumn (juce::Graphics&, juce::Rectangle<int> column);
    /** `missing`: the slot's plug-in plays nothing; it is drawn inactive, saying so. */
    void drawSlot (juce::Graphics&, juce::Rectangle<int> rect, const juce::String& text, bool active, bool missing = false);
    void drawSlot (juce::Graphics& g, juce::Rectangle<int> rect, const InsertSlotView& view)
    {
        drawSlot (g, rect, view.text, view.active, view.missing);
    }
    void drawFader (juce::Graphics&, juce::Rectangle<int> rect, float value, juce::Colour colour, float meter);
    void drawHorizontalFader (juce::Graphics&, juce::Rectangle<int> rect, float value, juce::Colour colour, float meter);
    void drawLevelMeter (juce::Graphics&, juce::Rectangle<int> fader, int channel);

    JUCE_DECLARE_NON_COPYABLE (MixerWorkspaceComponent)
};
