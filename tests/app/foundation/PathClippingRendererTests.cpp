/*
 * Compares two software renderers pixel by pixel: JUCE's own and PathClippingRenderer, both
 * painting the same thing onto equal images. A list of shapes is crossed with a list of settings
 * that fix the clip, the origin and any transform, so each shape is tried under each setting. The
 * two pictures must agree exactly in ARGB, with no tolerance. All shapes but one must also leave a
 * mark, so that two blank pictures don't pass as a match.
 */
#include "app/foundation/PathClippingRenderer.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    constexpr int kWidth = 240, kHeight = 900;

    /** A picture painted through a renderer: on an opaque ground, so that every blend shows. */
    template <typename Renderer>
    juce::Image paintWith (const juce::RectangleList<int>& clip, juce::Point<int> origin, const std::function<void (juce::Graphics&)>& paint)
    {
        juce::Image image (juce::Image::ARGB, kWidth, kHeight, true);
        // This colour has to stay the same as the one paintedAnything compares with, or an
        // untouched picture would count as painted.
        image.clear (image.getBounds(), juce::Colour (0xff203040));
        {
            // The inner scope ends the Graphics and then its renderer before the image is handed
            // back.
            Renderer context (image, origin, clip);
            juce::Graphics g (context);
            paint (g);
        }
        return image;
    }

    /** The first pixel where the two pictures differ, or none. */
    std::optional<juce::Point<int>> firstDifference (const juce::Image& a, const juce::Image& b)
    {
        // Both images come from paintWith and have the same size, so the bounds of the first serve
        // for both. Rows are scanned from the top, so the pixel reported is the leftmost one in
        // the topmost row that differs.
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                    return juce::Point<int> (x, y);
        return std::nullopt;
    }

    /** Whether anything was painted over the ground at all. */
    bool paintedAnything (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getARGB() != 0xff203040)
                    return true;
        return false;
    }

    // Forty short segments run from x 12.25 to 216.25 and swing up to 14 pixels either side of y
    // 640.5, which gives the stroke many slanted edges and joins.
    juce::Path wave()
    {
        juce::Path p;
        p.startNewSubPath (12.25f, 640.5f);
        for (int i = 1; i <= 40; ++i)
            p.lineTo (12.25f + (float) i * 5.1f, 640.5f + 14.0f * std::sin ((float) i * 0.7f));
        return p;
    }
}

// The reduced clip leaves every pixel as the framework's renderer paints it: shapes at fractional
// and whole-pixel places, partly or wholly outside the clip, thin and long slanted edges, gradients,
// under an origin, a clip of several rectangles, a scale and a clip cut by a path.
TEST (PathClippingRenderer, PaintsTheFrameworksPixels)
{
    struct Shape
    {
        const char* name;
        std::function<void (juce::Graphics&)> paint;
    };
    const Shape shapes[] = {
        { "rounded fill at fractions", [] (juce::Graphics& g) { g.setColour (juce::Colour (0xc0e0a050)); g.fillRoundedRectangle (10.3f, 500.7f, 80.2f, 30.6f, 6.0f); } },
        { "rounded outline on whole pixels", [] (juce::Graphics& g) { g.setColour (juce::Colours::white); g.drawRoundedRectangle (20.0f, 100.0f, 120.0f, 40.0f, 5.0f, 1.5f); } },
        { "small ellipses", [] (juce::Graphics& g) { g.setColour (juce::Colours::orange); g.fillEllipse (30.5f, 300.25f, 7.0f, 7.0f); g.drawEllipse (60.0f, 301.0f, 9.0f, 9.0f, 1.0f); } },
        { "one-pixel lines", [] (juce::Graphics& g) { g.setColour (juce::Colours::cyan); g.drawLine (5.0f, 200.0f, 230.0f, 203.5f); g.drawLine (7.5f, 420.0f, 9.0f, 700.0f); } },
        { "thick line", [] (juce::Graphics& g) { g.setColour (juce::Colours::red.withAlpha (0.7f)); g.drawLine (200.0f, 20.0f, 15.0f, 60.0f, 3.0f); } },
        { "stroke with round caps", [] (juce::Graphics& g) { g.setColour (juce::Colours::lime); g.strokePath (wave(), juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)); } },
        { "across the clip's edges", [] (juce::Graphics& g) { g.setColour (juce::Colours::yellow); g.fillRoundedRectangle (-20.5f, 850.5f, 300.0f, 80.0f, 12.0f); } },
        { "outside the clip", [] (juce::Graphics& g) { g.setColour (juce::Colours::yellow); g.fillEllipse (-50.0f, -50.0f, 20.0f, 20.0f); } },
        { "gradient", [] (juce::Graphics& g)
          {
              // The gradient runs from y 400 to 430, exactly the height of the rectangle below, so
              // its alpha falls from full to none within the shape.
              g.setGradientFill (juce::ColourGradient (juce::Colours::white, 0.0f, 400.0f, juce::Colours::transparentBlack, 0.0f, 430.0f, false));
              g.fillRoundedRectangle (40.0f, 400.0f, 100.0f, 30.0f, 8.0f);
          } },
        { "path with its own transform", [] (juce::Graphics& g)
          {
              juce::Path p;
              p.addStar ({ 0.0f, 0.0f }, 5, 6.0f, 15.0f);
              g.setColour (juce::Colours::pink);
              g.fillPath (p, juce::AffineTransform::rotation (0.3f).translated (120.5f, 760.25f));
          } },
        { "taller than the clip", [] (juce::Graphics& g) { g.setColour (juce::Colours::blue.withAlpha (0.5f)); g.fillRoundedRectangle (100.0f, -10.0f, 30.0f, 950.0f, 10.0f); } },
    };

    struct Setting
    {
        const char* name;
        juce::RectangleList<int> clip;
        juce::Point<int> origin;
        std::function<void (juce::Graphics&)> prepare;
    };
    // Rows 450 to 519 lie in neither piece. With the origin at 3, -7 the first shape covers about
    // x 13.3 to 93.5 and y 493.7 to 524.3, so only what lies from x 60 and y 520 onwards shows, in
    // the second piece.
    juce::RectangleList<int> pieces;
    pieces.add ({ 0, 0, 150, 450 });
    pieces.add ({ 60, 520, 180, 380 });
    const Setting settings[] = {
        { "whole image", juce::Rectangle<int> (kWidth, kHeight), {}, [] (juce::Graphics&) {} },
        { "rectangles and origin", pieces, { 3, -7 }, [] (juce::Graphics&) {} },
        { "moved and cut", juce::Rectangle<int> (kWidth, kHeight), {}, [] (juce::Graphics& g)
          {
              // The hole is given in the moved coordinates, so on the image it starts at x 55, y
              // 489 and cuts through the first shape.
              g.setOrigin (5, 9);
              g.excludeClipRegion ({ 50, 480, 40, 60 });
          } },
        { "scaled", juce::Rectangle<int> (kWidth, kHeight), {}, [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (1.3f, 0.9f)); } },
        { "clip cut by a path", juce::Rectangle<int> (kWidth, kHeight), {}, [] (juce::Graphics& g)
          {
              juce::Path p;
              p.addRoundedRectangle (4.0f, 4.0f, 220.0f, 880.0f, 30.0f);
              g.reduceClipRegion (p);
          } },
    };

    for (const auto& setting : settings)
    {
        for (const auto& shape : shapes)
        {
            const auto paint = [&] (juce::Graphics& g)
            {
                // The setting comes first, as a clip or transform acts only on what is drawn after
                // it.
                setting.prepare (g);
                shape.paint (g);
            };
            const auto framework = paintWith<juce::LowLevelGraphicsSoftwareRenderer> (setting.clip, setting.origin, paint);
            const auto clipped = paintWith<PathClippingRenderer> (setting.clip, setting.origin, paint);
            const auto difference = firstDifference (framework, clipped);
            EXPECT_FALSE (difference.has_value()) << shape.name << ", " << setting.name << ": first different pixel at "
                                                  << difference.value_or (juce::Point<int>()).toString();
            // The excepted ellipse ends at -30 in both directions and no setting moves it into the
            // image, so a blank picture is right for it. The exception goes by name, so renaming
            // that shape means changing this line too.
            if (juce::String (shape.name) != "outside the clip")
            {
                EXPECT_TRUE (paintedAnything (clipped)) << shape.name << ", " << setting.name;
            }
        }
    }
}
