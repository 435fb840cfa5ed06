#pragma once

#include "ai/AIResults.h"

#include <functional>
#include <vector>

/** The assistant's engine: prompts, transports, reply parsing and the offline composer.
    One engine serves one request on one worker thread. Its implementation is spread over several
    files by concern (AISuggestionEngineParsing.cpp, LaneScoreParser.cpp, ...). */
class AISuggestionEngine
{
public:
    /** The reply format asked of the model. Values outside the list are possible (stored settings)
        and are handled like `json` by the parser. */
    enum class SuggestionFormat : int
    {
        json = 0,
        markdownKv = 1,
        markdownBlueprint = 2,
        laneScore = 3,
        compactPitch = 4
    };

    /** The optional callbacks of one request; an unset member is never called. */
    struct StreamCallbacks
    {
        std::function<void (const juce::String&)> onContentDelta;     // a piece of reply text
        std::function<void (const juce::String&)> onReasoningDelta;   // a piece of reasoning text
        std::function<void (const juce::String&)> onStatus;           // a one-line status text
        std::function<bool()> shouldCancel;                           // polled from any thread
    };

    /** The name of a format in log lines: the names of values 1 to 4, "unknown" for any other. */
    static juce::String formatLogName (SuggestionFormat format);

    //==============================================================================================
    // Reply parsing. Pure functions of their arguments: safe on any thread, never throw, and bounded
    // in time and output whatever the reply holds.

    /** Turns a reply into edit actions: tries the parsers in the order the requested format sets and
        returns the first non-empty list. `projectPpq` is the ticks per quarter of the song. */
    static std::vector<AISuggestion> parseAssistantContent (const juce::String& content,
                                                            SuggestionFormat format,
                                                            int projectPpq);

    /** "TESK_LANES" lane scores: tracks, phrases with four value lanes, placements on bars. */
    static std::vector<AISuggestion> parseLaneScoreFormat (const juce::String& text, int projectPpq);

    /** Compact pitch lines: META, TR, PH/N/END, USE and REP in absolute ticks. */
    static std::vector<AISuggestion> parseCompactPitchFormat (const juce::String& text, int projectPpq);

    /** "TESK_SUGGESTIONS" Markdown: key-and-value blocks, notes tables and one-line commands. */
    static std::vector<AISuggestion> parseMarkdownSuggestions (const juce::String& text);

    /** A JSON document with a "suggestions" array, or the array itself. */
    static std::vector<AISuggestion> parseJsonSuggestions (const juce::String& text);
};
