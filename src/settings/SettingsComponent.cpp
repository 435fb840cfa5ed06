#include "settings/SettingsComponent.h"

#include "app/foundation/Theme.h"
#include "main/PlaceholderLook.h"

SettingsComponent::SettingsComponent (MainComponent& mainComponent, int startPage)
    : owner (mainComponent), page (juce::jlimit (0, 3, startPage))
{
    setSize (1180, 780);
}

void SettingsComponent::paint (juce::Graphics& g)
{
    PlaceholderLook::paint (g, getLocalBounds(), "SettingsComponent (page " + juce::String (page) + ")", Theme::bgDarkest);
}
