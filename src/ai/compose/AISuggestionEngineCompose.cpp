/*
 * Turns a composing request into suggestions by asking the model, parsing its reply and, where the
 * settings allow it, falling back to the offline composer. One result object lives through both
 * attempts: the retry prompt reads the previous reply from it, token counts add up in it, and the
 * other reply fields are overwritten. Only a reply that yields no suggestions leads to a second
 * attempt; an error from the completion call ends the run at once.
 */
#include "ai/AISuggestionEngine.h"

#include "ai/transport/TransportTexts.h"

namespace
{
    constexpr int kMaxAttempts = 2;
    constexpr int kLoggedRequestChars = 400;
    constexpr int kLoggedReplyChars = 2000;

    bool isCancelled (const AISuggestionEngine::StreamCallbacks& callbacks)
    {
        return callbacks.shouldCancel && callbacks.shouldCancel();
    }

    void log (const juce::String& line)
    {
        juce::Logger::writeToLog (line);
    }
}

AISuggestionResult AISuggestionEngine::suggest (const juce::String& apiToken, const juce::String& modelId,
                                                const juce::String& request, const MusicProject& project,
                                                int maxTokens, SuggestionFormat format, StreamCallbacks callbacks) const
{
    AISuggestionResult result;
    auto status = [&] (const juce::String& text) { if (callbacks.onStatus) callbacks.onStatus (text); };
    // The offline composer builds a new result; from the current one only the error text goes
    // along, as the reason. offlineRequest puts the user words from the settings before the
    // request unless they are blank.
    auto offlineInstead = [&] (const juce::String& reason)
    {
        return buildOfflineFallbackSuggestionResult (offlineRequest (request), project, format, reason);
    };

    // A token of only spaces counts as missing, while local agent models pass without one.
    if (apiToken.trim().isEmpty() && ! isLocalAgentModel (modelId))
    {
        result.error = TransportTexts::noCredentials();
        if (! settings.offlineFallbackEnabled)
            return result;
        status (TransportTexts::offlineStatus());
        return offlineInstead (result.error);
    }

    const auto systemPrompt = buildSystemPrompt (project, format, request);
    const auto userPrompt = buildUserPrompt (request, project, format);

    log ("[AI PROMPT] model=" + modelId + " format=" + formatLogName (format)
         + " route=" + (settings.serverBaseUrl.isNotEmpty() ? "server-proxy" : "direct")
         + " systemChars=" + juce::String (systemPrompt.length()) + " userChars=" + juce::String (userPrompt.length())
         + " maxTokens=" + juce::String (maxTokens)
         + "\n[AI PROMPT] request=" + request.substring (0, kLoggedRequestChars).replace ("\n", " / "));

    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt)
    {
        // A cancelled request ends here: neither a second attempt nor the offline composer.
        if (isCancelled (callbacks))
        {
            result.error = TransportTexts::cancelled();
            return result;
        }

        auto prompt = userPrompt;
        if (attempt > 1)
        {
            // result.content still holds the first reply here, so the note must be built before
            // the next completion overwrites it: a reply of 1200 characters gives "stopped after
            // 1200 characters".
            prompt << "\n\nRETRY: your previous reply stopped after " << result.content.length()
                   << " characters and contained no usable score lines. Output the complete score in one reply now, "
                   << juce::String::fromUTF8 ("in the required format only — no prose, no explanation, no tool use.");
            status ("Response was incomplete, retrying...");
        }

        const auto reply = requestTextCompletion (apiToken, modelId, systemPrompt, prompt, maxTokens, callbacks);
        result.rawResponse = reply.rawResponse;
        result.content = reply.content;
        result.error = reply.error;
        // Summed because a retry spends tokens too: 900 prompt tokens and then 950 are reported as
        // 1850.
        result.promptTokens += reply.promptTokens;
        result.completionTokens += reply.completionTokens;
        result.totalTokens += reply.totalTokens;
        result.usage = reply.usage;

        if (result.error.isNotEmpty())
        {
            // Cancellation is asked again because it may have come while the request ran; the
            // error is then returned as it is, with no offline arrangement in its place.
            if (! settings.offlineFallbackEnabled || isCancelled (callbacks))
                return result;
            status (TransportTexts::offlineStatus());
            return offlineInstead (result.error);
        }

        log ("[AI] Response length: " + juce::String (result.content.length()) + " chars");
        result.suggestions = parseAssistantContent (result.content, format, project.ppq);
        result.declaredIntent = parseDeclaredIntent (result.content);
        if (result.declaredIntent.isNotEmpty())
            log ("[AI] Declared intent: " + result.declaredIntent);
        log ("[AI] Parsed " + juce::String ((int) result.suggestions.size()) + " suggestions");

        if (! result.suggestions.empty())
            return result;

        log ("[AI] Unparsable response (attempt " + juce::String (attempt) + "), "
             + juce::String (result.content.length()) + " chars:\n" + result.content.substring (0, kLoggedReplyChars));
    }

    // Reached only when both attempts came back without an error and without suggestions, so error
    // was empty until now.
    result.error = TransportTexts::noUsableSuggestions (result.content.length());
    if (settings.offlineFallbackEnabled)
        return offlineInstead (result.error);
    return result;
}
