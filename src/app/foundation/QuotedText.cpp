/*
 * Peels one layer only, so single quotes nested inside a double-quoted text survive.
 */
#include "app/foundation/QuotedText.h"

namespace QuotedText
{
    juce::String stripOuterQuotes (const juce::String& text)
    {
        auto result = text.trim();
        // A lone quote mark would otherwise match itself as both ends.
        if (result.length() >= 2)
        {
            const auto first = result[0];
            const auto last = result[result.length() - 1];
            if ((first == '"' && last == '"') || (first == '\'' && last == '\''))
                result = result.substring (1, result.length() - 1).trim();
        }
        return result;
    }
}
