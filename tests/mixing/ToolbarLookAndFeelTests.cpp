/*
 * Draws buttons and a slider through the shared toolbar look into transparent images and measures
 * the pixels, without opening a window. The drawing methods are called directly, so icon and
 * background can be examined apart from each other. Alpha serves as coverage: summed over an image
 * it gives an area, along a row a width, and its maximum an opacity. The expected numbers come
 * from the shapes' geometry, with small tolerances for antialiasing.
 */
#include "mixing/ToolbarLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
    /** A toolbar button of the given style and icon, drawn by the shared look. */
    struct StyledButton
    {
        juce::TextButton button;

        StyledButton (int w, int h, const char* style, const char* icon)
        {
            button.setSize (w, h);
            // The look reads the style and the icon from the button's properties. A null icon
            // leaves that property unset, as for the plain menu button below.
            button.getProperties().set ("toolbarStyle", style);
            if (icon != nullptr)
                button.getProperties().set ("transportIcon", icon);
            button.setColour (juce::TextButton::buttonColourId, juce::Colours::black);
            button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
            button.setLookAndFeel (&getToolbarLookAndFeel());
        }
        // JUCE components do not own the look they are given, so the button lets go of it before
        // it is destroyed.
        ~StyledButton() { button.setLookAndFeel (nullptr); }

        /** Only the icon, on a transparent image: a pixel's alpha is the icon's coverage. */
        juce::Image icon()
        {
            juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
            juce::Graphics g (image);
            getToolbarLookAndFeel().drawButtonText (g, button, false, false);
            return image;
        }

        /** The background with a 5 px transparent margin around the button, where only a halo
            can reach. */
        juce::Image background (bool highlighted, bool down)
        {
            juce::Image image (juce::Image::ARGB, button.getWidth() + 10, button.getHeight() + 10, true);
            juce::Graphics g (image);
            // Moves the button's corner to (5, 5) in the image, so a pixel the tests read at (x,
            // y) is at (x - 5, y - 5) in the button.
            g.setOrigin (5, 5);
            getToolbarLookAndFeel().drawButtonBackground (g, button, juce::Colours::darkgrey, highlighted, down);
            return image;
        }
    };

    float alpha (const juce::Image& image, int x, int y)  { return image.getPixelAt (x, y).getFloatAlpha(); }

    /** The rows the icon touches, first and last. */
    juce::Range<int> coveredRows (const juce::Image& image)
    {
        int first = -1, last = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (alpha (image, x, y) > 0.01f)
                {
                    first = first < 0 ? y : first;
                    last = y;
                }
        // The second number is the last row touched, not one past it as a range's end usually is.
        // An image with nothing drawn gives -1 and -1.
        return { first, last };
    }

    /** The icon's area in square pixels: antialiased coverage adds up to the shape's area. */
    float coveredArea (const juce::Image& image)
    {
        float sum = 0.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                sum += alpha (image, x, y);
        return sum;
    }

    float rowCoverage (const juce::Image& image, int y)
    {
        float sum = 0.0f;
        for (int x = 0; x < image.getWidth(); ++x)
            sum += alpha (image, x, y);
        return sum;
    }
}

TEST (ToolbarLookAndFeel, TransportIconsScaleWithTheShorterSideOfTheButton)
{
    // 36 x 40: the unit is a fifth of 36, 7.2 px.
    StyledButton play (36, 40, "transport", "play"), stop (36, 40, "transport", "stop"), record (36, 40, "transport", "record");
    // The play triangle spans 14.4 px in height, from y 12.8 to 27.2, and 1.8 units in width.
    EXPECT_EQ (coveredRows (play.icon()), juce::Range<int> (12, 27));
    // A triangle is half its box: 0.5 * 14.4 * 12.96 = 93.3 square pixels. Along with the rows
    // covered, this tells it from a square or a dot of the same height.
    EXPECT_NEAR (coveredArea (play.icon()), 0.5f * 14.4f * 12.96f, 1.5f);
    EXPECT_NEAR (rowCoverage (stop.icon(), 20), 12.96f, 0.3f) << "the stop square is 1.8 units wide";
    // Rounding the corners with radius r takes (4 - pi) * r * r off the square. With r = 1.6 that
    // is about 2.2, leaving 168.0 - 2.2 = 165.8.
    EXPECT_NEAR (coveredArea (stop.icon()), 12.96f * 12.96f - (4.0f - juce::MathConstants<float>::pi) * 1.6f * 1.6f, 2.0f);
    // Row 20 lies just below the centre of the 40-pixel button, where the dot is practically at
    // its full width of 2 * 7.2 = 14.4.
    EXPECT_NEAR (rowCoverage (record.icon(), 20), 14.4f, 0.4f) << "the record dot is two units across";

    StyledButton unknown (36, 40, "transport", "fast-forward");
    unknown.button.setButtonText ("FF");
    EXPECT_GT (coveredArea (unknown.icon()), 0.0f) << "an unknown icon name falls back to the text";
}

TEST (ToolbarLookAndFeel, ADisabledIconIsDrawnAtFortyPercent)
{
    StyledButton undo (30, 36, "menu", "undo");
    // A pixel wholly inside the icon has the icon's own opacity, while pixels on its edge have
    // less. The maximum therefore gives the opacity whatever the shape.
    const auto strongest = [] (const juce::Image& image)
    {
        float best = 0.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                best = juce::jmax (best, alpha (image, x, y));
        return best;
    };
    EXPECT_NEAR (strongest (undo.icon()), 1.0f, 0.01f);
    undo.button.setEnabled (false);
    EXPECT_NEAR (strongest (undo.icon()), 0.4f, 0.01f);
}

TEST (ToolbarLookAndFeel, APressedButtonDropsOnePixelAndShowsItsHalo)
{
    StyledButton stop (36, 40, "transport", "stop");
    // The body's solid rows in the middle column (the button lies 5 px in from the image's corner).
    const auto solidRows = [] (const juce::Image& image)
    {
        int first = -1, last = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            if (alpha (image, 23, y) > 0.9f)
            {
                first = first < 0 ? y : first;
                last = y;
            }
        return juce::Range<int> (first, last);
    };
    const auto up = stop.background (false, false), hovered = stop.background (true, false),
               down = stop.background (false, true);
    // The button covers image rows 5 to 44, so a solid body from 6 to 43 is set in by one pixel at
    // the top and the bottom.
    EXPECT_EQ (solidRows (up), juce::Range<int> (6, 43));
    EXPECT_EQ (solidRows (down), juce::Range<int> (7, 43)) << "the top edge drops a pixel, the bottom stays";

    // Left of the body, where only the halo reaches: none at rest, thin when hovered, strong pressed.
    const float restHalo = alpha (up, 4, 25), hoverHalo = alpha (hovered, 4, 25), pressedHalo = alpha (down, 4, 25);
    // Column 4 is the last one outside the button, and row 25 is at half its height. When pressed,
    // 0.7 of that pixel is covered at 22 %, giving 0.7 * 0.22 = 0.154.
    EXPECT_EQ (restHalo, 0.0f);
    EXPECT_GT (hoverHalo, 0.03f);
    EXPECT_NEAR (pressedHalo, 0.22f * 0.7f, 0.03f) << "1.4 px wide at 22 %";
    EXPECT_GT (pressedHalo, hoverHalo + 0.04f);

    StyledButton menu (64, 40, "menu", nullptr);
    // The point (37, 25) is the centre of the 64 x 40 button in the image: 5 + 32 and 5 + 20.
    EXPECT_EQ (alpha (menu.background (false, false), 37, 25), 0.0f) << "a menu button is flat until hovered";
    EXPECT_GT (alpha (menu.background (true, false), 37, 25), 0.0f);
}

TEST (ToolbarLookAndFeel, TheThinSliderAtZeroHasNoFillAndItsThumbAtTheTrackStart)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    // This property marks the slider for the thin drawing. The three colours are kept far apart so
    // that track, fill and thumb can be told from one another by their pixels.
    slider.getProperties().set ("thinToolbarSlider", true);
    slider.setColour (juce::Slider::backgroundColourId, juce::Colours::blue);
    slider.setColour (juce::Slider::trackColourId, juce::Colours::lime);
    slider.setColour (juce::Slider::thumbColourId, juce::Colours::red);

    const auto draw = [&slider] (float position)
    {
        juce::Image image (juce::Image::ARGB, 80, 20, true);
        juce::Graphics g (image);
        // The position is a pixel, not a value: the slider runs from x = 10 to 70, so 10 is its
        // lowest value and 40 the middle. The slider itself needs no size, since the geometry is
        // passed in.
        getToolbarLookAndFeel().drawLinearSlider (g, 10, 0, 60, 20, position, 10.0f, 70.0f,
                                                  juce::Slider::LinearHorizontal, slider);
        return image;
    };
    // Counts the lime fill; blue track pixels have too little green and red thumb pixels too much
    // red.
    const auto greenPixels = [] (const juce::Image& image)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getGreen() > 100 && c.getRed() < 60)
                    ++n;
        return n;
    };
    // The average x of the red pixels in the middle row, weighted by alpha so that soft edges
    // count in part. The added 0.5 takes each pixel at its centre; without any red the result is
    // -1.
    const auto thumbCentre = [] (const juce::Image& image)
    {
        float weighted = 0.0f, total = 0.0f;
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto c = image.getPixelAt (x, 10); c.getRed() > 100)
                weighted += ((float) x + 0.5f) * c.getFloatAlpha(), total += c.getFloatAlpha();
        return total > 0.0f ? weighted / total : -1.0f;
    };

    const auto empty = draw (10.0f);
    EXPECT_EQ (greenPixels (empty), 0);
    // The lowest position is 10 but the thumb's centre is at 15, so the thumb does not sit where
    // the position alone would put it. At 40, half-way, the two agree.
    EXPECT_NEAR (thumbCentre (empty), 15.0f, 0.3f) << "five pixels in from the slider's left";

    const auto half = draw (40.0f);
    EXPECT_GT (greenPixels (half), 0);
    EXPECT_NEAR (thumbCentre (half), 40.0f, 0.3f);
}
