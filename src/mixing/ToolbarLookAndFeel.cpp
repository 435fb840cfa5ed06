/*
 * Paints the toolbar's buttons, combo box font and thin slider, choosing each drawing from string
 * properties stored on the control. A button gets its body first and its content second; for the
 * content a known transport icon wins over a glyph, and a glyph over the stock text. The glyph
 * path measures its text with the same font method that the stock drawing uses, so both kinds of
 * caption match. Nothing is kept between calls: geometry, hover and press effects are worked out
 * anew from the control at every paint, which lets one instance serve many controls.
 */
#include "mixing/ToolbarLookAndFeel.h"

#include "app/foundation/Theme.h"

#include <cmath>

namespace
{
    // A control without the property yields an empty string. That matches neither "menu" nor
    // "transport", so it gets the same raised body and bold 14 pt font as "compact", which has no
    // branch of its own.
    juce::String toolbarStyleOf (const juce::Component& c)  { return c.getProperties().getWithDefault ("toolbarStyle", {}).toString(); }

    /** Draws a button's icon or glyph in its off-state text colour, faded to 40 % while the button
        is disabled. The fade applies to the icon as a whole, so where its strokes and fills
        overlap it is no darker than elsewhere. */
    struct ContentLayer
    {
        // The layer opened here is closed by the destructor, so the object must stay in scope
        // until the last stroke or text of the content is drawn.
        ContentLayer (juce::Graphics& graphics, const juce::TextButton& button) : g (graphics), faded (! button.isEnabled())
        {
            if (faded)
                g.beginTransparencyLayer (0.4f);
            g.setColour (button.findColour (juce::TextButton::textColourOffId));
        }
        ~ContentLayer()
        {
            if (faded)
                g.endTransparencyLayer();
        }

        juce::Graphics& g;
        // Fixed at construction, so the end of the layer always pairs with its beginning.
        const bool faded;
        JUCE_DECLARE_NON_COPYABLE (ContentLayer)
    };

    juce::PathStrokeType roundStroke (float width)
    {
        return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    }
}

void ToolbarLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                               bool highlighted, bool down)
{
    auto r = button.getLocalBounds().toFloat();
    // Leaves a half-pixel margin: an 80 x 28 button gives a body at 0.5, 0.5 of 79 x 27. The glow
    // ring below uses that margin, and jmax keeps the size from going negative on a collapsed
    // button.
    r = { r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f), juce::jmax (0.0f, r.getHeight() - 1.0f) };
    // A press moves only the top edge: y goes from 0.5 to 1.5 and the height from 27 to 26, so the
    // bottom stays at 27.5.
    if (down)
        r = { r.getX(), r.getY() + 1.0f, r.getWidth(), juce::jmax (0.0f, r.getHeight() - 1.0f) };

    const auto style = toolbarStyleOf (button);
    if (style == "menu")
    {
        if (highlighted || down)
        {
            g.setColour (juce::Colours::white.withAlpha (down ? 0.10f : 0.07f));
            g.fillRoundedRectangle (r, 5.0f);
        }
        return;
    }

    // The effects add up: a pressed button under the mouse is brightened, then darkened. The
    // disabled state multiplies the alpha instead of setting it, so a translucent background keeps
    // its proportion.
    auto fill = backgroundColour;
    if (highlighted)
        fill = fill.brighter (0.1f);
    if (down)
        fill = fill.darker (0.14f);
    if (! button.isEnabled())
        fill = fill.withMultipliedAlpha (0.44f);

    const float radius = style == "transport" ? 5.0f : 6.0f;
    if (highlighted || down)
    {
        // Drawn before the body, which then covers whatever part of the ring reaches inside it.
        g.setColour (Theme::accentLight.withAlpha (down ? 0.22f : 0.14f));
        g.drawRoundedRectangle (r.expanded (0.5f), radius + 1.0f, down ? 1.4f : 1.0f);
    }

    g.setGradientFill (juce::ColourGradient (fill.brighter (0.08f), 0.0f, r.getY(), fill.darker (0.16f), 0.0f, r.getBottom(), false));
    g.fillRoundedRectangle (r, radius);

    g.setColour (juce::Colours::white.withAlpha (highlighted ? 0.16f : 0.10f));
    // Shortened by the radius at both ends so the light edge stays off the rounded corners.
    g.drawHorizontalLine ((int) r.getY() + 1, r.getX() + radius, r.getRight() - radius);

    g.setColour (juce::Colours::white.withAlpha (highlighted ? 0.22f : 0.075f));
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, r.getWidth() - 1.0f, r.getHeight() - 1.0f, radius,
                            highlighted ? 1.25f : 1.0f);
}

// The height is ignored: sizes are fixed per style, so a taller button does not get larger text.
juce::Font ToolbarLookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    const auto style = toolbarStyleOf (button);
    if (style == "transport")
        return Theme::fontOptions (17.0f);
    if (style == "menu")
        return Theme::fontOptions (14.5f, juce::Font::bold);
    return Theme::fontOptions (14.0f, juce::Font::bold);
}

juce::Font ToolbarLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return Theme::fontOptions (14.0f, juce::Font::bold);
}

void ToolbarLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    if (drawTransportIcon (g, button))
        return;
    if (button.getProperties().getWithDefault ("toolbarGlyph", {}).toString().isNotEmpty())
        drawGlyphAndText (g, button);
    else
        LookAndFeel_V4::drawButtonText (g, button, highlighted, down);
}

bool ToolbarLookAndFeel::drawTransportIcon (juce::Graphics& g, juce::TextButton& button)
{
    const auto icon = button.getProperties().getWithDefault ("transportIcon", {}).toString();
    static const juce::StringArray icons { "play", "pause", "stop", "record", "loop", "undo", "redo" };
    // Leaves before any layer is opened, so that drawButtonText can go on to the glyph or the
    // plain text.
    if (! icons.contains (icon))
        return false;

    const auto bounds = button.getLocalBounds().toFloat();
    const float cx = bounds.getCentreX(), cy = bounds.getCentreY();
    // Every icon scales from this fifth of the shorter side: a 40 x 30 button gives 6, hence a
    // record dot 12 across.
    const float s = 0.2f * juce::jmin (bounds.getWidth(), bounds.getHeight());
    const ContentLayer layer (g, button);

    if (icon == "play")
    {
        juce::Path p;
        p.addTriangle (cx - 0.75f * s, cy - s, cx - 0.75f * s, cy + s, cx + 1.05f * s, cy);
        g.fillPath (p);
    }
    else if (icon == "pause")
    {
        g.fillRoundedRectangle (cx - 0.42f * s - 0.62f * s, cy - s, 0.62f * s, 2.0f * s, 1.2f);
        g.fillRoundedRectangle (cx + 0.42f * s, cy - s, 0.62f * s, 2.0f * s, 1.2f);
    }
    else if (icon == "stop")
    {
        g.fillRoundedRectangle (cx - 0.9f * s, cy - 0.9f * s, 1.8f * s, 1.8f * s, 1.6f);
    }
    else if (icon == "record")
    {
        g.fillEllipse (cx - s, cy - s, 2.0f * s, 2.0f * s);
    }
    else if (icon == "loop")
    {
        const float q = 0.95f * s;
        // One clockwise arc with its arrow head at the end, pointing along the direction of travel.
        const auto arrowedArc = [&] (float a0, float a1)
        {
            juce::Path arc;
            // JUCE measures arc angles clockwise from twelve o'clock, and the arrow head's
            // placement below relies on that.
            arc.addCentredArc (cx, cy, q, q, 0.0f, a0, a1, true);
            g.strokePath (arc, roundStroke (1.5f));

            const float t = 0.42f * s;
            juce::Path head;
            head.addTriangle (t, 0.0f, -0.7f * t, -0.8f * t, -0.7f * t, 0.8f * t);
            // The head is built at the origin pointing right, the direction of clockwise travel at
            // the top of the circle. Turning it by a1 therefore lines it up with the arc's end:
            // for a1 = 0 it would sit at (cx, cy - q), still pointing right.
            head.applyTransform (juce::AffineTransform::rotation (a1)
                                     .translated (cx + q * std::sin (a1), cy - q * std::cos (a1)));
            g.fillPath (head);
        };
        // The arcs run from 45 to about 166 degrees and from 225 to about 346, the second being
        // the first turned by half a circle. The gaps of about 59 degrees leave room for the
        // heads.
        arrowedArc (juce::MathConstants<float>::pi * 0.25f, 2.8902655f);
        arrowedArc (juce::MathConstants<float>::pi * 1.25f, 6.031858f);
    }
    else
    {
        // Only "undo" and "redo" get here, since the list check let no other name through. The
        // sign mirrors the x offsets, so undo points left.
        const float d = icon == "undo" ? -1.0f : 1.0f;
        const float l = 1.25f * s, a = 0.72f * s;
        juce::Path shaft;
        shaft.startNewSubPath (cx - d * l, cy);
        // Stops half a head short of the tip, so the round cap hides inside the head: with s = 6
        // the shaft ends 5.34 from the centre, between the head's base at 3.18 and its tip at 7.5.
        shaft.lineTo (cx + d * (l - 0.5f * a), cy);
        g.strokePath (shaft, roundStroke (1.8f));
        juce::Path head;
        head.addTriangle (cx + d * l, cy, cx + d * (l - a), cy - 0.85f * a, cx + d * (l - a), cy + 0.85f * a);
        g.fillPath (head);
    }
    return true;
}

void ToolbarLookAndFeel::drawGlyphAndText (juce::Graphics& g, juce::TextButton& button)
{
    const int x = 0, y = 0, w = button.getWidth(), h = button.getHeight();
    const auto font = getTextButtonFont (button, h);
    const bool glyphOnly = button.getProperties().getWithDefault ("glyphOnly", false);
    const float tw = font.getStringWidthFloat (button.getButtonText());
    const float contentWidth = glyphOnly ? 13.0f : tw + 19.0f;

    // Centres glyph and text together, 19 being the 13-pixel glyph plus a gap of 6. When they are
    // too wide, the left margin of 8 wins: at w = 80 with 60 of text the centred start would be
    // 0.5, so gx becomes 8.
    const float gx = juce::jmax ((float) (x + w / 2) - contentWidth / 2.0f, glyphOnly ? (float) x : (float) x + 8.0f);
    const float gy = (float) (y + h / 2) - 6.5f;
    const float mx = gx + 6.5f, my = gy + 6.5f;
    const auto glyph = button.getProperties().getWithDefault ("toolbarGlyph", {}).toString();

    const ContentLayer layer (g, button);
    if (glyph == "gear")
    {
        juce::Path gear;
        gear.addEllipse (mx - 4.29f, my - 4.29f, 8.58f, 8.58f);
        for (int spoke = 0; spoke < 8; ++spoke)
        {
            const float angle = (float) spoke * juce::MathConstants<float>::pi * 0.25f;
            gear.startNewSubPath (mx + 4.29f * std::cos (angle), my + 4.29f * std::sin (angle));
            gear.lineTo (mx + 6.5f * std::cos (angle), my + 6.5f * std::sin (angle));
        }
        g.strokePath (gear, juce::PathStrokeType (1.5f));
        g.fillEllipse (mx - 1.5f, my - 1.5f, 3.0f, 3.0f);
    }
    else if (glyph == "export")
    {
        juce::Path p;
        p.startNewSubPath (gx, my + 1.5f);
        p.lineTo (gx, gy + 13.0f);
        p.lineTo (gx + 13.0f, gy + 13.0f);
        p.lineTo (gx + 13.0f, my + 1.5f);
        p.startNewSubPath (mx, gy + 1.0f);
        p.lineTo (mx, my + 2.5f);
        p.startNewSubPath (mx - 3.5f, gy + 4.5f);
        p.lineTo (mx, gy + 0.5f);
        p.lineTo (mx + 3.5f, gy + 4.5f);
        g.strokePath (p, roundStroke (1.5f));
    }

    if (glyphOnly)
        return;
    g.setFont (font);
    const float textX = gx + 19.0f;
    // Text starts at gx + 19 and ends 4 pixels before the right edge. In the example above it has
    // 49 pixels for 60 of text, so drawText shortens it with an ellipsis.
    const float textWidth = juce::jmax ((float) (x + w) - (gx + 13.0f) - 10.0f, 0.0f);
    g.drawText (button.getButtonText(), juce::Rectangle<float> (textX, (float) y, textWidth, (float) h),
                juce::Justification::centredLeft, true);
}

void ToolbarLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                           juce::Slider& slider)
{
    if (style != juce::Slider::LinearHorizontal || ! (bool) slider.getProperties().getWithDefault ("thinToolbarSlider", false))
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const float my = (float) y + (float) height / 2.0f;
    const float left = (float) x + 5.0f, right = (float) (x + width) - 5.0f;
    // The inner jmax keeps the limits in order when the slider is narrower than 10 pixels; the
    // thumb then stays at the left end.
    const float px = juce::jlimit (left, juce::jmax (left, right), sliderPos);
    // Counts a running drag as hover, so the emphasis stays when the pointer leaves the slider.
    const bool hover = slider.isMouseOverOrDragging();
    const bool pressed = slider.isMouseButtonDown();

    auto background = slider.findColour (juce::Slider::backgroundColourId);
    if (hover)
        background = background.brighter (0.1f);
    if (pressed)
        background = background.darker (0.14f);
    g.setColour (background);
    g.fillRoundedRectangle (left, my - 2.0f, juce::jmax (0.0f, right - left), 4.0f, 2.0f);

    if (px > left)
    {
        g.setColour (slider.findColour (juce::Slider::trackColourId).withAlpha (hover ? 0.92f : 0.74f));
        g.fillRoundedRectangle (left, my - 2.0f, px - left, 4.0f, 2.0f);
    }

    const float radius = hover ? 6.5f : 5.0f;
    g.setColour (slider.findColour (juce::Slider::thumbColourId).withAlpha (hover ? 1.0f : 0.86f));
    g.fillEllipse (px - radius, my - radius, radius * 2.0f, radius * 2.0f);

    if (hover)
    {
        g.setColour (Theme::accentLight.withAlpha (0.32f));
        g.drawEllipse (px - 7.5f, my - 7.5f, 15.0f, 15.0f, 1.0f);
    }
}

ToolbarLookAndFeel& getToolbarLookAndFeel()
{
    static ToolbarLookAndFeel instance;
    return instance;
}
