/*
 * Styles and paints what the built-in effect editors have in common. The paint functions draw into
 * the Graphics they are handed and the style functions set colours and behaviour on controls the
 * caller owns, so nothing here keeps state between calls. The button styles all go through one
 * colouring helper, and the power switch gets its text and state from a single function, at
 * styling time and afterwards. The two number formats at the end turn stored values into label
 * text.
 */
#include "mixing/EffectEditorLook.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"

#include <cmath>

namespace EffectEditorLook
{
    juce::Font lf (float size, bool bold)
    {
        // The default family: the application's look-and-feel draws it with the embedded faces,
        // which hold the Japanese headings too.
        return juce::Font (size, bold ? juce::Font::bold : juce::Font::plain);
    }

    void paintBackground (juce::Graphics& g, int width, int height)
    {
        g.setColour (background);
        g.fillRect (0, 0, width, height);
    }

    // The band is 46 pixels high, and its bottom line takes the last row, 45, so content can start
    // at 46 without covering it.
    void paintHeaderBand (juce::Graphics& g, int width)
    {
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff101014), 0.0f, juce::Colour (0xff161618), 46.0f));
        g.fillRect (0, 0, width, 46);
        g.setColour (outline);
        g.drawHorizontalLine (45, 0.0f, (float) width);
    }

    // The bar is a fixed 160 pixels measured from the right edge, with the heading inset 8 pixels
    // on both sides: at a width of 720 the bar starts at 560 and the heading runs from 568 to 712.
    void paintSideBar (juce::Graphics& g, int width, int height, const juce::String& heading, int headingY)
    {
        g.setColour (juce::Colour (0xff111114));
        g.fillRect (width - 160, 0, 160, height);
        g.setColour (juce::Colour (0xff262630));
        g.drawVerticalLine (width - 160, 0.0f, (float) height);

        g.setColour (headingText);
        g.setFont (lf (11.0f, true));
        g.drawText (heading, width - 152, headingY, 144, 18, juce::Justification::centredLeft, true);
    }

    namespace
    {
        // Gives the text one colour for both toggle states; a button that needs another colour
        // while on must set it after this call, as the power switch does.
        void colourButton (juce::TextButton& button, juce::Colour fill, juce::Colour text)
        {
            button.setColour (juce::TextButton::buttonColourId, fill);
            button.setColour (juce::TextButton::textColourOffId, text);
            button.setColour (juce::TextButton::textColourOnId, text);
        }
    }

    void stylePresetButton (juce::TextButton& button)
    {
        colourButton (button, juce::Colour (0xff222228), juce::Colours::white);
    }

    void styleResetButton (juce::TextButton& button)
    {
        colourButton (button, juce::Colour (0xff222226), juce::Colour (0xffccccce));
    }

    void styleApplyButton (juce::TextButton& button, juce::Colour colour)
    {
        colourButton (button, colour, juce::Colours::white);
    }

    void styleSlider (juce::Slider& slider, juce::Colour trackColour)
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setColour (juce::Slider::backgroundColourId, outline);
        slider.setColour (juce::Slider::thumbColourId, Theme::sliderThumb);
        slider.setColour (juce::Slider::trackColourId, trackColour);
    }

    void styleValueLabel (juce::Label& label)
    {
        label.setFont (lf (12.0f, true));
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::textColourId, juce::Colour (0xffeeeeee));
        label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff1e1e26));
        label.setColour (juce::Label::outlineColourId, outline);
    }

    void stylePowerButton (juce::TextButton& button, juce::Colour onColour)
    {
        button.setComponentID ("power");
        button.setClickingTogglesState (true);
        // This has to come before the two on-state colours below, since it also sets the on-state
        // text colour and would overwrite the white.
        colourButton (button, juce::Colour (0xff2a2a30), juce::Colour (0xffaaaab0));
        button.setColour (juce::TextButton::buttonOnColourId, onColour);
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        button.setTooltip (L10n::text ("Switch this effect on or off", "このエフェクトのオン/オフを切り替えます"));
        showPower (button, false);
    }

    void showPower (juce::TextButton& button, bool on)
    {
        // No notification is sent, so showing a stored value does not run the button's click
        // handlers as if the user had switched the effect.
        button.setToggleState (on, juce::dontSendNotification);
        button.setButtonText (on ? L10n::text ("ON", "オン") : L10n::text ("OFF", "オフ"));
    }

    int percentOf (double value)
    {
        // The small addend lifts values that single precision left just under a whole percentage:
        // 0.7f gives 69.999999, which becomes 70.0001 and truncates to 70, while 0.499 still reads
        // as 49.
        return (int) std::trunc (value * 100.0 + 0.0001);
    }

    juce::String signedOneDecimal (double value)
    {
        return (value >= 0.0 ? "+" : "") + juce::String (value, 1);
    }
}
