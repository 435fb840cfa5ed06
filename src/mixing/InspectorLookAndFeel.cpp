/*
 * Paints the inspector's buttons and linear sliders. The look of a button comes from properties
 * set on the component itself: "inspectorStyle" selects card, call-to-action, toggle or plain, and
 * "trackStateIcon" replaces the text by an icon. JUCE asks for a button's background first and its
 * text second, and an effect card takes its own branch in both passes. Sliders are split by
 * orientation, with the remaining styles left to LookAndFeel_V4. Sizes are clamped throughout,
 * because a component can be painted while it is very small.
 */
#include "mixing/InspectorLookAndFeel.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"

#include <cmath>

namespace
{
    // A component without the property answers "default", which matches none of the special styles
    // and so gets the plain look.
    juce::String styleOf (const juce::Component& c)
    {
        return c.getProperties().getWithDefault ("inspectorStyle", "default").toString();
    }

    /** Base colour, brighter under the mouse, darker while pressed, faded while disabled: the rule
        every interactive control of the inspector follows. */
    juce::Colour stateColour (juce::Colour base, const juce::Button& button, bool highlighted, bool down)
    {
        // The changes add up: a button both hovered and pressed is brightened first and then
        // darkened.
        if (highlighted)
            base = base.brighter (0.1f);
        if (down)
            base = base.darker (0.14f);
        if (! button.isEnabled())
            base = base.withMultipliedAlpha (0.44f);
        return base;
    }

    // Keeps a computed width or height from going below zero: a button 0 pixels wide, inset by
    // half a pixel on both sides, would otherwise give a width of -1.
    juce::Rectangle<float> nonNegative (float x, float y, float w, float h)
    {
        return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) };
    }

    // Insets by dx and dy on each side, with sizes stopping at zero: a width of 20 with dx 12
    // gives 0 and not -4.
    juce::Rectangle<int> reducedClamped (juce::Rectangle<int> r, int dx, int dy)
    {
        return { r.getX() + dx, r.getY() + dy, juce::jmax (0, r.getWidth() - 2 * dx), juce::jmax (0, r.getHeight() - 2 * dy) };
    }

    /** The hover ring around a button and, while only hovered, its faint inner glow. */
    void drawHoverRing (juce::Graphics& g, juce::Rectangle<float> r, float ringRadius, float glowRadius, bool highlighted, bool down)
    {
        if (! highlighted && ! down)
            return;
        g.setColour (Theme::accentLight.withAlpha (down ? 0.22f : 0.14f));
        g.drawRoundedRectangle (r.expanded (0.5f), ringRadius, down ? 1.4f : 1.0f);
        if (highlighted && ! down)
        {
            g.setColour (juce::Colours::white.withAlpha (0.055f));
            g.fillRoundedRectangle (r.reduced (1.0f), glowRadius);
        }
    }

    void drawHorizontalSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, juce::Slider& slider)
    {
        const float cy = (float) y + (float) height * 0.5f;
        const juce::Rectangle<float> track ((float) x, cy - 2.0f, (float) width, 4.0f);
        g.setColour (juce::Colour (0xff1e1e22));
        g.fillRoundedRectangle (track, 2.0f);
        g.setColour (juce::Colour (0xff2c2c30));
        g.drawRoundedRectangle (track, 2.0f, 1.0f);

        // Keeps the thumb's centre on the track even if the reported position lies outside it.
        const float t = juce::jlimit ((float) x, (float) (x + width), sliderPos);
        // A range around zero (pan) fills from the centre, any other from the left edge.
        const bool centred = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
        // The fill lies between this point and the thumb, on whichever side the thumb is. With x
        // 10 and width 100 a pan slider starts at 60, so a thumb at 35 fills from 35 to 60. A
        // thumb right on the start draws no fill.
        const float start = centred ? (float) x + (float) width * 0.5f : (float) x;
        if (! juce::approximatelyEqual (t, start))
        {
            g.setColour (slider.findColour (juce::Slider::trackColourId).withAlpha (centred ? 0.62f : 0.72f));
            g.fillRoundedRectangle (juce::jmin (t, start), cy - 2.0f, std::abs (t - start), 4.0f, 2.0f);
        }

        const bool active = slider.isMouseOverOrDragging();
        const auto thumb = juce::Rectangle<float> (14.0f, 14.0f).withCentre ({ t, cy });
        g.setColour (slider.findColour (juce::Slider::thumbColourId).withAlpha (active ? 1.0f : 0.9f));
        g.fillEllipse (thumb);
        if (active)
        {
            g.setColour (Theme::accentLight.withAlpha (0.26f));
            g.drawEllipse (juce::Rectangle<float> (17.2f, 17.2f).withCentre ({ t, cy }), 1.0f);
        }
        g.setColour (juce::Colour (0xff363638).withAlpha (active ? 0.95f : 0.85f));
        g.drawEllipse (thumb, active ? 1.2f : 1.0f);
    }

    void drawVerticalSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, juce::Slider& slider)
    {
        // The body is 18 to 24 pixels wide and centred. A width of 40 gives usable 30, b 24 and a
        // left edge at x + 8. Below 18 the body does not shrink, even if the slider is narrower.
        const float usable = (float) juce::jmax (width - 10, 0);
        const float b = juce::jlimit (18.0f, 24.0f, usable - 3.0f);
        const juce::Rectangle<float> body ((float) x + 5.0f + (usable - b) * 0.5f, (float) y + 1.0f, b, (float) juce::jmax (height - 2, 0));
        g.setColour (Theme::fieldDark);
        g.fillRoundedRectangle (body, 7.0f);
        g.setColour (juce::Colour (0xff333336));
        g.drawRoundedRectangle (body, 7.0f, 1.2f);

        // The groove the level fill runs in. Its inset of 7 at top and bottom also leaves room for
        // half of the cap at either end of the travel.
        const auto well = nonNegative (body.getX() + 5.0f, body.getY() + 7.0f, b - 10.0f, body.getHeight() - 14.0f);
        g.setColour (juce::Colour (0xff0f1514));
        g.fillRoundedRectangle (well, 4.0f);

        // Nine lines split the groove into eight equal steps, the even ones stronger. They are
        // drawn before the fill and the cap, which therefore cover them, and rounded to whole
        // pixels to stay sharp.
        for (int step = 0; step <= 8; ++step)
        {
            const float lineY = std::round (well.getY() + (float) step / 8.0f * well.getHeight());
            const bool major = step % 2 == 0;
            g.setColour (major ? juce::Colour (0xff3a3a3e).withAlpha (0.45f) : juce::Colour (0xff2c2c30).withAlpha (0.28f));
            g.drawLine (body.getX() + 2.0f, lineY, body.getX() + b - 2.0f, lineY, 1.0f);
        }

        // jlimit needs its lower bound not above the upper one, which the clamped height of the
        // groove guarantees even for a tiny slider.
        const float t = juce::jlimit (well.getY(), well.getBottom(), sliderPos);
        // y grows downwards, so the level fills from the cap to the bottom of the groove. With the
        // cap at the bottom there is nothing to draw.
        if (well.getBottom() - t > 0.0f)
        {
            g.setColour (slider.findColour (juce::Slider::trackColourId).withAlpha (0.82f));
            g.fillRoundedRectangle (nonNegative (well.getX() + 1.0f, t, well.getWidth() - 2.0f, well.getBottom() - t), 3.0f);
        }

        const bool active = slider.isMouseOverOrDragging();
        // The cap is 16 high around t. At the top of its travel t is y + 8, so the cap starts
        // exactly at y; at the bottom it ends at y + height, provided the groove has any height.
        const juce::Rectangle<float> cap (body.getX() - 2.0f, t - 8.0f, b + 4.0f, 16.0f);
        if (active)
        {
            g.setColour (Theme::accentLight.withAlpha (0.18f));
            g.fillRoundedRectangle (cap.getX() - 1.5f, cap.getY() - 1.5f, cap.getWidth() + 3.0f, 19.0f, 6.0f);
        }
        g.setColour (juce::Colour (active ? 0xffeef3ef : 0xffd8dfdc));
        g.fillRoundedRectangle (cap, 5.0f);
        g.setColour (juce::Colour (0xff363638));
        g.drawRoundedRectangle (cap, 5.0f, 1.0f);

        g.setColour (juce::Colour (0xff2f3642).withAlpha (0.7f));
        for (const float gripY : { t - 2.0f, t + 2.0f })
            g.drawLine (cap.getX() + 5.0f, gripY, cap.getRight() - 5.0f, gripY, 1.0f);
    }
}

void InspectorLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                                 bool highlighted, bool down)
{
    const auto local = button.getLocalBounds().toFloat();
    // The half-pixel inset puts the one-pixel outline inside the button's bounds, where it is not
    // clipped.
    auto r = nonNegative (local.getX() + 0.5f, local.getY() + 0.5f, local.getWidth() - 1.0f, local.getHeight() - 1.0f);
    const auto style = styleOf (button);
    const auto fill = stateColour (backgroundColour, button, highlighted, down);

    if (style == "effectCard")
    {
        // A pressed card loses a pixel at the top and keeps its bottom edge, while the other
        // buttons move down by one pixel as a whole.
        if (down)
            r = nonNegative (r.getX(), r.getY() + 1.0f, r.getWidth(), r.getHeight() - 1.0f);
        drawHoverRing (g, r, 7.0f, 5.0f, highlighted, down);
        g.setColour (fill);
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (juce::Colours::white.withAlpha (highlighted ? 0.15f : 0.075f));
        g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, highlighted ? 1.25f : 1.0f);
        return;
    }

    const bool cta = style == "compactCta";
    const float radius = cta ? 6.0f : 5.0f;
    if (down)
        r = r.translated (0.0f, 1.0f);
    drawHoverRing (g, r, radius + 1.0f, juce::jmax (radius - 1.0f, 1.0f), highlighted, down);
    g.setColour (fill);
    g.fillRoundedRectangle (r, radius);
    // A call-to-action button has the accent outline at all times, the others only under the
    // mouse.
    g.setColour (highlighted || cta ? Theme::accent.withAlpha (0.34f) : juce::Colours::white.withAlpha (0.075f));
    g.drawRoundedRectangle (r, radius, 1.0f);
}

// The size follows the button's height within fixed limits: a card 50 high gets 0.32 * 50 = 16,
// one 36 high would get 11.52 and is raised to 14. The text drawing below calls this too, so both
// use the same size.
juce::Font InspectorLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    const auto style = styleOf (button);
    const bool large = style == "effectCard" || style == "compactCta";
    const float factor = style == "effectCard" ? 0.32f : 0.40f;
    const float size = large ? juce::jlimit (14.0f, 16.5f, factor * (float) buttonHeight)
                             : juce::jlimit (12.5f, 15.5f, factor * (float) buttonHeight);
    if (large || style == "toggle")
        return Theme::mediumFontOptions (size);
    return Theme::fontOptions (size, 0);
}

// Draws one of three things, tested in this order: the whole effect card, a track state icon, or
// the centred button text. The hover and pressed flags go unused, so plain text stays in place
// while the button beneath it is pressed.
void InspectorLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    auto textColour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                  : juce::TextButton::textColourOffId);
    if (! button.isEnabled())
        textColour = textColour.withMultipliedAlpha (0.48f);

    if (styleOf (button) == "effectCard")
    {
        drawEffectCard (g, button, textColour);
        return;
    }

    // An unset property becomes an empty string, which means no icon. "solo" gets the warm accent
    // colour, and any other icon name the rose one.
    const auto icon = button.getProperties().getWithDefault ("trackStateIcon", {}).toString();
    if (icon.isNotEmpty())
    {
        const bool solo = icon == "solo";
        Theme::drawTrackStateIconButton (g, button.getLocalBounds().reduced (2),
                                         (bool) button.getProperties().getWithDefault ("trackStateActive", false),
                                         solo ? Theme::accentWarm : Theme::rose500, solo,
                                         button.isMouseOver (true), button.isMouseButtonDown());
        return;
    }

    // Leaves 8 pixels free on both sides; a button narrower than 16 gets an empty text area
    // instead of a negative one.
    const auto area = juce::Rectangle<int> (8, 0, juce::jmax (button.getWidth() - 16, 0), button.getHeight());
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (textColour);
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 1);
}

void InspectorLookAndFeel::drawEffectCard (juce::Graphics& g, juce::TextButton& button, juce::Colour textColour)
{
    const bool on = button.getToggleState();
    const bool full = button.getHeight() >= fullEffectCardHeight;
    // A short card (the inspector's column) has no room for the switch: a lamp at its right end
    // tells on (lit, the name bright) from off (a hollow ring, the name dimmed).
    const auto inner = full ? reducedClamped (button.getLocalBounds(), 12, 9) : reducedClamped (button.getLocalBounds(), 10, 7);
    // The width is handed out in order: switch column, stripe, gap, and the rest to the name. Each
    // takes no more than is left, so the name's width cannot go negative. A full card 84 wide has
    // 60 inside: 58 for the switch, 2 for the stripe, and none for gap and name.
    const int switchColumn = juce::jmin (inner.getWidth(), full ? 58 : 18);
    const int stripe = juce::jmin (inner.getWidth() - switchColumn, 4);
    const int gap = juce::jmin (inner.getWidth() - switchColumn - stripe, full ? 9 : 6);
    const auto lit = Theme::trackColour (0);

    g.setColour (on ? lit.withAlpha (0.72f) : Theme::textDim.withAlpha (0.42f));
    g.fillRoundedRectangle (juce::Rectangle<int> (inner.getX(), inner.getY(), stripe, inner.getHeight()).toFloat(), 2.0f);

    g.setFont (getTextButtonFont (button, button.getHeight()));
    // A full card keeps its name bright when off, since its switch already shows the state.
    g.setColour (on || full ? textColour : textColour.withMultipliedAlpha (0.6f));
    g.drawFittedText (button.getButtonText(),
                      { inner.getX() + stripe + gap, inner.getY(), inner.getWidth() - switchColumn - stripe - gap, inner.getHeight() },
                      juce::Justification::centredLeft, 1);
    if (! full)
    {
        // The lamp is 10 pixels wide, 6 from the right edge to its centre. Its glow adds 3 all
        // round. The hollow ring is drawn 0.75 further in, half its stroke, so that both states
        // have the same outer size.
        const auto lamp = juce::Rectangle<float> (10.0f, 10.0f).withCentre ({ (float) inner.getRight() - 6.0f, inner.toFloat().getCentreY() });
        if (on)
        {
            g.setColour (lit.withAlpha (0.3f));
            g.fillEllipse (lamp.expanded (3.0f));
            g.setColour (lit.brighter (0.2f));
            g.fillEllipse (lamp);
        }
        else
        {
            g.setColour (Theme::textDim.withAlpha (0.6f));
            g.drawEllipse (lamp.reduced (0.75f), 1.5f);
        }
        return;
    }

    // Moving the left edge keeps the right one, so this is the strip of switchColumn pixels
    // reserved at the card's right end.
    const auto column = inner.withLeft (inner.getRight() - switchColumn).toFloat();
    const auto pill = juce::Rectangle<float> (44.0f, 22.0f).withCentre ({ column.getCentreX(), inner.toFloat().getCentreY() });
    g.setColour (on ? Theme::accentLight.withAlpha (0.82f) : juce::Colour (0xff343943));
    g.fillRoundedRectangle (pill, 11.0f);
    g.setColour (juce::Colours::white.withAlpha (on ? 0.22f : 0.1f));
    g.drawRoundedRectangle (pill, 11.0f, 1.0f);

    g.setColour (juce::Colour (0xfff4f6f8));
    // The knob is 16 wide and keeps 3 pixels from the pill's edge in both states: off it starts at
    // 3, on it starts at 25 and ends at 41 of 44.
    g.fillEllipse (pill.getX() + (on ? 25.0f : 3.0f), pill.getY() + 3.0f, 16.0f, 16.0f);

    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 11.5f, juce::Font::bold));
    g.setColour (on ? Theme::textBright : Theme::textSecondary);
    // The text box starts 18 above the pill and is 22 high, so the centred word sits just over the
    // switch, in the middle of the same column.
    g.drawText (on ? L10n::text ("On", "オン") : L10n::text ("Off", "オフ"),
                juce::Rectangle<float> (pill.getX(), pill.getY() - 18.0f, 44.0f, 22.0f), juce::Justification::centred, true);
}

void InspectorLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                             juce::Slider& slider)
{
    // The minimum and maximum positions matter only to the base class, which draws what is neither
    // of the two layouts here, such as sliders with two or three values.
    if (style == juce::Slider::LinearHorizontal)
        drawHorizontalSlider (g, x, y, width, height, sliderPos, slider);
    else if (style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical)
        drawVerticalSlider (g, x, y, width, height, sliderPos, slider);
    else
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

InspectorLookAndFeel& getInspectorLookAndFeel()
{
    // Built on the first call and shared by every caller until the program ends. JUCE components
    // keep only a pointer to their look-and-feel and do not own it, so a caller must not delete
    // this one.
    static InspectorLookAndFeel instance;
    return instance;
}
