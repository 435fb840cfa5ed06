#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class MainComponent;
struct TrackFxSlot;

/** The effects rack of one target, the master bus or the selected track: rows of cards (the
    built-in effects with an on/off switch, then the insert plug-ins with a switch, a remove button
    and their editor), a "+" panel that adds a plug-in, and a sidebar that chooses the target among
    the master and the active tab's tracks (the tracks the selection can hold).
    Inserts are added, removed, bypassed and opened through the inspector; the built-in switches
    are edited here. It reads the song afresh on every paint. Message thread only. */
class EffectsWorkspaceComponent : public juce::Component,
                                  private juce::ScrollBar::Listener
{
public:
    explicit EffectsWorkspaceComponent (MainComponent& owner);
    ~EffectsWorkspaceComponent() override;

    struct Layout
    {
        juce::Rectangle<int> sidebar, addButton, horizontalBar, verticalBar, viewport, content;
        /** Cards per row: as many as the viewport holds whole, at least one. */
        int columns = 1;
    };

    /** The areas at the current size and target (content grows with the card count). */
    Layout getLayout() const;
    /** The number of cards of the current target. */
    int getCardCount() const;
    /** Card i in page coordinates at the current scroll. */
    juce::Rectangle<int> getCardBounds (int index) const;

    /** A line of text a card draws: what it says, in which font, in which area of the page. */
    struct CardLine
    {
        juce::String text;
        juce::Font font;
        juce::Rectangle<int> area;
    };
    /** The line under insert card i's name, left of its switch: "Missing" when no plug-in plays the
        slot, else "Open". */
    CardLine getInsertStatusLine (int index) const;

    bool isShowingMaster() const noexcept { return showingMaster; }
    /** Shows the master bus (true) or the selected track, as the sidebar's rows do; the cards
        scroll back to the first when the target changes. */
    void setShowingMaster (bool master);
    int getScrollX() const noexcept { return scrollX; }
    int getScrollY() const noexcept { return scrollY; }
    int getSidebarScroll() const noexcept { return sidebarScroll; }
    /** The tracks the sidebar lists below the master, in the active tab's order. */
    std::vector<int> getSidebarTracks() const;
    /** The sidebar row at a point: 0 the master, k + 1 the k-th of getSidebarTracks(); -1 for none. */
    int findSidebarRowAt (juce::Point<int> point) const;
    juce::ScrollBar& getHorizontalScrollBar() noexcept { return horizontalBar; }
    juce::ScrollBar& getVerticalScrollBar() noexcept { return verticalBar; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    MainComponent& owner;
    juce::ScrollBar horizontalBar { false }, verticalBar { true };
    bool showingMaster = false;
    int scrollX = 0, scrollY = 0;
    /** How far the sidebar's rows are scrolled, pixels. */
    int sidebarScroll = 0;
    int hoveredCard = -1;
    /** 0 none, 1 the switch, 2 the remove button, 3 the rest of the card. */
    int hoveredPart = 0;
    bool addHovered = false;

    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;
    /** Clamps both offsets to the content and brings the bars in line with them. */
    void updateScrollBars (const Layout& layout);
    /** The card under a point and its part (1 switch, 2 remove, 3 body); -1 for none. */
    int findCardAt (juce::Point<int> point, int& part) const;
    bool hasTrackTarget() const;
    /** The number of built-in cards ahead of the inserts: 2 for the master, 4 for a track. */
    int builtInCount() const noexcept { return showingMaster ? 2 : 4; }
    void toggleBuiltIn (int card);
    void pressInsert (int slot, int part);

    void drawSidebar (juce::Graphics&, juce::Rectangle<int> sidebar);
    void drawAddButton (juce::Graphics&, juce::Rectangle<int> button);
    void drawInspectorEffectButton (juce::Graphics&, juce::Rectangle<int> card, const juce::String& label, bool enabled, int index);
    /** True when no plug-in plays the slot of insert card i: the card says so and never shows it on. */
    bool isInsertMissing (int index) const;
    void drawInsertEffectCard (juce::Graphics&, const TrackFxSlot& slot, int index);
    void drawOnOffSwitch (juce::Graphics&, juce::Rectangle<int> bounds, bool on, bool hovered);

    JUCE_DECLARE_NON_COPYABLE (EffectsWorkspaceComponent)
};
