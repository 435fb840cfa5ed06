// MainComponent::LoadingOverlay: the layer that dims the window during a processor rebuild.
#include "main/MainComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"

namespace
{
    constexpr int kAnimationHz = 3;
}

MainComponent::LoadingOverlay::LoadingOverlay()
{
    // Nothing beneath it may be clicked while the processors are rebuilt.
    setInterceptsMouseClicks (true, false);
}

void MainComponent::LoadingOverlay::show (juce::Component& parent)
{
    setBounds (parent.getLocalBounds());
    parent.addAndMakeVisible (this);
    toFront (false);
    // A drag under way still lands on what lies beneath: its drop is an edit like any other, and
    // the rebuild it asks for follows this one.
    const auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    setInterceptsMouseClicks (container == nullptr || ! container->isDragAndDropActive(), false);
    animationTick = 0;
    startTimerHz (kAnimationHz);
}

void MainComponent::LoadingOverlay::hide()
{
    stopTimer();
    setVisible (false);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

juce::String MainComponent::LoadingOverlay::getText() const
{
    return L10n::text ("Loading", "読み込み中") + juce::String::repeatedString (".", animationTick % 4);
}

void MainComponent::LoadingOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.55f));
    g.setColour (juce::Colours::white);
    g.setFont (Theme::fontOptions (18.0f, 1));
    g.drawText (getText(), getLocalBounds(), juce::Justification::centred, false);
}

void MainComponent::LoadingOverlay::timerCallback()
{
    ++animationTick;
    repaint();
}
