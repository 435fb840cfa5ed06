/*
 * Turns the text of a model reply into suggestions by running format parsers one after another
 * until one returns a non-empty list. The requested format sets the order of the parsers; it does
 * not limit the reply to that format. No state is kept between calls, and the caller gets an empty
 * list when no parser in the order finds anything.
 */
#include "ai/parsing/ReplyParsers.h"

juce::String ReplyParsers::formatLogName (SuggestionFormat format)
{
    switch (format)
    {
        case SuggestionFormat::markdownKv:         return "markdownKv";
        case SuggestionFormat::markdownBlueprint:  return "markdownBlueprint";
        case SuggestionFormat::laneScore:          return "laneScore";
        case SuggestionFormat::compactPitch:       return "compactPitch";
        case SuggestionFormat::json:               break;
    }
    return "unknown";
}

std::vector<AISuggestion> ReplyParsers::parseAssistantContent (const juce::String& content, SuggestionFormat format, int projectPpq)
{
    using Stage = std::vector<AISuggestion> (*) (const juce::String&, int);

    // Captureless lambdas convert to the plain function pointer Stage, which gives the parsers
    // with and without a ppq one signature.
    const Stage lane = [] (const juce::String& text, int ppq) { return parseLaneScoreFormat (text, ppq); };
    const Stage compact = [] (const juce::String& text, int ppq) { return parseCompactPitchFormat (text, ppq); };
    const Stage markdown = [] (const juce::String& text, int) { return parseMarkdownSuggestions (text); };
    const Stage json = [] (const juce::String& text, int) { return parseJsonSuggestions (text); };

    // A model may answer in another known format than the one asked for: each stage reads the
    // whole reply, and the first stage that yields anything wins.
    std::vector<Stage> stages;
    switch (format)
    {
        case SuggestionFormat::compactPitch:       stages = { compact, markdown, json }; break;
        case SuggestionFormat::laneScore:          stages = { lane, compact, markdown, json }; break;
        case SuggestionFormat::markdownKv:
        case SuggestionFormat::markdownBlueprint:  stages = { markdown, json }; break;
        // Values outside the enum land here too, so such a reply is still tried as JSON and then
        // as Markdown.
        case SuggestionFormat::json:
        default:                                   stages = { json, markdown }; break;
    }

    for (auto stage : stages)
    {
        auto suggestions = stage (content, projectPpq);
        if (! suggestions.empty())
            return suggestions;
    }
    return {};
}
