#pragma once

#include "ai/AISuggestion.h"

#include <juce_core/juce_core.h>

#include <vector>

/** The parsers of the reply formats. Pure functions of their arguments: safe on any thread, never
    throw, and bounded in time and output whatever the reply holds. */
namespace ReplyParsers
{
    /** The name of a format in log lines: the names of values 1 to 4, "unknown" for any other. */
    juce::String formatLogName (SuggestionFormat format);

    /** Turns a reply into edit actions: tries the parsers in the order the requested format sets and
        returns the first non-empty list. `projectPpq` is the ticks per quarter of the song. */
    std::vector<AISuggestion> parseAssistantContent (const juce::String& content, SuggestionFormat format, int projectPpq);

    /** "TESK_LANES" lane scores: tracks, phrases with four value lanes, placements on bars. */
    std::vector<AISuggestion> parseLaneScoreFormat (const juce::String& text, int projectPpq);

    /** Compact pitch lines: META, TR, PH/N/END, USE and REP in absolute ticks. */
    std::vector<AISuggestion> parseCompactPitchFormat (const juce::String& text, int projectPpq);

    /** "TESK_SUGGESTIONS" Markdown: key-and-value blocks, notes tables and one-line commands. */
    std::vector<AISuggestion> parseMarkdownSuggestions (const juce::String& text);

    /** A JSON document with a "suggestions" array, or the array itself. */
    std::vector<AISuggestion> parseJsonSuggestions (const juce::String& text);
}
