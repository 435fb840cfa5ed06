#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws the toolbar's controls. One instance serves every control; each control picks its drawing
    with component properties:
    - "toolbarStyle": "menu" (flat until hovered), "transport" or "compact" (raised body);
    - "transportIcon": "play", "pause", "stop", "record", "loop", "undo" or "redo" in place of text;
    - "toolbarGlyph": "gear" or "export" before the text;
    - "thinToolbarSlider": true for the thin horizontal slider.
    Every icon is a path computed from the control's bounds; colours come from the control's own
    colour ids. */
class ToolbarLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;

private:
    /** False when the button's "transportIcon" names none of the seven icons. */
    bool drawTransportIcon (juce::Graphics&, juce::TextButton&);
    void drawGlyphAndText (juce::Graphics&, juce::TextButton&);
};

/** The one shared instance, created on first use and destroyed at exit: every control using it is
    detached from it before the control is destroyed. */
ToolbarLookAndFeel& getToolbarLookAndFeel();
