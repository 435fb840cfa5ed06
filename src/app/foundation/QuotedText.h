#pragma once

#include <juce_core/juce_core.h>

namespace QuotedText
{
    /** Trims, then removes one pair of matching outer double or single quotes and trims again. */
    juce::String stripOuterQuotes (const juce::String& text);
}
