#pragma once

#include "ai/AISuggestionEngine.h"
#include "ai/EngineSettings.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <memory>
#include <string>
#include <vector>

// Helpers of the request-route tests: chat replies as a model service writes them, and a record
// of what a request told its callbacks.
namespace TransportTestSupport
{
    inline constexpr const char* kOpenRouterPath = "/api/v1/chat/completions";
    inline constexpr const char* kProxyPath = "/api/ai-proxy/chat";

    /** One server-sent event holding `json`, with its blank line. */
    inline std::string event (const juce::String& json) { return "data: " + json.toStdString() + "\n\n"; }

    /** `text` as a JSON string with its characters as raw UTF-8, as web services write them
        (the framework's writer would escape every non-ASCII character). */
    inline std::string quoted (const juce::String& text)
    {
        std::string out = "\"";
        for (const char c : text.toStdString())
        {
            if (c == '"' || c == '\\')
                out += std::string ("\\") + c;
            else if (c == '\n')
                out += "\\n";
            else
                out += c;
        }
        return out + "\"";
    }

    /** An event whose first choice's delta carries `content`. */
    inline std::string contentEvent (const juce::String& content)
    {
        return "data: {\"choices\":[{\"delta\":{\"content\":" + quoted (content) + "}}]}\n\n";
    }

    /** A whole (not streamed) chat reply whose message says `content`. */
    inline juce::String wholeReply (const juce::String& content, const juce::String& extraMembers = {})
    {
        return R"({"choices":[{"message":{"role":"assistant","content":)" + juce::String::fromUTF8 (quoted (content).c_str())
               + "}}]" + (extraMembers.isNotEmpty() ? "," + extraMembers : juce::String()) + "}";
    }

    /** A reply that the parsers read as two edit actions. */
    inline juce::String twoActionReply()
    {
        return R"({"suggestions":[{"action":"SET_TEMPO","details":{"bpm":96}},)"
               R"({"action":"ADD_TRACK","details":{"name":"Bass","role":"bass"}}]})";
    }

    /** A streamed reply of the given pieces, each sent as its own chunk. */
    inline TestSupport::LocalHttpServer::Response streamOf (std::vector<std::string> parts, int gapMs = 0)
    {
        TestSupport::LocalHttpServer::Response response;
        response.contentType = "text/event-stream";
        response.stream = TestSupport::LocalHttpServer::chunks (std::move (parts), gapMs);
        return response;
    }

    /** The JSON body of the request the server received as `index`. */
    inline juce::var requestBody (const TestSupport::LocalHttpServer& server, size_t index = 0)
    {
        const auto requests = server.requests();
        return index < requests.size() ? juce::JSON::parse (juce::String (requests[index].body)) : juce::var();
    }

    /** Every message text of a request the server received, joined, each followed by a line break. */
    inline juce::String messageTexts (const TestSupport::LocalHttpServer::Request& request)
    {
        juce::String text;
        const auto messages = juce::JSON::parse (juce::String (request.body)).getProperty ("messages", {});
        for (int i = 0; i < messages.size(); ++i)
            text << messages[i].getProperty ("content", {}).toString() << "\n";
        return text;
    }

    /** What a request handed to its callbacks; cancel() makes its cancel poll return true. */
    struct CallbackLog
    {
        juce::StringArray content, reasoning, status;
        std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>> (false);
        std::function<bool()> cancelWhen;   // optional extra condition, checked by the poll

        AISuggestionEngine::StreamCallbacks callbacks()
        {
            AISuggestionEngine::StreamCallbacks c;
            c.onContentDelta = [this] (const juce::String& text) { content.add (text); };
            c.onReasoningDelta = [this] (const juce::String& text) { reasoning.add (text); };
            c.onStatus = [this] (const juce::String& text) { status.add (text); };
            c.shouldCancel = [this] { return cancelled->load() || (cancelWhen && cancelWhen()); };
            return c;
        }

        juce::String allContent() const { return content.joinIntoString (""); }
    };

    /** An engine whose OpenRouter address is the local server, for the lifetime of the object. */
    struct OpenRouterAt
    {
        explicit OpenRouterAt (const TestSupport::LocalHttpServer& server)
            : variable ("BRINDLESTAVE_OPENROUTER_URL", server.baseUrl() + "/")
        {
            engine = reconfigured (engine, [] (auto& s)
            {
                s.transportLimits.httpConnectTimeoutMs = 5000;
                s.transportLimits.httpIdleTimeoutMs = 10000;
            });
        }

        TestSupport::ScopedEnvironmentVariable variable;
        AISuggestionEngine engine;
    };
}
