#include "editors/PianoRollComponent.h"

PianoRollComponent::PianoRollComponent (MainComponent& mainComponent) : owner (mainComponent), grid (mainComponent)
{
    addAndMakeVisible (grid);
}

void PianoRollComponent::refresh()
{
    grid.repaint();
}

void PianoRollComponent::refreshPlayhead()
{
    grid.repaint();
}

void PianoRollComponent::refreshAndScrollTo (int)
{
    refresh();
}

void PianoRollComponent::scrollByPixels (int dx, int dy)
{
    grid.scrollX = juce::jmax (0, grid.scrollX + dx);
    grid.scrollY = juce::jmax (0, grid.scrollY + dy);
    grid.repaint();
}

void PianoRollComponent::resized()
{
    grid.setBounds (getLocalBounds());
}
