#pragma once

#include "editors/PianoRollComponent.h"
#include "mixing/EffectsWorkspaceComponent.h"
#include "mixing/MixerWorkspaceComponent.h"

class MainComponent;

/** The editor panel under the centre area: a piano roll (page 0), the mixer (page 1) and the
    effects rack (page 2) behind a row of tabs, one shown at a time. Docked, a strip along its top
    edge drags it taller or shorter; a button at the right of the tabs moves it into a window of
    its own and back. Its height belongs to the main component. */
class LowerPanelComponent : public juce::Component
{
public:
    explicit LowerPanelComponent (MainComponent& owner);

    PianoRollComponent& getPianoRoll() noexcept               { return pianoRoll; }
    MixerWorkspaceComponent& getMixerPage() noexcept          { return mixerPage; }
    EffectsWorkspaceComponent& getEffectsPage() noexcept      { return effectsPage; }
    juce::Button& getPopOutButton() noexcept                  { return popOutButton; }

    /** The page shown, 0..2. */
    int getSelectedTab() const noexcept                       { return selectedTab; }
    /** Shows page `tab` (clamped to 0..2) and hides the others. */
    void setSelectedTab (int tab);
    /** The tab whose hit region holds the point, or -1. */
    static int tabAt (juce::Point<int> point);
    /** Tab i's rectangle; the tabs do not depend on the panel's width. */
    static juce::Rectangle<int> getTabBounds (int index);
    bool isResizing() const noexcept                          { return resizing; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    /** Detached, the panel answers keys as the main window does; docked it takes none. */
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    MainComponent& owner;
    PianoRollComponent pianoRoll;
    MixerWorkspaceComponent mixerPage;
    EffectsWorkspaceComponent effectsPage;
    juce::ShapeButton popOutButton;
    int selectedTab = 0;
    int hoveredTab = -1;
    bool resizing = false;
    bool resizeStripHovered = false;
    int dragStartHeight = 300;

    bool isDocked() const;
    juce::Rectangle<int> getStripArea() const { return { 0, 0, getWidth(), juce::jmin (getHeight(), 12) }; }
    void selectTab (int tab);
    void updateCursor();

    JUCE_DECLARE_NON_COPYABLE (LowerPanelComponent)
};
