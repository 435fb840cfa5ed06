/*
 * Draws dialog buttons in layers whose colours, corner radii and font sizes follow from three
 * choices: the background and font scale fixed at construction, and the style read from the
 * button's own properties on each draw. The background pass first works out one base colour from
 * the button's state, then hands it to either the flat or the gradient painter. The text pass is
 * separate and takes its size from the button's height. Nothing is cached between draws, so a
 * changed property shows at the next repaint.
 */
#include "main/DialogLookAndFeel.h"

#include "app/foundation/Theme.h"

namespace
{
    float cornerRadiusFor (DialogLookAndFeel::Style style)
    {
        return style == DialogLookAndFeel::Style::primary ? 8.0f : 7.0f;
    }

    // A font size as a share of the button's height, held between two limits in the font's own
    // units.
    struct FontRule
    {
        float factor, minimum, maximum;
    };

    // Primary text gets the larger factor and limits within each scale. A large primary button 30
    // high gives 0.42 * 30 = 12.6, which the minimum raises to 14; at 50 high, 21 is cut to 18.
    FontRule fontRuleFor (DialogLookAndFeel::FontScale scale, bool primary)
    {
        if (scale == DialogLookAndFeel::FontScale::large)
            return primary ? FontRule { 0.42f, 14.0f, 18.0f } : FontRule { 0.4f, 13.0f, 16.0f };
        return primary ? FontRule { 0.42f, 12.0f, 16.0f } : FontRule { 0.4f, 11.0f, 14.0f };
    }
}

DialogLookAndFeel::DialogLookAndFeel (Background backgroundVariant, FontScale scale)
    : background (backgroundVariant), fontScale (scale)
{
}

DialogLookAndFeel::~DialogLookAndFeel() = default;

// A button without the property yields an empty string here and so falls through to secondary, as
// does an unknown word.
DialogLookAndFeel::Style DialogLookAndFeel::styleOf (const juce::Component& button)
{
    const auto style = button.getProperties()[kStyleProperty].toString();
    if (style == "primary")
        return Style::primary;
    if (style == "neutral")
        return Style::neutral;
    return Style::secondary;
}

// The words written here must match those styleOf compares with. Setting a property does not
// repaint, so a button already on screen keeps its old look until its next draw.
void DialogLookAndFeel::setStyle (juce::Component& button, Style style)
{
    button.getProperties().set (kStyleProperty, style == Style::primary   ? "primary"
                                                : style == Style::neutral ? "neutral"
                                                                          : "secondary");
}

void DialogLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto style = styleOf (button);
    // The half pixel inset keeps a one pixel outline, which is stroked centred on the edge, inside
    // the button's bounds.
    auto area = button.getLocalBounds().toFloat().reduced (0.5f);
    if (shouldDrawButtonAsDown)
        area.translate (0.0f, 1.0f);

    const bool flat = background == Background::flat;
    // A flat primary button ignores the colour passed in and takes the theme's accent; every other
    // case starts from the passed colour.
    auto base = flat && style == Style::primary ? Theme::accentBright : backgroundColour;
    // The state changes add up in this order: a button pressed under the mouse is first
    // brightened, then darkened, and a disabled one also loses opacity.
    if (shouldDrawButtonAsHighlighted)
        base = base.brighter (0.1f);
    if (shouldDrawButtonAsDown)
        base = base.darker (flat ? 0.14f : 0.12f);
    if (! button.isEnabled())
        base = base.withMultipliedAlpha (flat ? 0.44f : 0.45f);

    if (flat)
        drawFlatBackground (g, area, base, style, button.isEnabled());
    else
        drawGradientBackground (g, area, base, style);
}

// Paints the fill, then the outline, then one extra layer at most: a sheen for an enabled primary
// button or a faint outer ring for a neutral one. A disabled primary button gets neither.
void DialogLookAndFeel::drawFlatBackground (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour base,
                                            Style style, bool enabled)
{
    const auto radius = cornerRadiusFor (style);
    const bool primary = style == Style::primary;

    g.setColour (base);
    g.fillRoundedRectangle (area, radius);

    g.setColour (primary ? Theme::accentLight.withMultipliedAlpha (0.55f) : Theme::outlineSoft.withMultipliedAlpha (0.85f));
    g.drawRoundedRectangle (area.reduced (0.5f), radius, primary ? 1.2f : 1.0f);

    if (primary && enabled)
    {
        auto sheen = area.reduced (1.0f);
        // The sheen covers the top 45 percent of the area: a button 30 high has an area of 29, so
        // the sheen is 13.05 high. The jmin matters only for tiny buttons, where it stops the
        // sheen from passing the inset area.
        sheen.setHeight (juce::jmin (area.getHeight() * 0.45f, sheen.getHeight()));
        g.setColour (juce::Colours::white.withAlpha (0.14f));
        g.fillRoundedRectangle (sheen, 7.0f);
    }
    else if (style == Style::neutral)
    {
        g.setColour (Theme::outline.withMultipliedAlpha (0.35f));
        g.drawRoundedRectangle (area.expanded (0.2f), radius + 0.4f, 1.0f);
    }
}

// Layers go from back to front: body gradient, sheen, outer ring by style, dark outline, light
// inner line. The outline comes after the ring so that the ring cannot tint it.
void DialogLookAndFeel::drawGradientBackground (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour base, Style style)
{
    const auto radius = cornerRadiusFor (style);
    const bool primary = style == Style::primary;
    const auto innerRadius = juce::jmax (2.0f, radius - 1.0f);

    g.setGradientFill (juce::ColourGradient (base.brighter (primary ? 0.22f : 0.15f), 0.0f, area.getY(),
                                             base.darker (primary ? 0.26f : 0.2f), 0.0f, area.getBottom(), false));
    g.fillRoundedRectangle (area, radius);

    const auto inner = area.reduced (1.0f);
    const auto sheenHeight = inner.getHeight() * 0.52f;
    // The gradient reaches full transparency exactly where the filled part ends, so the sheen has
    // no visible lower edge. For an area 29 high, inner is 27 and the sheen 14.04.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (primary ? 0.2f : 0.12f), 0.0f, inner.getY(),
                                             juce::Colours::transparentBlack, 0.0f, inner.getY() + sheenHeight, false));
    g.fillRoundedRectangle (inner.withHeight (sheenHeight), innerRadius);

    if (primary)
    {
        g.setColour (base.brighter (0.45f).withMultipliedAlpha (0.22f));
        g.drawRoundedRectangle (area.expanded (0.4f), 8.6f, 2.0f);
    }
    else if (style == Style::neutral)
    {
        g.setColour (juce::Colour (0xff646469).withMultipliedAlpha (0.35f));
        g.drawRoundedRectangle (area.expanded (0.2f), 7.4f, 1.0f);
    }

    g.setColour (juce::Colours::black.withAlpha (0.62f));
    g.drawRoundedRectangle (area, radius, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.09f));
    g.drawRoundedRectangle (inner, innerRadius, 1.0f);
}

// drawButtonText calls this with the button's full height, so the text grows with the button until
// the rule's maximum.
juce::Font DialogLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    const bool primary = styleOf (button) == Style::primary;
    const auto rule = fontRuleFor (fontScale, primary);
    const auto size = juce::jlimit (rule.minimum, rule.maximum, rule.factor * (float) buttonHeight);

    // Only the large scale takes its font from the theme; the small one builds a plain juce::Font.
    if (fontScale == FontScale::large)
        return Theme::fontOptions (size, primary ? 1 : 0);
    return juce::Font (size, primary ? juce::Font::bold : juce::Font::plain);
}

juce::Colour DialogLookAndFeel::textColourOf (juce::TextButton& button)
{
    const auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                   : juce::TextButton::textColourOffId);
    return button.isEnabled() ? colour : colour.withMultipliedAlpha (0.5f);
}

// The highlighted and pressed flags are left unnamed because the text ignores them: it stays in
// place while the pressed background moves down by one pixel.
void DialogLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (textColourOf (button));
    g.setFont (getTextButtonFont (button, button.getHeight()));

    // With one line allowed, text too wide for the space is squeezed and then shortened with an
    // ellipsis rather than wrapped.
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (10, 0), juce::Justification::centred, 1);
}
