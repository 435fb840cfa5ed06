#include "ai/parsing/ReplyParsers.h"
#include "ai/parsing/ReplyParsing.h"
#include "app/foundation/ReplyJson.h"
#include "app/foundation/Utf8Text.h"

using namespace ReplyParsing;

namespace
{
    // The reply as JSON; with prose around it, the stretch from the first "{" to the last "}",
    // else from the first "[" to the last "]".
    juce::var parseReplyJson (const juce::String& reply)
    {
        auto parsed = ReplyJson::parse (reply);
        if (! parsed.isVoid())
            return parsed;

        for (auto [open, close] : { std::pair<char, char> { '{', '}' }, std::pair<char, char> { '[', ']' } })
        {
            const auto first = reply.indexOfChar (open);
            const auto last = reply.lastIndexOfChar (close);
            if (first >= 0 && first < last)
            {
                parsed = ReplyJson::parse (reply.substring (first, last + 1));
                if (! parsed.isVoid())
                    return parsed;
            }
        }
        return {};
    }
}

std::vector<AISuggestion> ReplyParsers::parseJsonSuggestions (const juce::String& text)
{
    // Line ends are normalised first so that a fence closed by old-Mac line ends is still removed.
    const auto parsed = parseReplyJson (trimCodeFence (normalizeNewlines (Utf8Text::repaired (text))));

    const auto* list = parsed.isArray() ? parsed.getArray() : parsed["suggestions"].getArray();
    if (list == nullptr)
        return {};

    std::vector<AISuggestion> suggestions;
    for (const auto& element : *list)
    {
        if ((int) suggestions.size() >= kMaxActionsPerReply)
            break;
        if (! element.isObject())
            continue;

        suggestions.push_back ({ element["action"].toString(),
                                 element["details"],
                                 element["trackId"].toString(),
                                 element["clipId"].toString() });
    }
    return suggestions;
}
