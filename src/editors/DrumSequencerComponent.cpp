#include "editors/DrumSequencerComponent.h"

#include "app/foundation/Theme.h"
#include "main/PlaceholderLook.h"

DrumSequencerComponent::DrumSequencerComponent (MainComponent& mainComponent, int track)
    : owner (mainComponent), trackIndex (track)
{
    setSize (720, 348);
}

void DrumSequencerComponent::refresh()
{
    repaint();
}

void DrumSequencerComponent::paint (juce::Graphics& g)
{
    PlaceholderLook::paint (g, getLocalBounds(), "DrumSequencerComponent", Theme::bgEditor);
}
