#pragma once

#include <juce_core/juce_core.h>

// What the engine's request routes tell the user when a request cannot be answered, in the
// interface language. They say what happened (the service answered with an error, the connection
// closed early, nobody answered); the technical detail behind them goes to the log instead.
// Callable from the worker threads that run requests.
namespace TransportTexts
{
    juce::String noCredentials();
    /** The tool-calling route's form of noCredentials. */
    juce::String noLoginOrKey();
    juce::String offlineNotice();
    juce::String offlineStatus();
    juce::String cancelled();

    /** Nobody answered at the service's address; `withFullStop` for the tool-calling route's form. */
    juce::String noConnection (bool proxy, bool withFullStop);
    /** The reply ended before its end: the connection closed, was cut, or the stream stopped short
        of its end marker. */
    juce::String replyCutShort();
    /** The service answered with an HTTP error status (its own message, if any, goes to the log);
        a refused key or sign-in (401, 403) says what to check. */
    juce::String serviceError (int httpStatus);
    /** The service reported a failure inside a reply that had begun well (no error status to name). */
    juce::String serviceFailedWhileAnswering();
    /** The reply arrived whole but is not a chat reply. */
    juce::String unreadableReply();
    juce::String emptyReply();
    juce::String stoppedResponding (int idleSeconds);
    /** Two replies in a row held nothing the parsers could use. */
    juce::String noUsableSuggestions (int replyChars);

    /** Status lines while the service is reached (the vendor's `proxy` or the model's own, for a
        chat with `tools` or not), while a reply is awaited and while it arrives. */
    juce::String connectingStatus (bool proxy, bool tools);
    juce::String waitingStatus();
    juce::String receivingStatus();

    /** Logs the technical detail behind a text the user sees: "[AI] <what>: <detail>". */
    void logDetail (const juce::String& what, const juce::String& detail);
}
