#include "settings/BackupBrowserComponent.h"

#include "app/foundation/Theme.h"
#include "main/PlaceholderLook.h"

BackupBrowserComponent::BackupBrowserComponent (MainComponent& mainComponent) : owner (mainComponent) {}

void BackupBrowserComponent::showForCurrentProject()
{
    setVisible (true);
}

void BackupBrowserComponent::paint (juce::Graphics& g)
{
    PlaceholderLook::paint (g, getLocalBounds(), "BackupBrowserComponent", Theme::bgDarker);
}
