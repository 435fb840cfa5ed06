#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// How a panel that is not built yet draws itself: its background, an outline and its name in
// small dim text, so that the window's layout reads in snapshots.
namespace PlaceholderLook
{
    void paint (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& name, juce::Colour background);
}
