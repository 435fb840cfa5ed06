/*
 * Draws real buttons into images and asks the look for its fonts, to pin down how a dialog
 * button's style property, height and enabled state decide its appearance. Two tests share a
 * helper that paints one button of a fixed size on black; they compare whole images or single
 * pixels. The font test paints nothing and checks sizes against a table. Each look outlives the
 * buttons that use it.
 */
#include "main/DialogLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
    using Look = DialogLookAndFeel;

    /** A 120 x 44 button drawn with `look`, styled as `style` (nothing: no property at all). */
    juce::Image drawButton (Look& look, const char* style, bool enabled = true)
    {
        juce::TextButton button ("Add");
        button.setLookAndFeel (&look);
        button.setSize (120, 44);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff27272b));
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        if (style != nullptr)
            button.getProperties().set (Look::kStyleProperty, style);
        button.setEnabled (enabled);
        juce::Image image (juce::Image::RGB, button.getWidth(), button.getHeight(), true);
        {
            // The graphics context ends with this block, so the drawing is finished before the
            // image is handed out and its pixels are read.
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            button.paintEntireComponent (g, true);
        }
        button.setLookAndFeel (nullptr);
        return image;
    }

    // Walks the size of `a` alone, so both images must be equally large, as those from
    // `drawButton` are.
    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }
}

TEST (DialogLookAndFeel, AButtonWithoutAStyleIsDrawnAsSecondary)
{
    for (auto background : { Look::Background::flat, Look::Background::gradient })
    {
        // An unknown style falls back to secondary just as a missing one does. The two unequal
        // comparisons show that the style has an effect at all, without which the equal ones would
        // prove nothing.
        Look look (background, Look::FontScale::large);
        const auto plain = drawButton (look, nullptr);
        EXPECT_TRUE (samePixels (plain, drawButton (look, "secondary")));
        EXPECT_TRUE (samePixels (plain, drawButton (look, "anything else")));
        EXPECT_FALSE (samePixels (plain, drawButton (look, "primary")));
        EXPECT_FALSE (samePixels (plain, drawButton (look, "neutral")));
    }
}

TEST (DialogLookAndFeel, ButtonTextSizeFollowsTheHeightWithinTheScaleLimits)
{
    struct Case
    {
        Look::FontScale scale;
        const char* style;
        int height;
        float expected;
        bool bold;
    };
    // The size is a share of the height, 0.4 or 0.42 for primary, held between limits set by scale
    // and style. At height 44, 0.4 gives 17.6, cut to 16 in the large scale and 14 in the small.
    // At height 30, primary gives 12.6, which lies within the small limits and stays.
    const Case cases[] = {
        { Look::FontScale::large, "secondary", 44, 16.0f, false },   // 17.6 capped
        { Look::FontScale::small, "secondary", 44, 14.0f, false },
        { Look::FontScale::large, "secondary", 30, 13.0f, false },   // 12 raised
        { Look::FontScale::small, "secondary", 30, 12.0f, false },
        { Look::FontScale::large, "primary", 44, 18.0f, true },      // 18.48 capped
        { Look::FontScale::small, "primary", 30, 12.6f, true },
        { Look::FontScale::large, "primary", 20, 14.0f, true },
        { Look::FontScale::small, nullptr, 20, 11.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.style != nullptr ? c.style : "none") + " " + juce::String (c.height));
        Look look (Look::Background::flat, c.scale);
        juce::TextButton button;
        if (c.style != nullptr)
            button.getProperties().set (Look::kStyleProperty, c.style);
        const auto font = look.getTextButtonFont (button, c.height);
        EXPECT_NEAR (font.getHeight(), c.expected, 0.01f);
        // A typeface whose style is named W6 counts as bold too, even where the font does not
        // report itself so.
        EXPECT_EQ (font.isBold() || font.getTypefaceStyle() == "W6", c.bold);
    }
}

TEST (DialogLookAndFeel, TheFlatLookDrawsNoSheenOnADisabledPrimaryButton)
{
    // The background is flat on purpose: a gradient could make the two pixels differ without any
    // sheen.
    Look look (Look::Background::flat, Look::FontScale::large);
    // The sheen covers the upper part of the face: compare a pixel in it with one below it, both
    // left of the text.
    const auto hasSheen = [&look] (bool enabled)
    {
        const auto image = drawButton (look, "primary", enabled);
        return image.getPixelAt (8, 6) != image.getPixelAt (8, 36);
    };
    EXPECT_TRUE (hasSheen (true));
    EXPECT_FALSE (hasSheen (false));
}
