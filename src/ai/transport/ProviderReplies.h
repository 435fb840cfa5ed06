#pragma once

#include "ai/AIResults.h"

#include <juce_core/juce_core.h>

#include <functional>

// Reading the fields that the chat services and the local agents put into their replies.
// Pure functions; safe on any thread.
namespace ProviderReplies
{
    /** Fills `usage` from the reply's "_usage" object (cost units and the "fiveHours" and "week"
        quota windows); changes nothing when the reply has none. */
    void parseUsagePayload (const juce::DynamicObject& reply, AIUsageInfo& usage);

    /** The user-facing text of a vendor rate-limit reply, in the interface language ("Usage limit
        reached." with the time until a retry when the reply gives it); empty for any other reply. */
    juce::String friendlyServerErrorMessage (const juce::DynamicObject& reply);

    /** What the user reads for a reply that has an "error" member, in the interface language: the
        rate-limit text, else that the service answered with an error, with the error's own HTTP
        code when it gives one (an error inside a streamed reply) or else the reply's status; an
        error status neither gives (a stream that began with 200) says the service failed while
        answering. The service's own words (the error object's "message", else the error value)
        go to the log. */
    juce::String errorText (const juce::DynamicObject& reply, int httpStatus);

    /** Copies "prompt_tokens", "completion_tokens" and "total_tokens" of the reply's "usage" object
        into the counts, each only when present. */
    template <typename Result>
    void readTokenCounts (const juce::DynamicObject& reply, Result& result);

    /** The last JSON object in free text: the last line that is a one-line object, else the first
        object that parses when starting at a "{" going back from the last "}"; void when none.
        With `accept`, only objects it accepts count (an inner object is then passed over for the
        object around it). */
    juce::var parseLastJsonObject (const juce::String& text,
                                   const std::function<bool (const juce::var&)>& accept = {});

    //==============================================================================================
    template <typename Result>
    void readTokenCounts (const juce::DynamicObject& reply, Result& result)
    {
        const auto* usage = reply.getProperty ("usage").getDynamicObject();
        if (usage == nullptr)
            return;
        if (usage->hasProperty ("prompt_tokens"))
            result.promptTokens = (int) usage->getProperty ("prompt_tokens");
        if (usage->hasProperty ("completion_tokens"))
            result.completionTokens = (int) usage->getProperty ("completion_tokens");
        if (usage->hasProperty ("total_tokens"))
            result.totalTokens = (int) usage->getProperty ("total_tokens");
    }
}
