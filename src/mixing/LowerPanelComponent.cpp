#include "mixing/LowerPanelComponent.h"

#include "app/foundation/Theme.h"
#include "main/PlaceholderLook.h"

LowerPanelComponent::LowerPanelComponent (MainComponent& mainComponent)
    : owner (mainComponent), pianoRoll (mainComponent), mixerPage (mainComponent), effectsPage (mainComponent)
{
    for (juce::Component* page : { (juce::Component*) &pianoRoll, (juce::Component*) &mixerPage, (juce::Component*) &effectsPage })
        addChildComponent (page);
    setSelectedTab (0);
}

void LowerPanelComponent::setSelectedTab (int tab)
{
    selectedTab = juce::jlimit (0, 2, tab);
    pianoRoll.setVisible (selectedTab == 0);
    mixerPage.setVisible (selectedTab == 1);
    effectsPage.setVisible (selectedTab == 2);
}

void LowerPanelComponent::paint (juce::Graphics& g)
{
    PlaceholderLook::paint (g, getLocalBounds(), "LowerPanelComponent", Theme::bgDarker);
}

void LowerPanelComponent::resized()
{
    // Below the resize strip and the tab band, as the panel will lay out its pages.
    const auto pageArea = juce::Rectangle<int> (6, 56, juce::jmax (0, getWidth() - 12), juce::jmax (0, getHeight() - 62));
    for (juce::Component* page : { (juce::Component*) &pianoRoll, (juce::Component*) &mixerPage, (juce::Component*) &effectsPage })
        page->setBounds (pageArea);
}
