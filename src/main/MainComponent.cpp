#include "main/MainComponent.h"

MainComponent::MainComponent()
{
    setSize (1600, 994);
}

MainComponent::~MainComponent() = default;

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1f24));
}
