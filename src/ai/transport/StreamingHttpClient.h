#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

// HTTP requests whose reply body is handed over piece by piece as it arrives (server-sent events
// must reach the assistant line by line, not in the framework stream's 4 KiB blocks; downloads go
// straight to disk), which a cancel poll can stop within a tenth of a second and which never wait
// forever on a silent server. Unlike the framework's stream, a reply cut off before its end, or
// shorter than its announced length, is reported as interrupted instead of ending quietly.
// Built on libcurl's multi interface; one call blocks the calling thread until the transfer ends.
namespace StreamingHttpClient
{
    struct Request
    {
        juce::String url;
        std::string body;
        juce::StringArray headers;              // "Name: value", one per entry
        int connectTimeoutMs = 120000;          // to open the connection
        int idleTimeoutMs = 600000;             // longest silence of the server after that
        std::function<bool()> shouldCancel;     // polled every 100 ms on the calling thread
        std::function<void()> onConnected;      // once, when the connection is open
        juce::String schemes = "http,https";    // the schemes the address (and any redirect) may use
        int maxRedirects = 0;                   // redirects followed (GET only)
    };

    enum class Outcome
    {
        complete,       // the server sent its whole reply (any status code)
        noConnection,   // no reply arrived: refused, unresolved, connect time-out, nothing sent back
        interrupted,    // the reply started but the transfer failed before its end
        timedOut,       // the server fell silent for longer than idleTimeoutMs
        cancelled       // the cancel poll returned true, or a GET's receiver stopped the transfer
    };

    struct Result
    {
        Outcome outcome = Outcome::noConnection;
        int status = 0;              // HTTP status, 0 when no reply header arrived
        juce::String errorText;      // libcurl's description of a failed transfer
    };

    /** Posts `request.body` and passes every piece of the reply body to `onData` as it arrives.
        An exception thrown by `onData` stops the transfer and is rethrown to the caller. */
    Result post (const Request& request, const std::function<void (const char* data, size_t size)>& onData);

    /** What a GET learns of the final reply before its body. */
    struct ReplyHead
    {
        int status = 0;
        juce::int64 contentLength = -1;   // -1 when the reply announces no length
    };

    /** Fetches `request.url` (its body is not sent). `onHead` is called once before the first
        piece of the body, or after a complete reply that had none; `onData` receives the pieces.
        Either returning false stops the transfer (Outcome::cancelled). Exceptions as for post(). */
    Result get (const Request& request,
                const std::function<bool (const ReplyHead& head)>& onHead,
                const std::function<bool (const char* data, size_t size)>& onData);
}
