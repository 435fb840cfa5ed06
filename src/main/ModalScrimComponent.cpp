/*
 * Fills itself with 45% black, so what lies beneath stays visible.
 */
#include "main/ModalScrimComponent.h"

ModalScrimComponent::ModalScrimComponent()
{
    setInterceptsMouseClicks (true, false);
}

void ModalScrimComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.45f));
}
