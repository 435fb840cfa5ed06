#include "editors/ResponsivePianoRollComponent.h"

#include "app/foundation/Theme.h"
#include "main/PlaceholderLook.h"

ResponsivePianoRollComponent::ResponsivePianoRollComponent (MainComponent& mainComponent) : owner (mainComponent) {}

void ResponsivePianoRollComponent::refresh()
{
    repaint();
}

void ResponsivePianoRollComponent::startPractice()
{
    practiceMode = true;
}

void ResponsivePianoRollComponent::stopPractice()
{
    practiceMode = false;
}

bool ResponsivePianoRollComponent::keyPressed (const juce::KeyPress&)
{
    return false;
}

void ResponsivePianoRollComponent::timerCallback()
{
    repaint();
}

void ResponsivePianoRollComponent::paint (juce::Graphics& g)
{
    PlaceholderLook::paint (g, getLocalBounds(), "ResponsivePianoRollComponent", Theme::bgDarkest);
}
