#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look the four built-in effect editors share: their colours, fonts, side bar and control
// styles, and the value formats more than one of them shows.
namespace EffectEditorLook
{
    inline const juce::Colour background { 0xff141416 };
    inline const juce::Colour outline { 0xff2c2c34 };
    inline const juce::Colour gridLine { 0xff1e1e28 };
    inline const juce::Colour dimText { 0xff8a8a90 };
    inline const juce::Colour headingText { 0xff585860 };
    inline const juce::Colour boxFill { 0xff101014 };

    /** The editors' font: the interface face at any height (the meter scale uses 9 px). */
    juce::Font lf (float size, bool bold);

    /** The whole content in the editors' background colour. */
    void paintBackground (juce::Graphics& g, int width, int height);
    /** The header band across the top (compressor, reverb and delay). */
    void paintHeaderBand (juce::Graphics& g, int width);
    /** The preset side bar along the right edge, its heading at `headingY`. */
    void paintSideBar (juce::Graphics& g, int width, int height, const juce::String& heading, int headingY);

    void stylePresetButton (juce::TextButton& button);
    void styleResetButton (juce::TextButton& button);
    void styleApplyButton (juce::TextButton& button, juce::Colour colour);
    /** A continuous horizontal slider without a text box, in the given track colour. */
    void styleSlider (juce::Slider& slider, juce::Colour trackColour);
    void styleValueLabel (juce::Label& label);
    /** The effect's on/off switch in the editor's header: a toggle that reads ON or OFF. */
    void stylePowerButton (juce::TextButton& button, juce::Colour onColour);
    /** Sets the switch without a click, its text following. */
    void showPower (juce::TextButton& button, bool on);
    /** Where the switch sits: the left of the header band. */
    inline const juce::Rectangle<int> powerButtonBounds { 10, 10, 76, 26 };

    /** trunc(value × 100) as a whole percentage; a stored float just below a round value (0.7f is
        0.69999…) still reads as that value. */
    int percentOf (double value);
    /** "+" for zero and above, then one decimal: "+0.0", "-2.5". */
    juce::String signedOneDecimal (double value);
}
