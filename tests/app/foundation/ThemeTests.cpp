/*
 * Pins the theme's look by calling its functions and reading back the results: colours as ARGB
 * values, fonts by height and style, and drawn controls by scanning the pixels of an off-screen
 * image. The scans reduce an image to a range of rows or columns, so position and thickness can be
 * checked without a reference picture.
 */
#include "app/foundation/Theme.h"

#include <gtest/gtest.h>

namespace
{
    // Columns (or rows) of the image holding any pixel that is not fully transparent.
    juce::Range<int> paintedSpan (const juce::Image& image, bool columns)
    {
        // The value -1 means nothing has been found yet. A Range excludes its end, hence last + 1
        // below: painted columns 24 to 27 give the range 24 to 28, of length 4.
        int first = -1, last = -1;
        const auto outer = columns ? image.getWidth() : image.getHeight();
        const auto inner = columns ? image.getHeight() : image.getWidth();
        for (int a = 0; a < outer; ++a)
            for (int b = 0; b < inner; ++b)
                if ((columns ? image.getPixelAt (a, b) : image.getPixelAt (b, a)).getAlpha() > 0)
                {
                    if (first < 0)
                        first = a;
                    last = a;
                    // One painted pixel is enough to count the whole column or row.
                    break;
                }
        return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
    }
}

TEST (Theme, TrackPaletteWrapsInBothDirections)
{
    struct Case
    {
        int index;
        juce::uint32 argb;
    };

    // The palette repeats after 12 colours, so 12 matches 0 and 25 matches 1. Negative indexes
    // count back from the end: -1 and -13 both match 11. C++ gives -13 % 12 as -1, so a bare
    // remainder would not be a valid index.
    const Case cases[] = {
        { 0, 0xffd99a5b }, { 1, 0xffa583d9 }, { 11, 0xff8fae72 }, { 12, 0xffd99a5b },
        { -1, 0xff8fae72 }, { -13, 0xff8fae72 }, { 25, 0xffa583d9 }, { -12, 0xffd99a5b },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Theme::trackColour (c.index).getARGB(), c.argb) << c.index;
}

TEST (Theme, GeneratedColoursAreRecognisedOnlyWithFullAlphaAndNeverInThePalette)
{
    for (juce::uint32 argb : { 0xff4a90d9u, 0xff36a39cu, 0xffe8996bu, 0xffa06fc7u, 0xffb95a6eu })
        EXPECT_TRUE (Theme::isGeneratedOrLegacyTrackColour (argb)) << std::hex << argb;

    // The first three values differ from a recognised colour in alpha alone, the next two by one
    // step of blue either way.
    for (juce::uint32 argb : { 0xfe4a90d9u, 0x004a90d9u, 0x804a90d9u, 0xff4a90d8u, 0xff4a90dau, 0xff000000u, 0xffffffffu })
        EXPECT_FALSE (Theme::isGeneratedOrLegacyTrackColour (argb)) << std::hex << argb;

    // If a palette colour matched, a track using it would be taken for one with a generated
    // colour.
    for (int i = 0; i < 12; ++i)
        EXPECT_FALSE (Theme::isGeneratedOrLegacyTrackColour (Theme::trackColour (i).getARGB())) << i;
}

TEST (Theme, FontHelpersKeepAMinimumHeightAndChooseTheWeightStyle)
{
    struct Case
    {
        juce::Font font;
        float height;
        const char* style;
    };

    // Heights below 12 are raised to 12. The second argument holds JUCE style flags, with bold as
    // 1 and italic as 2: 3 contains bold and gives W6, while 2 is italic alone and stays W3.
    const Case cases[] = {
        { Theme::fontOptions (8.0f, 0), 12.0f, "W3" },
        { Theme::fontOptions (13.0f, 1), 13.0f, "W6" },
        { Theme::fontOptions (13.0f, 3), 13.0f, "W6" },
        { Theme::fontOptions (13.0f, 2), 13.0f, "W3" },
        { Theme::mediumFontOptions (4.0f), 12.0f, "W5" },
        { Theme::mediumFontOptions (20.0f), 20.0f, "W5" },
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height);
        EXPECT_EQ (c.font.getTypefaceStyle(), c.style);
        EXPECT_EQ (c.font.getTypefaceName(), Theme::appFontFamily);
    }

    const auto mono = Theme::monoFontOptions (10.0f, juce::Font::bold);
    EXPECT_FLOAT_EQ (mono.getHeight(), 12.0f);
    EXPECT_TRUE (mono.isBold());
    EXPECT_EQ (mono.getTypefaceName(), Theme::monoFontFamily);
    EXPECT_TRUE (juce::Font::findAllTypefaceNames().contains (Theme::monoFontFamily))
        << "the monospaced family must be installed, or its text draws nothing";

    struct Letter
    {
        float rectangle;
        float font;
    };
    // The rows fit 0.72 of the rectangle's height, held between 11 and 14.5: 18 gives 12.96, 10
    // would give 7.2 and is raised to 11, and 30 would give 21.6 and is cut to 14.5.
    for (const auto& l : { Letter { 10.0f, 11.0f }, Letter { 18.0f, 12.96f }, Letter { 30.0f, 14.5f } })
        EXPECT_NEAR (Theme::trackStateLetterHeight (l.rectangle), l.font, 1.0e-4f) << l.rectangle;
}

TEST (Theme, PressedTrackButtonIsDrawnOnePixelLower)
{
    auto draw = [] (bool pressed)
    {
        // The image starts out transparent, so any alpha found later comes from the drawing.
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        Theme::drawTrackStateIconButton (g, { 10, 10, 20, 18 }, true, Theme::rose500, false, false, pressed);
        return image;
    };

    // Rows of the opaque body (seen in a column beside the letter) and of the dark letter.
    auto rows = [] (const juce::Image& image, bool letter)
    {
        int first = -1, last = -1;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            bool hit = false;
            // The button covers columns 10 to 29, so this scan stays two pixels inside both edges.
            for (int x = 12; x < 28 && ! hit; ++x)
            {
                const auto pixel = image.getPixelAt (letter ? x : 12, y);
                // Full alpha leaves out half-transparent edge pixels, and the brightness limit
                // separates the dark letter from the body around it.
                hit = pixel.getAlpha() == 255 && (! letter || pixel.getBrightness() < 0.3f);
            }
            if (hit)
            {
                if (first < 0)
                    first = y;
                last = y;
            }
        }
        return juce::Range<int> (first, last + 1);
    };

    const auto rest = draw (false);
    const auto pressed = draw (true);
    for (bool letter : { false, true })
    {
        ASSERT_FALSE (rows (rest, letter).isEmpty()) << letter;
        // Adding 1 to a Range moves both ends, so the height must stay the same while the position
        // drops by one row.
        EXPECT_EQ (rows (pressed, letter), rows (rest, letter) + 1) << (letter ? "letter" : "body");
    }
}

TEST (Theme, ThinScrollBarIsCentredAndThickensUnderTheMouse)
{
    juce::ScrollBar bar (true);
    auto strip = [&] (bool vertical, bool over)
    {
        juce::Image image (juce::Image::ARGB, 60, 60, true);
        juce::Graphics g (image);
        if (vertical)
            Theme::thinScrollBarLookAndFeel().drawScrollbar (g, bar, 20, 0, 12, 60, true, 10, 20, over, false);
        else
            Theme::thinScrollBarLookAndFeel().drawScrollbar (g, bar, 0, 20, 60, 12, false, 10, 20, over, false);
        // A vertical bar is measured in columns and a horizontal one in rows, so the span is the
        // bar's thickness and not its length.
        return paintedSpan (image, vertical);
    };

    // The strip starts at 20 and is 12 wide, so its centre is 26, and a thumb 4 pixels thick
    // covers 24 to 28.
    EXPECT_EQ (strip (true, false), juce::Range<int> (24, 28));
    EXPECT_EQ (strip (true, true).getLength(), 8);   // 7 px from 22.5: anti-aliased edges touch 8 columns
    EXPECT_EQ (strip (true, true).getStart(), 22);
    EXPECT_EQ (strip (false, false), juce::Range<int> (24, 28));
    // Components do not own their look-and-feel, so the function must hand out one lasting object
    // rather than a new one per call.
    EXPECT_EQ (&Theme::thinScrollBarLookAndFeel(), &Theme::thinScrollBarLookAndFeel());
}
