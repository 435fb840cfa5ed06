/*
 * Paints buttons in two passes, background and text, and reads the button's property set in each,
 * so no style is stored here. The background pass chooses between the framework's drawing, a tab
 * bar and a styled body. The text pass chooses between a drawn paperclip, left-aligned text and
 * the framework's centred text. The paths that draw text here take their font from
 * getTextButtonFont(), so the paperclip group is measured with the font it is drawn in.
 */
#include "assistant/AIPanelLookAndFeel.h"

#include "app/foundation/Theme.h"

namespace
{
    // These names are the contract with the code that sets the properties: a different spelling
    // there reads as a missing property.
    const juce::Identifier kStyleProperty ("aiButtonStyle");
    const juce::Identifier kIconGlyphProperty ("aiIconGlyph");
    const juce::Identifier kTextAlignProperty ("aiTextAlign");

    juce::String panelStyleOf (const juce::Button& button)
    {
        // A missing property is a void var, whose text is empty; callers take empty as "no panel
        // style".
        return button.getProperties()[kStyleProperty].toString();
    }

    void drawTabBar (juce::Graphics& g, const juce::Button& button, bool highlighted, bool down)
    {
        // A tab at rest has no background at all, and its toggle state is not drawn here.
        if (! highlighted && ! down)
            return;

        auto inner = button.getLocalBounds().toFloat().withTrimmedLeft (4.0f).withTrimmedRight (4.0f)
                                                      .withTrimmedTop (7.0f).withTrimmedBottom (7.0f);
        if (down)
            inner.translate (0.0f, 1.0f);
        g.setColour (Theme::textBright.withAlpha (down ? 0.12f : 0.055f));
        // In a button of 58 by 38 the inner area is 4 to 54 by 7 to 31, so the bar runs from 14 to
        // 44 at a height of 27 to 29, one pixel lower while pressed. A narrow button gets a width
        // of 0, not a negative one.
        g.fillRoundedRectangle ({ inner.getX() + 10.0f, inner.getBottom() - 4.0f, juce::jmax (0.0f, inner.getWidth() - 20.0f), 2.0f }, 1.0f);
    }

    void drawStyledBody (juce::Graphics& g, const juce::Button& button, juce::Colour background,
                         bool primary, bool highlighted, bool down)
    {
        // The half-pixel inset leaves room inside the button's bounds for the outline.
        auto body = juce::Rectangle<float> (0.5f, 0.5f, (float) button.getWidth() - 1.0f, (float) button.getHeight() - 1.0f);
        if (down)
            body.translate (0.0f, 1.0f);

        // A toggled button uses its "on" colour whatever background was passed in. The adjustments
        // below add up: a button both highlighted and pressed is first brightened, then darkened,
        // and a disabled one also fades.
        auto base = button.getToggleState() ? button.findColour (juce::TextButton::buttonOnColourId) : background;
        if (highlighted)
            base = base.brighter (0.1f);
        if (down)
            base = base.darker (0.14f);
        if (! button.isEnabled())
            base = base.withMultipliedAlpha (0.44f);

        const auto corner = primary ? 6.0f : 5.0f;
        const auto glow = primary ? Theme::accentBright : Theme::accentLight;

        // Painted before the body, so the fill below covers whatever part of the rim lies inside
        // it.
        if (highlighted || down)
        {
            g.setColour (glow.withAlpha (down ? 0.22f : 0.14f));
            g.drawRoundedRectangle (body.expanded (0.5f), corner + 1.0f, down ? 1.4f : 1.0f);
            if (! down)
            {
                g.setColour (juce::Colours::white.withAlpha (0.055f));
                g.fillRoundedRectangle (body.reduced (1.0f), juce::jmax (1.0f, corner - 1.0f));
            }
        }

        g.setGradientFill (juce::ColourGradient::vertical (base.brighter (primary ? 0.045f : 0.035f), body.getY(),
                                                           base.darker (primary ? 0.15f : 0.11f), body.getBottom()));
        g.fillRoundedRectangle (body, corner);

        g.setColour (juce::Colours::white.withAlpha (primary ? 0.055f : 0.045f));
        // A light edge just under the top. It stops short by the corner radius at both ends, so it
        // does not cross the rounded corners.
        g.drawHorizontalLine ((int) (body.getY() + 1.0f), body.getX() + corner, body.getRight() - corner);

        const auto enabled = button.isEnabled();
        g.setColour (juce::Colours::white.withAlpha (enabled ? (primary ? 0.24f : 0.18f) : (primary ? 0.11f : 0.07f)));
        g.drawRoundedRectangle (body.reduced (0.5f), corner, enabled ? 1.25f : 1.0f);
    }

    // Only the toggle state picks the colour; dimming for a disabled button is not included.
    juce::Colour textColourOf (const juce::TextButton& button)
    {
        return button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                          : juce::TextButton::textColourOffId);
    }

    /** The paperclip followed by the rest of the text (a count), centred as a group. */
    void drawPaperclipText (juce::Graphics& g, const juce::TextButton& button, const juce::Font& font)
    {
        // JUCE strings count whole characters, so 1 drops the entire paperclip even though it
        // takes several bytes.
        const auto rest = button.getButtonText().substring (1);
        const auto iconHeight = juce::jmin ((float) button.getHeight() - 6.0f, font.getHeight() * 1.3f);
        const auto iconWidth = iconHeight * 0.6f;
        // The gap of 2 belongs to the text's width, so a paperclip without a count is centred on
        // its own. With a font height of 12.5 in a button of 36 by 32, the icon is 16.25 high and
        // 9.75 wide; a count 7 wide adds 9, and the group starts at 8.625.
        const auto restWidth = rest.isEmpty() ? 0.0f : 2.0f + font.getStringWidthFloat (rest);
        const auto left = ((float) button.getWidth() - iconWidth - restWidth) * 0.5f;
        const auto top = ((float) button.getHeight() - iconHeight) * 0.5f;

        auto colour = textColourOf (button);
        if (! button.isEnabled())
            colour = colour.withMultipliedAlpha (0.5f);
        g.setColour (colour);
        g.strokePath (AIPanelLookAndFeel::paperclipPath ({ left, top, iconWidth, iconHeight }),
                      juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        if (rest.isNotEmpty())
        {
            g.setFont (font);
            // The box starts after the gap but still has the gap's 2 pixels in its width, which
            // leaves the count some slack.
            g.drawText (rest, juce::Rectangle<float> (left + iconWidth + 2.0f, 0.0f, restWidth, (float) button.getHeight()),
                        juce::Justification::centredLeft, false);
        }
    }
}

AIPanelLookAndFeel& AIPanelLookAndFeel::shared()
{
    // A function-local static: made once, safely, whichever panel asks first.
    static AIPanelLookAndFeel instance;
    return instance;
}

juce::Path AIPanelLookAndFeel::paperclipPath (juce::Rectangle<float> area)
{
    const auto x = [&] (float f) { return area.getX() + f * area.getWidth(); };
    const auto y = [&] (float f) { return area.getY() + f * area.getHeight(); };

    // Three straight legs joined by two outer bends and one inner bend.
    juce::Path clip;
    clip.startNewSubPath (x (0.92f), y (0.30f));
    clip.lineTo (x (0.92f), y (0.72f));
    // The control points at 1.02 and -0.04 lie outside the area, but the curve does not reach
    // them. This bend goes down to 0.72 + 0.75 * 0.30 = 0.945, and the top one up to 0.20 - 0.75 *
    // 0.24 = 0.02. Only half the stroke's width is added to that.
    clip.cubicTo (x (0.92f), y (1.02f), x (0.08f), y (1.02f), x (0.08f), y (0.72f));
    clip.lineTo (x (0.08f), y (0.20f));
    clip.cubicTo (x (0.08f), y (-0.04f), x (0.70f), y (-0.04f), x (0.70f), y (0.20f));
    clip.lineTo (x (0.70f), y (0.70f));
    clip.cubicTo (x (0.70f), y (0.86f), x (0.30f), y (0.86f), x (0.30f), y (0.70f));
    clip.lineTo (x (0.30f), y (0.30f));
    return clip;
}

void AIPanelLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                               bool highlighted, bool down)
{
    const auto style = panelStyleOf (button);
    // The order matters: empty must be caught first, since the last branch accepts any text and
    // treats all but "primary" as the plain styled body.
    if (style.isEmpty())
        LookAndFeel_V4::drawButtonBackground (g, button, backgroundColour, highlighted, down);
    else if (style == "tab")
        drawTabBar (g, button, highlighted, down);
    else
        drawStyledBody (g, button, backgroundColour, style == "primary", highlighted, down);
}

juce::Font AIPanelLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    const auto style = panelStyleOf (button);
    if (style == "tab")
        return Theme::fontOptions (14.5f, 1);
    // Tested after "tab" and before the empty style, so a tab keeps its own font while a button
    // without a style still gets the large symbol. A missing property converts to false.
    if ((bool) button.getProperties()[kIconGlyphProperty])
        return Theme::fontOptions (22.0f, 1);
    if (style.isEmpty())
        return LookAndFeel_V4::getTextButtonFont (button, buttonHeight);
    if (style == "primary")
        return Theme::fontOptions (13.0f, 1);
    return Theme::fontOptions (12.5f, 0);
}

void AIPanelLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    const auto text = button.getButtonText();
    // Comes before the alignment test, so a paperclip button is always centred as a group. An
    // empty text yields a 0 character here and does not match.
    if (text[0] == paperclipCharacter())
    {
        drawPaperclipText (g, button, getTextButtonFont (button, button.getHeight()));
        return;
    }

    if (button.getProperties()[kTextAlignProperty].toString() != "left")
    {
        LookAndFeel_V4::drawButtonText (g, button, highlighted, down);
        return;
    }

    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (textColourOf (button));
    // Keeps 12 pixels free on each side and one line; longer text is squeezed and then shortened
    // to fit.
    g.drawFittedText (text, 12, 0, button.getWidth() - 24, button.getHeight(), juce::Justification::centredLeft, 1);
}
