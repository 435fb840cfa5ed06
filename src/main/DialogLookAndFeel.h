#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The button look of the track and instrument dialogs (add track, change instrument, templates),
    set on a dialog's content so that every button in it uses it. A button picks its style with
    the component property "dialogBtnStyle": "primary", "neutral", anything else (or nothing)
    draws it as secondary. The dialogs differ in the background (flat or gradient) and the size of
    the button text (large or small). Message thread only. */
class DialogLookAndFeel : public juce::LookAndFeel_V4
{
public:
    enum class Background { flat, gradient };
    enum class FontScale { large, small };
    enum class Style { primary, neutral, secondary };

    static constexpr const char* kStyleProperty = "dialogBtnStyle";

    DialogLookAndFeel (Background background, FontScale fontScale);
    ~DialogLookAndFeel() override;

    /** The style a button asked for through "dialogBtnStyle". */
    static Style styleOf (const juce::Component& button);
    /** Sets "dialogBtnStyle" ("primary", "neutral" or "secondary"). */
    static void setStyle (juce::Component& button, Style style);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    /** The factor of the button's height for its style and scale, held between the scale's limits. */
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    /** The button text on one line, centred, 10 px in from either side. */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

protected:
    /** The text colour of a button as it stands (toggled or not), dimmed when it is disabled. */
    static juce::Colour textColourOf (juce::TextButton& button);

private:
    void drawFlatBackground (juce::Graphics&, juce::Rectangle<float> area, juce::Colour base, Style style, bool enabled);
    void drawGradientBackground (juce::Graphics&, juce::Rectangle<float> area, juce::Colour base, Style style);

    const Background background;
    const FontScale fontScale;

    JUCE_DECLARE_NON_COPYABLE (DialogLookAndFeel)
};
