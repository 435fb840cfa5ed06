/*
 * Judges whether a captured picture shows anything, scales it to the thumbnail width and stores it
 * as PNG. The functions keep no state and build on one another only in looksEmpty, which joins the
 * brightness and uniformity tests.
 */
#include "audio/InstrumentThumbnail.h"

#include "app/foundation/AtomicFile.h"

namespace InstrumentThumbnail
{
    namespace
    {
        // On the 0 to 1 scale; about 5 of 255 in the strongest channel.
        constexpr float kDarkBrightness = 0.02f;
        constexpr int kUniformTolerance = 6;
    }

    float averageBrightness (const juce::Image& image)
    {
        if (! image.isValid() || image.getWidth() < 8 || image.getHeight() < 8)
            return 0.0f;

        // An 800 × 600 image gives steps of 50 and 37, hence 16 columns but 17 rows. As rounding
        // down can yield more than 16, the mean divides by the pixels counted. The minimum of 1
        // keeps the loops moving on sides below 16.
        const auto stepX = juce::jmax (1, image.getWidth() / 16);
        const auto stepY = juce::jmax (1, image.getHeight() / 16);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

        double sum = 0.0;
        int visited = 0;
        for (int y = 0; y < image.getHeight(); y += stepY)
        {
            for (int x = 0; x < image.getWidth(); x += stepX)
            {
                const auto colour = pixels.getPixelColour (x, y);
                sum += juce::jmax (colour.getRed(), colour.getGreen(), colour.getBlue()) / 255.0;
                ++visited;
            }
        }
        return (float) (sum / visited);
    }

    bool isNearlyUniform (const juce::Image& image)
    {
        if (! image.isValid())
            return true;

        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        const auto first = pixels.getPixelColour (0, 0);
        // With 100 in the first pixel, 94 to 106 pass and 107 does not. Comparing with that pixel
        // rather than a neighbour means a slow gradient still counts as content. Alpha is ignored.
        const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= kUniformTolerance; };

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto colour = pixels.getPixelColour (x, y);
                if (! (near (colour.getRed(), first.getRed()) && near (colour.getGreen(), first.getGreen())
                       && near (colour.getBlue(), first.getBlue())))
                    return false;
            }
        }
        return true;
    }

    bool looksEmpty (const juce::Image& image)
    {
        // The sampled test comes first, so the scan of every pixel runs only for pictures that are
        // bright enough.
        return averageBrightness (image) < kDarkBrightness || isNearlyUniform (image);
    }

    juce::Image scaledForThumbnail (const juce::Image& image)
    {
        if (! image.isValid() || image.getWidth() < kMinimumSide || image.getHeight() < kMinimumSide)
            return {};

        // 800 × 600 becomes 320 × 240. Multiplying before dividing keeps the proportion, in 64
        // bits against overflow; very wide pictures would round to 0 without the minimum.
        const auto height = juce::jmax (1, (int) ((juce::int64) image.getHeight() * kWidth / image.getWidth()));
        return image.rescaled (kWidth, height, juce::Graphics::mediumResamplingQuality);
    }

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        if (! file.getParentDirectory().createDirectory())
            return false;

        // Written whole or not at all, so the browser never reads half a picture.
        juce::MemoryOutputStream bytes;
        juce::PNGImageFormat png;
        // The file is touched only after encoding has succeeded, so a failed encode leaves an
        // earlier picture as it was.
        return png.writeImageToStream (image, bytes) && AtomicFile::writeData (file, bytes.getMemoryBlock());
    }
}
