#include "settings/ShortcutListComponent.h"

#include "app/foundation/Theme.h"
#include "main/PlaceholderLook.h"

ShortcutListComponent::ShortcutListComponent()
{
    setSize (520, 560);
}

void ShortcutListComponent::paint (juce::Graphics& g)
{
    PlaceholderLook::paint (g, getLocalBounds(), "ShortcutListComponent", Theme::bgDarker);
}
