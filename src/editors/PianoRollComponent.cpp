#include "editors/PianoRollComponent.h"

#include "app/foundation/Theme.h"
#include "main/PlaceholderLook.h"

PianoRollComponent::PianoRollComponent (MainComponent& mainComponent) : owner (mainComponent) {}

void PianoRollComponent::refresh()
{
    repaint();
}

void PianoRollComponent::refreshPlayhead()
{
    repaint();
}

void PianoRollComponent::refreshAndScrollTo (int)
{
    refresh();
}

void PianoRollComponent::paint (juce::Graphics& g)
{
    PlaceholderLook::paint (g, getLocalBounds(), "PianoRollComponent", Theme::bgEditor);
}
