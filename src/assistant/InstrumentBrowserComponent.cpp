#include "assistant/InstrumentBrowserComponent.h"

#include "app/foundation/Theme.h"
#include "main/PlaceholderLook.h"

InstrumentBrowserComponent::InstrumentBrowserComponent (MainComponent& owner) : mainComponent (owner) {}

void InstrumentBrowserComponent::refreshEntries()
{
}

void InstrumentBrowserComponent::paint (juce::Graphics& g)
{
    PlaceholderLook::paint (g, getLocalBounds(), "InstrumentBrowserComponent", Theme::bgDarker);
}
