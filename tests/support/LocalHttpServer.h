#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport
{
    /** A small HTTP/1.1 server on 127.0.0.1 for tests of the program's web-service clients.

        It listens on an ephemeral port (baseUrl() gives "http://127.0.0.1:<port>"), serves every
        connection on its own thread, answers one request per connection ("Connection: close"),
        records every request, and answers from a script per path (the query is ignored for
        matching; unknown paths get 404 with an empty body):

        - a fixed Response, or a Handler that builds one from the request;
        - a whole body with Content-Length, optionally after `delayMs` (a larger announced length
          makes a reply that ends short);
        - `stall`: read the request, then send nothing at all until the server stops or the
          client hangs up (a server that accepted the connection but never answers);
        - `hangUp`: read the request, then close the connection without a reply;
        - `stream`: send the headers with chunked transfer encoding, then let a function write
          the body chunk by chunk (each write() reaches the client at once), with pauses, an
          endless trickle or a silent wait (see chunks(), stallAfterHeaders(), trickle()).
          Server-sent events are written this way with contentType "text/event-stream".

        Request bodies are read when they carry Content-Length ("Expect: 100-continue" is
        answered). Destroying the server closes every connection and joins every thread, so a
        client waiting on a stalled reply sees the connection drop. All members are thread-safe. */
    class LocalHttpServer
    {
    public:
        struct Request
        {
            juce::String method;
            juce::String path;                              // without the query
            juce::String query;                             // after "?", empty when none
            std::map<juce::String, juce::String> headers;   // names in lower case, values trimmed
            std::string body;

            /** The header's value (name in any letter case), or an empty text. */
            juce::String header (const juce::String& name) const;
        };

        /** What a streamed reply writes through. */
        class Stream
        {
        public:
            /** Sends one chunk now; false once the client has gone or the server is stopping. */
            bool write (const std::string& bytes);

            /** Waits `ms`; false (early) when the server is stopping or the client has gone. */
            bool pause (int ms);

            /** Ends the reply without its closing chunk: the client sees the connection drop in
                the middle of the reply. */
            void hangUp() { broken = true; }

        private:
            friend class LocalHttpServer;
            Stream (LocalHttpServer& owner, int socket) : server (owner), fd (socket) {}
            LocalHttpServer& server;
            int fd;
            bool broken = false;
        };

        struct Response
        {
            int status = 200;
            juce::String contentType = "application/json";
            std::vector<std::pair<juce::String, juce::String>> headers;   // further headers
            std::string body;                                             // sent with Content-Length
            long long announcedLength = -1;                               // Content-Length to send instead of the body's size
            int delayMs = 0;                                              // before the status line
            bool stall = false;
            bool hangUp = false;
            std::function<void (Stream&)> stream;                         // replaces `body` when set

            static Response json (const juce::String& text, int status = 200);
            static Response stalled();
            static Response hungUp();
        };

        using Handler = std::function<Response (const Request&)>;

        LocalHttpServer();
        ~LocalHttpServer();

        int port() const { return listeningPort; }
        juce::String baseUrl() const;

        void setResponse (const juce::String& path, Response response);
        void setHandler (const juce::String& path, Handler handler);

        /** Every request received so far, in arrival order. */
        std::vector<Request> requests() const;
        int requestCount (const juce::String& path) const;

        /** Waits until `path` received at least `count` requests; false after timeoutMs. */
        bool waitForRequests (const juce::String& path, int count, int timeoutMs) const;

        /** Stream scripts: the parts with `gapMs` between them; the headers followed by silence until
            the server stops or the client hangs up; `bytes` every `intervalMs` forever. */
        static std::function<void (Stream&)> chunks (std::vector<std::string> parts, int gapMs = 0);
        static std::function<void (Stream&)> stallAfterHeaders();
        static std::function<void (Stream&)> trickle (std::string bytes, int intervalMs);

    private:
        struct Connection
        {
            std::thread thread;
            std::atomic<bool> finished { false };
        };

        void acceptLoop();
        void serve (int fd);
        void reapFinishedConnections();
        bool waitOrStop (int fd, int ms);   // false when stopping or the client hung up
        Handler handlerFor (const juce::String& path) const;

        int listeningSocket = -1;
        int listeningPort = 0;
        std::atomic<bool> stopping { false };
        std::thread acceptor;

        mutable std::mutex mutex;
        mutable std::condition_variable changed;
        std::map<juce::String, Handler> handlers;
        std::vector<Request> received;
        std::set<int> openSockets;
        std::vector<std::unique_ptr<Connection>> connections;

        JUCE_DECLARE_NON_COPYABLE (LocalHttpServer)
    };
}
