/*
 * Supplies the fonts, track colours and small drawing routines that panels share, building on the
 * named colours declared in the header. The font helpers apply one minimum height before they
 * build a font. Track colouring first checks a stored colour against a sorted table and, on a
 * match, swaps it for a palette entry picked by track index. The button and scroll bar routines
 * derive their shades from the hover and pressed flags on each call and keep no state between
 * calls.
 */
#include "app/foundation/Theme.h"

#include <algorithm>
#include <array>

namespace Theme
{
    namespace
    {
        // Applies to the three font helpers below. The mute and solo letters build their font
        // directly, so they can be as small as 11.
        constexpr float kMinimumFontHeight = 12.0f;

        // Colours earlier automatic colourings gave tracks, in ascending order for binary search.
        constexpr std::array<juce::uint32, 49> kGeneratedOrLegacyTrackColours {
            0xff36a39c, 0xff3f9d92, 0xff45a9a8, 0xff4a90d9, 0xff4dbab8, 0xff5570b5, 0xff5aa6a4,
            0xff5b82c4, 0xff5f7fb8, 0xff63b7b4, 0xff6a8ecb, 0xff6d98c8, 0xff6d9a5a, 0xff6f9a4e,
            0xff6fa7e8, 0xff78a8dc, 0xff79a963, 0xff7fa04a, 0xff89a85a, 0xff8a63d8, 0xff8aa4d8,
            0xff8da2bd, 0xff9364b8, 0xff97b763, 0xff9a5ec9, 0xff9aa1ad, 0xff9b6ac9, 0xffa06fc7,
            0xffa76fd7, 0xffa876d8, 0xffb08034, 0xffb58fd3, 0xffb88443, 0xffb8a56c, 0xffb95a6e,
            0xffc05f75, 0xffc07a35, 0xffc586cf, 0xffc6874c, 0xffc8914a, 0xffd06a80, 0xffd28a3f,
            0xffd69455, 0xffd88a62, 0xffd99a65, 0xffdf6f79, 0xffe38aa7, 0xffe8799b, 0xffe8996b,
        };

        juce::Font interfaceFont (float height, const char* style)
        {
            return juce::Font (appFontFamily, style, std::max (kMinimumFontHeight, height));
        }

        // Hover is applied before pressed and the two add up: a button pressed under the pointer
        // is brightened by 0.1, then darkened by 0.14.
        juce::Colour pressedOrHovered (juce::Colour base, bool hover, bool pressed)
        {
            if (hover)
                base = base.brighter (0.1f);
            if (pressed)
                base = base.darker (0.14f);
            return base;
        }
    }

    juce::Font fontOptions (float height, int flags)
    {
        // Only bit 0 is looked at, so italic or underlined flags have no effect here, unlike in
        // monoFontOptions.
        return interfaceFont (height, (flags & 1) != 0 ? "W6" : "W3");
    }

    juce::Font mediumFontOptions (float height)
    {
        return interfaceFont (height, "W5");
    }

    juce::Font monoFontOptions (float height, int flags)
    {
        return juce::Font (monoFontFamily, std::max (kMinimumFontHeight, height), flags);
    }

    juce::Colour trackColour (int index)
    {
        // The order matters: moving an entry changes the colour of tracks that are coloured by
        // index.
        static const std::array<juce::Colour, 12> palette {
            juce::Colour (0xffd99a5b), juce::Colour (0xffa583d9), juce::Colour (0xff6f96cf),
            juce::Colour (0xffcf8a68), juce::Colour (0xff5fae9e), juce::Colour (0xff9db26a),
            juce::Colour (0xffc98599), juce::Colour (0xffc9a95c), juce::Colour (0xff7d92c9),
            juce::Colour (0xffb27fc9), juce::Colour (0xff62b0ad), juce::Colour (0xff8fae72),
        };
        // The remainder keeps the sign of the index in C++, so -1 gives -1 and becomes slot 11,
        // while -12 gives 0. The divisor must stay equal to the palette's size.
        auto slot = index % 12;
        if (slot < 0)
            slot += 12;
        return palette[(size_t) slot];
    }

    bool isGeneratedOrLegacyTrackColour (juce::uint32 argb)
    {
        // The whole ARGB value is compared, so a listed colour with an alpha other than ff does
        // not match.
        return std::binary_search (kGeneratedOrLegacyTrackColours.begin(), kGeneratedOrLegacyTrackColours.end(), argb);
    }

    // No palette colour is in the table, so a settled colour comes back unchanged when passed in
    // again, even with another index. A palette entry that was also in the table would break this.
    juce::uint32 settledTrackColour (juce::uint32 argb, int index)
    {
        return isGeneratedOrLegacyTrackColour (argb) ? trackColour (index).getARGB() : argb;
    }

    void drawTrackStateIconButton (juce::Graphics& g, juce::Rectangle<int> bounds, bool active,
                                   juce::Colour colour, bool solo, bool hover, bool pressed)
    {
        auto r = bounds.toFloat();
        // Everything below is drawn from r, so ring, fill, edge and letter move down together.
        if (pressed)
            r = r.translated (0.0f, 1.0f);

        const auto fill = pressedOrHovered (active ? colour : juce::Colour (0xff242427), hover, pressed);
        const auto edge = active ? colour.brighter (hover ? 0.6f : 0.35f)
                                 : juce::Colours::white.withAlpha (hover ? 0.19f : 0.1f);
        const auto letter = active ? juce::Colours::black.withAlpha (hover ? 0.95f : 0.85f)
                                   : textSecondary.withAlpha (hover ? 0.92f : 0.78f);
        const auto edgeWidth = active ? 1.35f : 1.0f;
        const auto ring = active ? colour : accentLight;

        if (hover || pressed)
        {
            g.setColour (ring.withAlpha (pressed ? 0.22f : 0.14f));
            // The ring lies just outside the button, up to about 1.2 px when pressed, so it shows
            // only where the clip region leaves that room.
            g.drawRoundedRectangle (r.getX() - 0.5f, r.getY() - 0.5f, r.getWidth() + 1.0f, r.getHeight() + 1.0f,
                                    5.0f, pressed ? 1.4f : 1.0f);
            if (hover && ! pressed)
            {
                g.setColour (juce::Colours::white.withAlpha (0.055f));
                g.fillRoundedRectangle (r.reduced (1.0f), 3.0f);
            }
        }

        g.setColour (fill);
        g.fillRoundedRectangle (r, 4.0f);

        g.setColour (edge);
        // Inset by half a pixel so that a 1 px line falls inside the fill instead of straddling
        // its border.
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, r.getWidth() - 1.0f, r.getHeight() - 1.0f,
                                4.0f, edgeWidth);

        drawTrackStateLetter (g, r, solo ? "S" : "M", letter);
    }

    float trackStateLetterHeight (float rectangleHeight)
    {
        // A height of 18 gives 12.96; 15 gives 10.8, raised to 11; 21 gives 15.12, cut to 14.5.
        return juce::jlimit (11.0f, 14.5f, rectangleHeight * 0.72f);
    }

    void drawTrackStateLetter (juce::Graphics& g, juce::Rectangle<float> bounds, const char* letter, juce::Colour colour)
    {
        g.setFont (juce::Font (trackStateLetterHeight (bounds.getHeight()), juce::Font::bold));
        g.setColour (colour);
        g.drawText (letter, bounds, juce::Justification::centred, true);
    }

    void ThinScrollBarLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                                  bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                                  bool isMouseOver, bool isMouseDown)
    {
        // Testing the mouse button as well keeps the bar wide while a drag has left it.
        const auto thickness = (isMouseOver || isMouseDown) ? 7.0f : 4.0f;
        const auto corner = thickness * 0.5f;

        juce::Rectangle<float> track, thumb;
        if (isScrollbarVertical)
        {
            // Centred across the bar: with x 0 and width 10, the left edge is 3 when thin and 1.5
            // when wide.
            const auto left = (float) x + (float) width * 0.5f - thickness * 0.5f;
            track = { left, (float) y, thickness, (float) height };
            thumb = { left, (float) (y + thumbStartPosition), thickness, (float) thumbSize };
        }
        else
        {
            const auto top = (float) y + (float) height * 0.5f - thickness * 0.5f;
            track = { (float) x, top, (float) width, thickness };
            thumb = { (float) (x + thumbStartPosition), top, (float) thumbSize, thickness };
        }

        g.setColour (juce::Colour (0xff2b2c31).withAlpha (0.55f));
        g.fillRoundedRectangle (track, corner);

        g.setColour (textSecondary.withAlpha (isMouseDown ? 0.85f : (isMouseOver ? 0.68f : 0.5f)));
        g.fillRoundedRectangle (thumb, corner);
    }

    ThinScrollBarLookAndFeel& thinScrollBarLookAndFeel()
    {
        // Components do not own the look and feel they are given, so this object has to outlive
        // them.
        static ThinScrollBarLookAndFeel shared;
        return shared;
    }
}
