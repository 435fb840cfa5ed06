#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The rules a running assistant request follows, apart from the threads that run it: which
// streamed pieces are posted to the screen, the compose progress line, the retry request of an
// incomplete composition and the removal of tool-call JSON from a tool chat reply.
namespace ConversationRules
{
    /** A compose request makes at most this many engine requests. */
    inline constexpr int kMaxComposeAttempts = 3;
    /** The previous output quoted back to the model is cut to this many characters. */
    inline constexpr int kQuotedOutputLimit = 12000;

    /** Whether the `count`-th content delta of a compose request (1-based) posts a progress line:
        the first and every sixth. */
    bool postsComposeProgress (int count) noexcept;

    /** Whether a reasoning delta of `length` characters is shown, when `before` characters of
        reasoning came earlier: the first one and each one that reaches or passes a multiple of 40. */
    bool showsReasoningDelta (int before, int length) noexcept;

    /** The three-line progress status of a compose request after `elapsedMs` with `receivedChars`
        characters of content and reasoning received: stage word and bar, detail, received figure. */
    juce::String composeProgressLine (double elapsedMs, int receivedChars);

    /** The request that asks again after an incomplete result, built from the first request. */
    juce::String buildRetryRequest (const juce::String& firstRequest, int attempt, const juce::String& problem,
                                    const juce::String& previousRawReply);

    /** The status line shown before a retry, in the interface language; `problem` as the user reads it. */
    juce::String retryStatusLine (int attempt, const juce::String& problem);

    /** Whether a parsed JSON value is a tool call, or an array holding one. */
    bool jsonLooksLikeToolCall (const juce::var& value);

    /** `text` without its tool-call JSON blocks and, when one was removed, without the Markdown
        code-fence lines around them; unchanged when no block was removed. */
    juce::String removeToolCallJson (const juce::String& text);

    /** Whether a compose result rewrites the active tab (its MIDI clips removed before the result
        goes in): always in Arrange (mode id 4); never when `editExisting` (a compose tool call's
        edit flag, none for a request composed directly) is false, nor in Compose (1) without the
        flag, nor for a request to add parts or to continue; otherwise by the reply's declared
        intent and the wording of `request`. */
    bool composeEditsInPlace (int modeId, std::optional<bool> editExisting, const juce::String& declaredIntent, const juce::String& request);
}
