#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The inspector's look, set on the inspector so every control inherits it. It holds no state and
    sets no colours: each text button picks its drawing through component properties and brings its
    own colours.
    - "inspectorStyle": "effectCard" (status stripe, name and on/off switch, or a lamp when short), "compactCta",
      "toggle", anything else (or none) a plain button;
    - "trackStateIcon": "mute" or "solo" draws the track-state button in place of the text;
    - "trackStateActive": the state that track-state button shows.
    Horizontal sliders get a thin track filled from the left (from the centre for a range around
    zero) and a round thumb; vertical sliders a fader with a scale and a cap. */
class InspectorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;

    /** The height below which an effect card has no room for its switch and caption: it then shows
        its name and a lamp, lit when the effect is on. */
    static constexpr int fullEffectCardHeight = 58;

private:
    void drawEffectCard (juce::Graphics&, juce::TextButton&, juce::Colour textColour);
};

/** The one shared instance, created on first use and destroyed at exit: every control using it is
    detached from it before the control is destroyed. */
InspectorLookAndFeel& getInspectorLookAndFeel();
