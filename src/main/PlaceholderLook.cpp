/*
 * Paints the fill first, since it would cover the outline and the name; the name is inset 10 by 6
 * and ends in an ellipsis when too long.
 */
#include "main/PlaceholderLook.h"

#include "app/foundation/Theme.h"

namespace PlaceholderLook
{
    void paint (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& name, juce::Colour background)
    {
        g.setColour (background);
        g.fillRect (area);
        g.setColour (Theme::outlineSoft);
        g.drawRect (area, 1);
        g.setColour (Theme::textFaint.withAlpha (0.5f));
        g.setFont (Theme::fontOptions (12.0f));
        g.drawText (name, area.reduced (10, 6), juce::Justification::topLeft, true);
    }
}
