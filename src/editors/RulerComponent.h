#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The bar ruler above the lanes. Its horizontal scroll offset is a copy the timeline view writes. */
class RulerComponent : public juce::Component
{
public:
    explicit RulerComponent (MainComponent& owner);

    void setScrollX (int x) noexcept { scrollX = x; }
    int getScrollX() const noexcept  { return scrollX; }

    void paint (juce::Graphics&) override;

private:
    [[maybe_unused]] MainComponent& owner;
    int scrollX = 0;

    JUCE_DECLARE_NON_COPYABLE (RulerComponent)
};
