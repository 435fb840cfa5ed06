#pragma once

#include "editors/ArrangementComponent.h"
#include "editors/RulerComponent.h"
#include "editors/TimelineTabBarComponent.h"
#include "editors/ToolStripComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class MainComponent;

/** The arrangement view: the tab bar, the tool strip, the ruler and the clip lanes of the active tab,
    with a vertical scroll bar beside the lanes and a bottom strip of zoom sliders and the horizontal
    scroll bar. It owns the scroll offsets (copied into the ruler and the lanes), the wheel rules and
    the mapping between visual rows and tracks; the zoom itself is shared (TimelineGeometry.h). */
class TimelineComponent : public juce::Component,
                          private juce::ScrollBar::Listener
{
public:
    TimelineComponent (EditContext& context, WindowRequests& windows);
    /** Over the main component, which is both. */
    explicit TimelineComponent (MainComponent& owner);
    ~TimelineComponent() override;

    /** Re-clamps the scrolling, pushes it into the ruler and the lanes, and repaints the tab bar,
        the ruler and the lanes. */
    void refresh();
    /** Gives the lanes the mouse cursor of the main component's edit tool. */
    void updateEditToolCursor();
    void scrollByPixels (int dx, int dy);
    /** Ends a gesture of the ruler and the lanes as its release would. The hub calls it before undo,
        redo, a new or opened song, a backup restore and a tab switch, so no drag writes into the
        changed song. */
    void endGesture();
    /** Ctrl (or Cmd) with Shift: row height; Ctrl or Alt: horizontal zoom around the pointer;
        otherwise scrolling (Shift turns the vertical wheel horizontal). */
    void handleWheelInput (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel);

    /** The track shown in a row of the lanes, or -1 outside the rows. */
    int visualRowToTrackIndex (int row) const;
    /** The row that shows the track, or -1 when the active tab does not show it. */
    int trackIndexToVisualRow (int trackIndex) const;
    std::vector<int> getVisibleTrackIndices() const;

    /** The zoom sliders' handlers: 0..1 onto 0.005..1.0 pixels per tick (logarithmic) and onto
        rows of 56..160 pixels. */
    void applyZoomNormalized (double value);
    void applyVZoomNormalized (double value);
    /** Sets the sliders from the shared zoom without notifying. */
    void syncZoomSlider();
    void syncVZoomSlider();

    /** Clamps, pushes the offsets into the ruler and the lanes, and updates the scroll bars. */
    void updateScroll();
    void clampScrollToContent();
    void syncScrollBars();

    int getScrollX() const noexcept    { return scrollX; }
    int getScrollY() const noexcept    { return scrollY; }
    int getMaxScrollX() const noexcept { return maxScrollX; }
    int getMaxScrollY() const noexcept { return maxScrollY; }

    TimelineTabBarComponent& getTabBar() noexcept   { return tabBar; }
    ToolStripComponent& getToolStrip() noexcept     { return toolStrip; }
    RulerComponent& getRuler() noexcept             { return ruler; }
    ArrangementComponent& getArrangement() noexcept { return arrangement; }
    juce::ScrollBar& getHorizontalScrollBar() noexcept { return horizontalScrollBar; }
    juce::ScrollBar& getVerticalScrollBar() noexcept   { return verticalScrollBar; }
    juce::Slider& getZoomSlider() noexcept          { return zoomSlider; }
    juce::Slider& getVZoomSlider() noexcept         { return vZoomSlider; }

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    /** A hidden view ends its gesture: a press it no longer sees must not hold the playhead. */
    void visibilityChanged() override;

private:
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;
    /** Sets a new row height, keeping the rows at the top of the lanes in place. */
    void setTrackHeight (int height);

    EditContext& context;
    TimelineTabBarComponent tabBar;
    ToolStripComponent toolStrip;
    RulerComponent ruler;
    ArrangementComponent arrangement;
    juce::ScrollBar horizontalScrollBar { false }, verticalScrollBar { true };
    juce::Slider zoomSlider, vZoomSlider;
    int scrollX = 0, scrollY = 0;
    bool updatingScrollBars = false;
    int maxScrollX = 0, maxScrollY = 0;

    JUCE_DECLARE_NON_COPYABLE (TimelineComponent)
};
