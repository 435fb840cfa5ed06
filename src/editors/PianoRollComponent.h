#pragma once

#include "editors/NoteGridComponent.h"
#include "editors/NoteToolStripComponent.h"
#include "editors/PianoKeyboardComponent.h"
#include "editors/VelocityLaneComponent.h"
#include "editors/WindowRequests.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The horizontal piano roll of the selected track and clip: tool strip, control
    row (track chooser, "Vertical", "Ghost", grid, amount, "Quantize..."), a ruler that seeks, the
    keyboard, the note grid, the velocity lane and two thin scroll bars. It owns the scroll offsets
    and the horizontal zoom and pushes them into its children. */
class PianoRollComponent : public juce::Component,
                           private juce::ScrollBar::Listener
{
public:
    PianoRollComponent (EditContext& context, WindowRequests& windows);
    /** Over the main component, which is both. */
    explicit PianoRollComponent (MainComponent& owner);
    ~PianoRollComponent() override;

    /** The ruler's band, from the component's top. */
    static constexpr int kRulerTop = 56, kRulerHeight = 24;

    /** Follows the selected track and clip (scrolling to the clip only when the selection changed
        and no ViewHold lives), refills the track chooser and repaints. */
    void refresh();

    /** While one lives, a change of the selected clip leaves the view where it is: a clip made by
        the user's own gesture in the roll (a note drawn, a chord or paste where no clip was). */
    class ViewHold
    {
    public:
        explicit ViewHold (PianoRollComponent& roll) : held (roll.viewHolds) { ++held; }
        ~ViewHold() { --held; }

    private:
        int& held;
        JUCE_DECLARE_NON_COPYABLE (ViewHold)
    };
    /** Repaints what shows the playhead (the ruler, the grid and the lane). */
    void refreshPlayhead();
    /** Refreshes and scrolls so that `focusTick`, relative to the selected clip's start, lies 40
        pixels from the left edge (a negative tick: only to the clip). */
    void refreshAndScrollTo (int focusTick);
    /** The quantise box for the grid's selected notes, or the clip-wide one when none is selected. */
    void showQuantizeDialog();

    void syncScrollBars();
    /** Holds both offsets at 0 or more, pushes them into the children and repaints. */
    void applyScrollOffsets();
    void scrollByPixels (int dx, int dy);
    void refreshTrackCombo();

    /** The song's width (at least 64 quarters) in pixels at the current zoom. */
    float getTotalContentWidth() const;
    int getTotalContentHeight() const;
    int getSelectedClipStartTick() const;
    int getSuggestedScrollXForSelectedClip() const;
    int getSuggestedScrollYForSelectedClip() const;
    /** Moves the playhead to the tick under x (container coordinates) and spreads the change. */
    void seekRulerToX (int x);

    int getScrollX() const noexcept          { return scrollX; }
    int getScrollY() const noexcept          { return scrollY; }
    float getPixelsPerTick() const noexcept  { return pixelsPerTick; }
    /** Scroll offsets and zoom as a view would set them (held to their ranges and pushed into the children). */
    void setView (int newScrollX, int newScrollY, float newPixelsPerTick);

    NoteGridComponent& getNoteGrid() noexcept             { return grid; }
    NoteToolStripComponent& getToolStrip() noexcept       { return toolStrip; }
    PianoKeyboardComponent& getKeyboard() noexcept        { return keyboard; }
    VelocityLaneComponent& getVelocityLane() noexcept     { return velocityLane; }
    juce::ComboBox& getTrackChooser() noexcept            { return trackCombo; }
    juce::ComboBox& getGridSelector() noexcept            { return gridCombo; }
    juce::Slider& getAmountSlider() noexcept              { return amountSlider; }
    juce::Label& getGridLabel() noexcept                  { return gridLabel; }
    juce::Label& getAmountLabel() noexcept                { return amountLabel; }
    juce::TextButton& getVerticalButton() noexcept        { return verticalButton; }
    juce::TextButton& getGhostButton() noexcept           { return ghostButton; }
    juce::TextButton& getQuantizeButton() noexcept        { return quantizeButton; }
    bool isRulerDragging() const noexcept                 { return rulerDragging; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    EditContext& context;
    WindowRequests& windows;
    NoteToolStripComponent toolStrip;
    PianoKeyboardComponent keyboard;
    NoteGridComponent grid;
    VelocityLaneComponent velocityLane;
    juce::ComboBox trackCombo;
    juce::TextButton verticalButton, ghostButton;
    juce::Label gridLabel;
    juce::ComboBox gridCombo;
    juce::Slider amountSlider;
    juce::Label amountLabel;
    juce::TextButton quantizeButton;
    juce::ScrollBar horizontalBar { false }, verticalBar { true };

    int scrollX = 0, scrollY = 0;
    int lastTrack = -999, lastClip = -999;
    juce::String lastClipId;
    int viewHolds = 0;
    bool centreNotesWhenSized = false;
    /** The song resolution the grid's snap was last set from. */
    int snapPpq = 0;
    bool syncingScrollBars = false;
    bool rulerDragging = false;
    float pixelsPerTick = 0.08f;

    /** The selected track's and clip's ids, which tell a clip of another song at the same place apart. */
    juce::String selectedClipId() const;
    void buildControls();
    void layoutControlRow (int width);
    /** Sets the grid's snap from the grid selector and the song's resolution. */
    void applyGridSelection();
    /** The grid in ticks of a Grid box item at the song's resolution. */
    int gridTicksOfItem (int itemId) const;
    /** Shows in the Grid box the grid the note grid snaps to (its keys and menu choose it too). */
    void showGridInBox();
    void trackChosen();
    void pushOffsets();
    /** Left edge and width of the ruler's time span (the grid's). */
    int rulerLeft() const;
    int rulerWidth() const;
    void paintRuler (juce::Graphics&);
    void zoomHorizontally (float delta, int anchorX);
    void zoomVertically (float delta, int anchorY);
    /** Lets go of the playhead after a ruler press, however the press ends. */
    void endRulerDrag();
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;

    /** Ends a ruler press when the piano roll stops showing (it, or a parent, hidden or removed):
        its release would never arrive, and a held playhead keeps playback silent. */
    struct RulerReleaseWatcher : juce::ComponentMovementWatcher
    {
        explicit RulerReleaseWatcher (PianoRollComponent& roll) : juce::ComponentMovementWatcher (&roll), owner (roll) {}
        using juce::ComponentMovementWatcher::componentMovedOrResized;
        using juce::ComponentMovementWatcher::componentVisibilityChanged;
        void componentMovedOrResized (bool, bool) override {}
        void componentPeerChanged() override;
        void componentVisibilityChanged() override;
        PianoRollComponent& owner;
    };
    RulerReleaseWatcher rulerReleaseWatcher { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollComponent)
};
