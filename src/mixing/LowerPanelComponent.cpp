/*
 * Draws and drives a tabbed panel that builds its three pages up front and shows one of them. A
 * press on a tab goes through selectTab, which switches the page and redraws, while construction
 * and layout call setSelectedTab directly. Mouse moves maintain two hover states, one for the tabs
 * and one for the resize strip; the cursor and the painting read both, together with the resizing
 * flag. Whether the panel is docked is asked of the main component each time, and the answer gates
 * the strip, its drag and the handling of keys.
 */
#include "mixing/LowerPanelComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "main/MainComponent.h"

namespace
{
    struct TabSpec { int x, width; const char* english; const char* japanese; };
    // Each tab ends 2 pixels before the next one starts: the first covers x 12 to 135 and the
    // second begins at 138, so a point at x 136 belongs to no tab.
    const TabSpec kTabs[] = {
        { 12, 124, "MIDI Editor", "MIDIエディタ" },
        { 138, 104, "Mixer", "ミキサー" },
        { 244, 120, "Effects", "エフェクト" },
    };
    constexpr int kTabTop = 16, kTabHeight = 32;

    /** An arrow pointing up and to the right out of a corner bracket: "open elsewhere". */
    juce::Path popOutIcon()
    {
        juce::Path path;
        path.startNewSubPath (4.0f, 6.0f);
        path.lineTo (2.0f, 6.0f);
        path.lineTo (2.0f, 14.0f);
        path.lineTo (10.0f, 14.0f);
        path.lineTo (10.0f, 12.0f);
        path.startNewSubPath (7.0f, 9.0f);
        path.lineTo (14.0f, 2.0f);
        path.startNewSubPath (9.0f, 2.0f);
        path.lineTo (14.0f, 2.0f);
        path.lineTo (14.0f, 7.0f);
        juce::Path stroked;
        // A ShapeButton fills its path, and the bracket and arrow are open lines, so they are
        // converted to the outline of a 1.6 wide stroke that can be filled.
        juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroked, path);
        return stroked;
    }
}

LowerPanelComponent::LowerPanelComponent (MainComponent& mainComponent)
    : owner (mainComponent), pianoRoll (mainComponent), mixerPage (mainComponent), effectsPage (mainComponent),
      popOutButton ("popOut", Theme::textSecondary, Theme::textBright, Theme::accentLight)
{
    // The pages are added hidden, and setSelectedTab at the end shows the first. The casts give
    // the braced list a single element type, without which the loop would not compile.
    for (juce::Component* page : { (juce::Component*) &pianoRoll, (juce::Component*) &mixerPage, (juce::Component*) &effectsPage })
        addChildComponent (page);

    popOutButton.setShape (popOutIcon(), false, true, false);
    popOutButton.setTooltip (L10n::text ("Pop out into a separate window", "別ウィンドウ化"));
    popOutButton.onClick = [this] { owner.toggleLowerPanelDetached(); };
    addAndMakeVisible (popOutButton);
    // Not selectTab, which would also refresh the piano roll during construction.
    setSelectedTab (0);
}

bool LowerPanelComponent::isDocked() const
{
    return ! owner.isLowerPanelDetached();
}

void LowerPanelComponent::setSelectedTab (int tab)
{
    // The clamped value is what gets stored, so a request for 5 shows page 2. The tab row is not
    // repainted here; selectTab does that.
    selectedTab = juce::jlimit (0, 2, tab);
    pianoRoll.setVisible (selectedTab == 0);
    mixerPage.setVisible (selectedTab == 1);
    effectsPage.setVisible (selectedTab == 2);
}

juce::Rectangle<int> LowerPanelComponent::getTabBounds (int index)
{
    const auto& tab = kTabs[juce::jlimit (0, 2, index)];
    return { tab.x, kTabTop, tab.width, kTabHeight };
}

int LowerPanelComponent::tabAt (juce::Point<int> point)
{
    // The point (140, 20) gives 1. Rectangles exclude their right and bottom edges, so rows 16 to
    // 47 count and row 48 does not.
    for (int i = 0; i < 3; ++i)
        if (getTabBounds (i).contains (point))
            return i;
    return -1;
}

void LowerPanelComponent::selectTab (int tab)
{
    setSelectedTab (tab);
    // Tests the stored page, not the argument, which may have been clamped. A press on the tab
    // already shown comes here too and refreshes the piano roll again.
    if (selectedTab == 0)
        pianoRoll.refresh();
    mixerPage.repaint();
    effectsPage.repaint();
    repaint();
}

//==============================================================================
void LowerPanelComponent::updateCursor()
{
    // The resizing flag keeps the resize cursor when a drag carries the pointer off the strip.
    if (resizeStripHovered || resizing)
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    else if (hoveredTab >= 0)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void LowerPanelComponent::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const bool overStrip = isDocked() && getLocalBounds().contains (p) && p.y < juce::jmin (getHeight(), 12);
    // The strip is settled before the tabs because the tab step reads resizeStripHovered to decide
    // whether the cursor is its to change. The strip ends at y 12 and the tabs begin at 16, so the
    // pointer is never on both.
    if (overStrip != resizeStripHovered)
    {
        resizeStripHovered = overStrip;
        updateCursor();
        repaint (getStripArea());
    }

    const int tab = tabAt (p);
    if (tab == hoveredTab)
        return;
    hoveredTab = tab;
    if (! resizeStripHovered && ! resizing)
        updateCursor();
    repaint();
}

void LowerPanelComponent::mouseExit (const juce::MouseEvent&)
{
    // A drag keeps its highlight and cursor even when the pointer leaves the panel.
    if (resizing)
        return;
    if (hoveredTab != -1)
    {
        hoveredTab = -1;
        updateCursor();
        repaint();
    }
    if (resizeStripHovered)
    {
        resizeStripHovered = false;
        updateCursor();
        repaint (getStripArea());
    }
}

void LowerPanelComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    if (isDocked() && getStripArea().contains (p))
    {
        resizing = resizeStripHovered = true;
        // The drag is measured from this height, so it must be taken before the first mouseDrag.
        dragStartHeight = owner.getLowerPanelHeight();
        updateCursor();
        repaint (getStripArea());
        return;
    }

    if (const int tab = tabAt (p); tab >= 0)
        selectTab (tab);
}

void LowerPanelComponent::mouseDrag (const juce::MouseEvent& e)
{
    // Drags that began on a tab also arrive here, with resizing false. With a start height of 300,
    // moving up 40 pixels gives a distance of -40 and asks for 340.
    if (! resizing || ! isDocked())
        return;
    // Dragging up makes the panel taller; the main component clamps and lays the window out.
    owner.setLowerPanelHeight (dragStartHeight - e.getDistanceFromDragStartY());
}

void LowerPanelComponent::mouseUp (const juce::MouseEvent&)
{
    // resizeStripHovered is left alone, so the strip stays lit until a later move or exit finds
    // the pointer elsewhere.
    resizing = false;
    updateCursor();
    repaint (getStripArea());
}

bool LowerPanelComponent::keyPressed (const juce::KeyPress& key)
{
    // Returning false when docked lets JUCE offer the key to the parent components.
    if (! isDocked())
        return owner.keyPressed (key);
    return false;
}

void LowerPanelComponent::resized()
{
    // Leaves 56 pixels above for the strip and tabs and 6 on the other sides: a height of 300
    // gives a page 238 high, ending at 294.
    const auto pageArea = juce::Rectangle<int> (6, 56, juce::jmax (0, getWidth() - 12), juce::jmax (0, getHeight() - 62));
    for (juce::Component* page : { (juce::Component*) &pianoRoll, (juce::Component*) &mixerPage, (juce::Component*) &effectsPage })
        page->setBounds (pageArea);
    setSelectedTab (selectedTab);
    // At the right end of the tab band, clear of the tabs.
    popOutButton.setBounds (juce::jmax (getTabBounds (2).getRight() + 8, getWidth() - 44), 22, 20, 20);
}

//==============================================================================
void LowerPanelComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (Theme::bgDarker);

    if (isDocked())
    {
        const auto strip = getStripArea();
        const bool active = resizeStripHovered || resizing;
        g.setColour (juce::Colours::white.withAlpha (active ? 0.11f : 0.055f));
        g.fillRect (strip);
        const int gripWidth = active ? 156 : 104;
        const int gripHeight = active ? 3 : 2;
        g.setColour (active ? Theme::textSecondary.withAlpha (0.78f) : Theme::textDim.withAlpha (0.48f));
        g.fillRoundedRectangle ((float) (w / 2 - gripWidth / 2), (float) (strip.getHeight() / 2 - 1), (float) gripWidth,
                                (float) gripHeight, 1.5f);
    }

    // The band normally covers rows 12 to 49, and its hairline takes the last of them. A panel too
    // short for that gets a shorter band, down to nothing.
    const int bandHeight = juce::jmin (juce::jmax (0, h - 12), 38);
    g.setColour (Theme::bgTab);
    g.fillRect (0, 12, w, bandHeight);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.fillRect (0, 11 + bandHeight, w, 1);

    for (int i = 0; i < 3; ++i)
    {
        const auto tab = getTabBounds (i);
        const auto x = (float) tab.getX(), tw = (float) tab.getWidth();
        const bool selected = i == selectedTab;
        const bool hovered = i == hoveredTab;
        // Selection is tested before hover, so the selected tab keeps its look under the pointer
        // and gains only a brighter outline.
        if (selected)
        {
            g.setColour (Theme::bgTabActive);
            g.fillRoundedRectangle (x, 16.0f, tw, 32.0f, 4.0f);
            g.setColour (juce::Colours::white.withAlpha (hovered ? 0.16f : 0.10f));
            g.drawRoundedRectangle (x + 0.5f, 16.5f, tw - 1.0f, 31.0f, 4.0f, 1.0f);
            // A soft, wider glow goes down first, and the 2 pixel accent line is drawn over its
            // middle.
            g.setColour (Theme::accentWarm.withAlpha (0.26f));
            g.fillRoundedRectangle (x + 9.5f, 43.5f, tw - 19.0f, 5.0f, 2.5f);
            g.setGradientFill (juce::ColourGradient (Theme::accentWarm, x + 12.0f, 46.0f, Theme::accentWarmBright, x + tw - 12.0f, 46.0f, false));
            g.fillRoundedRectangle (x + 12.0f, 45.0f, tw - 24.0f, 2.0f, 1.0f);
        }
        else if (hovered)
        {
            g.setColour (Theme::accentLight.withAlpha (0.14f));
            g.drawRoundedRectangle (x + 0.5f, 18.5f, tw - 1.0f, 27.0f, 5.0f, 1.0f);
            g.setColour (juce::Colours::white.withAlpha (0.055f));
            g.fillRoundedRectangle (x + 2.0f, 20.0f, tw - 4.0f, 24.0f, 3.0f);
            g.setColour (Theme::bgSection.brighter (0.16f));
            g.fillRoundedRectangle (x + 1.0f, 19.0f, tw - 2.0f, 26.0f, 4.0f);
            g.setColour (juce::Colours::white.withAlpha (0.22f));
            g.drawRoundedRectangle (x + 1.5f, 19.5f, tw - 3.0f, 25.0f, 4.0f, 1.0f);
            g.setColour (Theme::accentLight.withAlpha (0.55f));
            g.fillRect (x + 14.0f, 45.0f, tw - 28.0f, 2.0f);
        }
        else
        {
            g.setColour (Theme::field.withAlpha (0.58f));
            g.fillRoundedRectangle (x + 1.0f, 19.0f, tw - 2.0f, 26.0f, 4.0f);
            g.setColour (juce::Colours::white.withAlpha (0.045f));
            g.drawRoundedRectangle (x + 1.5f, 19.5f, tw - 3.0f, 25.0f, 4.0f, 1.0f);
        }

        g.setFont (Theme::fontOptions (13.0f, selected ? 1 : 0));
        g.setColour (selected || hovered ? Theme::textBright : Theme::textSecondary);
        g.drawText (L10n::text (kTabs[i].english, kTabs[i].japanese),
                    juce::Rectangle<int> (tab.getX() + 10, 16, juce::jmax (0, tab.getWidth() - 20), 32), juce::Justification::centred, true);
    }
}
