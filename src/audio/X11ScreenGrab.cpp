/*
 * Copies a rectangle of the X root window into an RGB image. The area is converted to physical
 * pixels and cut to the root window's size, then fetched in one request and translated pixel by
 * pixel through the colour masks the server reports. The result is measured in physical pixels, so
 * on a scaled display its size can differ from the area asked for.
 */
#include "audio/X11ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace X11ScreenGrab
{
    namespace
    {
        /** The 8-bit value of one colour channel of a pixel, from the visual's mask. */
        juce::uint8 channel (unsigned long pixel, unsigned long mask)
        {
            // Without this test the loop below would never find a set bit.
            if (mask == 0)
                return 0;
            int shift = 0;
            while (((mask >> shift) & 1) == 0)
                ++shift;
            // The mask moved down to bit 0 is the channel's largest value. For mask 0xF800 the
            // shift is 11 and the maximum 31, so a stored 16 becomes 16 * 255 / 31 = 131.
            const auto maximum = mask >> shift;
            return (juce::uint8) (((pixel & mask) >> shift) * 255 / maximum);
        }
    }

    juce::Image grab (juce::Rectangle<int> area)
    {
        // A connection of its own: the grab needs nothing of the framework's X state.
        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return {};

        const auto root = DefaultRootWindow (display);
        XWindowAttributes screen {};
        XGetWindowAttributes (display, root, &screen);

        // Cut to the screen: asking the server for pixels outside it is an error.
        const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (area)
                                  .getIntersection ({ 0, 0, screen.width, screen.height });

        juce::Image picture;
        if (! physical.isEmpty())
        {
            if (auto* image = XGetImage (display, root, physical.getX(), physical.getY(), (unsigned int) physical.getWidth(),
                                         (unsigned int) physical.getHeight(), AllPlanes, ZPixmap))
            {
                // Left uncleared because the loops below write every pixel.
                picture = juce::Image (juce::Image::RGB, physical.getWidth(), physical.getHeight(), false);
                juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
                for (int y = 0; y < physical.getHeight(); ++y)
                {
                    for (int x = 0; x < physical.getWidth(); ++x)
                    {
                        const auto pixel = XGetPixel (image, x, y);
                        pixels.setPixelColour (x, y, juce::Colour (channel (pixel, image->red_mask),
                                                                   channel (pixel, image->green_mask),
                                                                   channel (pixel, image->blue_mask)));
                    }
                }
                // The fetched image is the caller's to free; the picture holds its own copy of the
                // colours.
                XDestroyImage (image);
            }
        }

        XCloseDisplay (display);
        return picture;
    }
}
