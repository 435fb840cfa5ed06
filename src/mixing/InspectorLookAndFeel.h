#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The inspector's look, set on the inspector so every control inherits it. Buttons carry the
    properties "inspectorStyle" ("toggle", "utility", "compactCta"), "trackStateIcon" ("mute",
    "solo") and "trackStateActive"; until their drawing lands the default look draws them. */
class InspectorLookAndFeel : public juce::LookAndFeel_V4
{
};

/** The one shared instance, created on first use. */
InspectorLookAndFeel& getInspectorLookAndFeel();
