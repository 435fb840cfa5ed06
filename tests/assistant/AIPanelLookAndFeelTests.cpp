/*
 * Checks the fonts and the painting that the panel's look and feel chooses for a button from the
 * properties set on it. PanelStyledButton sets those properties and attaches the shared look; the
 * tests then either ask the look for its font or paint the button and read single pixels. The
 * buttons carry no text, so the pixel at the centre shows the body alone.
 */
#include "app/foundation/Theme.h"
#include "assistant/AIPanelLookAndFeel.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

namespace
{
    /** A button drawn by the panel's look with the given style property (none when empty). */
    struct PanelStyledButton
    {
        explicit PanelStyledButton (const char* style, bool iconGlyph = false)
        {
            // An empty style leaves the property unset instead of storing an empty string, which
            // is how the test of the framework's own font gets its button.
            if (*style != 0)
                button.getProperties().set ("aiButtonStyle", style);
            if (iconGlyph)
                button.getProperties().set ("aiIconGlyph", true);
            // An opaque fill, so an alpha below 255 at the centre comes from the look and not from
            // the colour.
            button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3a3a40));
            button.setLookAndFeel (&AIPanelLookAndFeel::shared());
            button.setSize (80, 32);
        }

        // The button does not own the look, so it is detached from the shared object before it is
        // destroyed.
        ~PanelStyledButton() { button.setLookAndFeel (nullptr); }

        juce::TextButton button;
    };
}

TEST (AIPanelLookAndFeel, EachStyleHasItsFont)
{
    struct Case { const char* style; bool icon; float height; const char* weight; };
    // The rows fix an order of precedence: the tab style first, then the icon flag, then the
    // primary style. An unknown style gets the same font as a secondary button without an icon.
    const Case cases[] = {
        { "tab", false, 14.5f, "W6" },
        { "tab", true, 14.5f, "W6" },        // the tab style wins over the icon flag
        { "secondary", true, 22.0f, "W6" },  // a one-symbol button
        { "primary", false, 13.0f, "W6" },
        { "secondary", false, 12.5f, "W3" },
        { "anything", false, 12.5f, "W3" },
    };
    for (const auto& c : cases)
    {
        PanelStyledButton styled (c.style, c.icon);
        const auto font = AIPanelLookAndFeel::shared().getTextButtonFont (styled.button, 32);
        EXPECT_FLOAT_EQ (font.getHeight(), c.height) << c.style << c.icon;
        EXPECT_EQ (font.getTypefaceStyle(), c.weight) << c.style << c.icon;
    }

    PanelStyledButton plain ("");
    EXPECT_EQ (AIPanelLookAndFeel::shared().getTextButtonFont (plain.button, 32).getTypefaceStyle(),
               juce::LookAndFeel_V4().getTextButtonFont (plain.button, 32).getTypefaceStyle()) << "no style: the framework's font";
}

TEST (AIPanelLookAndFeel, TabsDrawOnlyWhenPointedAtAndDisabledButtonsFade)
{
    PanelStyledButton tab ("tab");
    EXPECT_EQ (UiInput::paintEntire (tab.button).getPixelAt (40, 16).getAlpha(), 0) << "a tab at rest draws no body";

    PanelStyledButton enabled ("secondary"), disabled ("secondary");
    disabled.button.setEnabled (false);
    const auto on = UiInput::paintEntire (enabled.button).getPixelAt (40, 16);
    const auto off = UiInput::paintEntire (disabled.button).getPixelAt (40, 16);
    EXPECT_EQ (on.getAlpha(), 255);
    // 0.44 * 255 is 112.2, so with the tolerance of 3 an alpha from 110 to 115 passes.
    EXPECT_NEAR (off.getAlpha(), 0.44 * 255, 3.0) << "the fill at 44 % alpha";

    // The outline is fainter: the top edge's middle pixel is less opaque.
    EXPECT_LT (UiInput::paintEntire (disabled.button).getPixelAt (40, 0).getAlpha(),
               UiInput::paintEntire (enabled.button).getPixelAt (40, 0).getAlpha());
}
