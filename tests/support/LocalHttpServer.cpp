/*
 * Answers HTTP/1.1 requests on a loopback port with responses that a test has set up per path. One
 * thread accepts connections and gives each its own thread, which reads a single request, records
 * it, calls the handler for its path and then sends the answer whole, in chunks, late or not at
 * all. Handlers, recorded requests and the set of open sockets are shared between these threads
 * and the test under one mutex. Waits on a socket are cut into short slices so that threads notice
 * `stopping` soon after the destructor sets it.
 */
#include "support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport
{
    namespace
    {
        // Tested before each read, so the buffer can pass it by up to one receive block.
        constexpr size_t kMaxHeaderBytes = 1 << 20;
        // Longest single poll, and so roughly how long a waiting thread takes to see `stopping`.
        constexpr int kPollSliceMs = 50;

        // send() may take only part of the bytes, so the rest is offered again until all are gone.
        // False means the connection can no longer be written to.
        bool sendAll (int fd, const std::string& bytes)
        {
            size_t sent = 0;
            while (sent < bytes.size())
            {
                // MSG_NOSIGNAL turns a write to a closed connection into an error; without it
                // SIGPIPE would by default end the whole test process.
                const auto n = ::send (fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return false;
                sent += (size_t) n;
            }
            return true;
        }

        const char* reasonPhrase (int status)
        {
            switch (status)
            {
                case 100: return "Continue";
                case 200: return "OK";
                case 201: return "Created";
                case 204: return "No Content";
                case 400: return "Bad Request";
                case 401: return "Unauthorized";
                case 403: return "Forbidden";
                case 404: return "Not Found";
                case 429: return "Too Many Requests";
                case 500: return "Internal Server Error";
                case 502: return "Bad Gateway";
                case 503: return "Service Unavailable";
                default:  return "Status";
            }
        }

        std::string headerBlock (const LocalHttpServer::Response& response, bool chunked)
        {
            std::string text = "HTTP/1.1 " + std::to_string (response.status) + " " + reasonPhrase (response.status) + "\r\n";
            if (response.contentType.isNotEmpty())
                text += "Content-Type: " + response.contentType.toStdString() + "\r\n";
            for (const auto& [name, value] : response.headers)
                text += name.toStdString() + ": " + value.toStdString() + "\r\n";
            // An announcedLength of 0 or more replaces the real body size. Announcing 100 with a
            // 10-byte body makes the client see the connection close 90 bytes early.
            text += chunked ? std::string ("Transfer-Encoding: chunked\r\n")
                            : "Content-Length: " + std::to_string (response.announcedLength >= 0 ? (size_t) response.announcedLength
                                                                                                 : response.body.size()) + "\r\n";
            // serve() handles one request per connection, so the client must not try to reuse it.
            text += "Connection: close\r\n\r\n";
            return text;
        }

        // Parses the request line and headers of `head` (everything before the blank line).
        bool parseHead (const std::string& head, LocalHttpServer::Request& request)
        {
            // fromTokens() treats "\r\n" as a set of two separators, so each line end also yields
            // an empty string, which the next line removes.
            auto lines = juce::StringArray::fromTokens (juce::String::fromUTF8 (head.data(), (int) head.size()), "\r\n", {});
            lines.removeEmptyStrings();
            if (lines.isEmpty())
                return false;

            // "GET /a?x=1 HTTP/1.1" gives the path "/a" and the query "x=1". Without a "?" the
            // whole target is the path and the query is empty. The protocol version is not looked
            // at.
            auto parts = juce::StringArray::fromTokens (lines[0], " ", {});
            if (parts.size() < 2)
                return false;
            request.method = parts[0];
            request.path = parts[1].upToFirstOccurrenceOf ("?", false, false);
            request.query = parts[1].fromFirstOccurrenceOf ("?", false, false);

            for (int i = 1; i < lines.size(); ++i)
            {
                // Names are stored in lower case, which Request::header() relies on for its
                // lookup. Only the first colon splits, so "Host: localhost:80" keeps its port, and
                // a repeated header overwrites the earlier value.
                const auto name = lines[i].upToFirstOccurrenceOf (":", false, false).trim().toLowerCase();
                if (name.isNotEmpty())
                    request.headers[name] = lines[i].fromFirstOccurrenceOf (":", false, false).trim();
            }
            return true;
        }
    }

    juce::String LocalHttpServer::Request::header (const juce::String& name) const
    {
        auto found = headers.find (name.toLowerCase());
        return found != headers.end() ? found->second : juce::String();
    }

    LocalHttpServer::Response LocalHttpServer::Response::json (const juce::String& text, int status)
    {
        Response response;
        response.status = status;
        response.body = text.toStdString();
        return response;
    }

    LocalHttpServer::Response LocalHttpServer::Response::stalled()
    {
        Response response;
        response.stall = true;
        return response;
    }

    LocalHttpServer::Response LocalHttpServer::Response::hungUp()
    {
        Response response;
        response.hangUp = true;
        return response;
    }

    // Once a write or pause has failed, `broken` stays set and later calls return false at once,
    // so a stream function can simply stop at the first false.
    bool LocalHttpServer::Stream::write (const std::string& bytes)
    {
        if (broken || server.stopping)
            return false;
        // A chunk of size 0 marks the end of a chunked body, so empty input is skipped and counts
        // as success.
        if (bytes.empty())
            return true;

        char size[32];
        // Chunk sizes are hexadecimal: 26 bytes go out as "1a", a line end, the bytes and another
        // line end.
        std::snprintf (size, sizeof (size), "%zx\r\n", bytes.size());
        broken = ! sendAll (fd, size + bytes + "\r\n");
        return ! broken;
    }

    bool LocalHttpServer::Stream::pause (int ms)
    {
        if (broken)
            return false;
        broken = ! server.waitOrStop (fd, ms);
        return ! broken;
    }

    // The gap comes before each part except the first: three parts with a gap of 100 ms take about
    // 200 ms. The returned function owns the parts.
    std::function<void (LocalHttpServer::Stream&)> LocalHttpServer::chunks (std::vector<std::string> parts, int gapMs)
    {
        return [parts = std::move (parts), gapMs] (Stream& stream)
        {
            for (size_t i = 0; i < parts.size(); ++i)
            {
                if (i > 0 && gapMs > 0 && ! stream.pause (gapMs))
                    return;
                if (! stream.write (parts[i]))
                    return;
            }
        };
    }

    std::function<void (LocalHttpServer::Stream&)> LocalHttpServer::stallAfterHeaders()
    {
        return [] (Stream& stream)
        {
            // serve() has sent the headers by the time this runs. The loop ends when the client
            // hangs up or the server stops; either sets `broken`, so no closing chunk follows.
            while (stream.pause (kPollSliceMs)) {}
        };
    }

    // Sends the same bytes over and over, one chunk per interval, until the client leaves or the
    // server stops.
    std::function<void (LocalHttpServer::Stream&)> LocalHttpServer::trickle (std::string bytes, int intervalMs)
    {
        return [bytes = std::move (bytes), intervalMs] (Stream& stream)
        {
            while (stream.write (bytes) && stream.pause (intervalMs)) {}
        };
    }

    LocalHttpServer::LocalHttpServer()
    {
        listeningSocket = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt (listeningSocket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));

        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, so several servers can run side by side;
        // getsockname() below reads back which one it chose.
        address.sin_port = 0;
        socklen_t length = sizeof (address);
        if (::bind (listeningSocket, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
            || ::listen (listeningSocket, 64) != 0
            || ::getsockname (listeningSocket, reinterpret_cast<sockaddr*> (&address), &length) != 0)
        {
            throw std::runtime_error ("LocalHttpServer: cannot listen on 127.0.0.1");
        }
        listeningPort = ntohs (address.sin_port);
        // Started last, because the loop uses the listening socket at once.
        acceptor = std::thread ([this] { acceptLoop(); });
    }

    LocalHttpServer::~LocalHttpServer()
    {
        stopping = true;
        changed.notify_all();
        // The acceptor has to end first: after this join no new connection can appear while the
        // ones below are shut down and joined.
        acceptor.join();
        ::close (listeningSocket);

        {
            std::lock_guard<std::mutex> lock (mutex);
            // Shutting down wakes a thread blocked on its socket but leaves the descriptor open,
            // as closing it is that thread's job.
            for (int fd : openSockets)
                ::shutdown (fd, SHUT_RDWR);
        }
        // Joined without the mutex, since each connection thread takes it to remove its socket
        // before it ends; holding it here would deadlock.
        for (auto& connection : connections)
            connection->thread.join();
    }

    juce::String LocalHttpServer::baseUrl() const
    {
        return "http://127.0.0.1:" + juce::String (listeningPort);
    }

    void LocalHttpServer::setResponse (const juce::String& path, Response response)
    {
        setHandler (path, [response] (const Request&) { return response; });
    }

    // Replaces any earlier handler for the path. A request that has already fetched its handler
    // finishes with the old one.
    void LocalHttpServer::setHandler (const juce::String& path, Handler handler)
    {
        std::lock_guard<std::mutex> lock (mutex);
        handlers[path] = std::move (handler);
    }

    std::vector<LocalHttpServer::Request> LocalHttpServer::requests() const
    {
        std::lock_guard<std::mutex> lock (mutex);
        return received;
    }

    int LocalHttpServer::requestCount (const juce::String& path) const
    {
        std::lock_guard<std::mutex> lock (mutex);
        return (int) std::count_if (received.begin(), received.end(),
                                    [&] (const Request& r) { return r.path == path; });
    }

    // Counts requests since the server started, including those that came before the call, and is
    // satisfied by `count` or more. False means the time ran out first.
    bool LocalHttpServer::waitForRequests (const juce::String& path, int count, int timeoutMs) const
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&]
        {
            return std::count_if (received.begin(), received.end(),
                                  [&] (const Request& r) { return r.path == path; }) >= count;
        });
    }

    // Returns a copy so that the handler runs without the mutex, and may itself call setHandler()
    // or requests(). An unknown path gets a 404 with an empty body.
    LocalHttpServer::Handler LocalHttpServer::handlerFor (const juce::String& path) const
    {
        std::lock_guard<std::mutex> lock (mutex);
        auto found = handlers.find (path);
        if (found != handlers.end())
            return found->second;
        return [] (const Request&) { return Response::json ({}, 404); };
    }

    void LocalHttpServer::acceptLoop()
    {
        while (! stopping)
        {
            pollfd entry { listeningSocket, POLLIN, 0 };
            // Polling with a timeout, instead of blocking in accept, lets the loop check
            // `stopping` even when no client ever connects.
            if (::poll (&entry, 1, kPollSliceMs) <= 0)
                continue;

            const int fd = ::accept4 (listeningSocket, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;

            // Must come before the lock below, because it takes the same non-recursive mutex
            // itself.
            reapFinishedConnections();
            std::lock_guard<std::mutex> lock (mutex);
            openSockets.insert (fd);
            auto connection = std::make_unique<Connection>();
            // Points at the heap object, which stays put when the unique_ptr moves into the vector
            // or the vector grows.
            auto* raw = connection.get();
            connection->thread = std::thread ([this, fd, raw]
            {
                serve (fd);
                {
                    // The entry goes before the descriptor is closed. In the other order the
                    // system could give the same number to a new connection, and this erase would
                    // remove that one's entry.
                    std::lock_guard<std::mutex> guard (mutex);
                    openSockets.erase (fd);
                }
                ::close (fd);
                // Set as the thread's last step, so joining a finished connection hardly waits.
                raw->finished = true;
            });
            connections.push_back (std::move (connection));
        }
    }

    void LocalHttpServer::reapFinishedConnections()
    {
        // Finished connections are moved out under the lock and joined after it is released, so
        // the joins do not hold up other users of the mutex.
        std::vector<std::unique_ptr<Connection>> done;
        {
            std::lock_guard<std::mutex> lock (mutex);
            for (auto it = connections.begin(); it != connections.end();)
            {
                if ((*it)->finished)
                {
                    done.push_back (std::move (*it));
                    it = connections.erase (it);
                }
                else
                {
                    ++it;
                }
            }
        }
        for (auto& connection : done)
            connection->thread.join();
    }

    // True when the full time passed with the client still connected, false as soon as the server
    // stops or the client hangs up. A negative time counts as 0.
    bool LocalHttpServer::waitOrStop (int fd, int ms)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, ms);
        for (;;)
        {
            if (stopping)
                return false;
            const auto now = juce::Time::getMillisecondCounter();
            if (now >= deadline)
                return true;

            pollfd entry { fd, POLLIN, 0 };
            // With 120 ms left the polls last at most 50, 50 and 20 ms.
            const int ready = ::poll (&entry, 1, (int) juce::jmin<juce::uint32> (deadline - now, kPollSliceMs));
            if (ready > 0)
            {
                // Anything the client sends now is discarded; end of stream means it hung up.
                char scrap[4096];
                const auto n = ::recv (fd, scrap, sizeof (scrap), MSG_DONTWAIT);
                // 0 is end of stream. EAGAIN and EINTR only mean that nothing was read this time,
                // so the wait goes on.
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                    return false;
            }
        }
    }

    // Returning at any point ends the connection, because the calling thread closes the socket
    // afterwards; that is how a hang-up is played.
    void LocalHttpServer::serve (int fd)
    {
        std::string buffer;
        size_t headEnd = std::string::npos;
        char block[8192];

        // Adds one block to `buffer`; false on end of stream, an error or server stop.
        auto receiveMore = [&]
        {
            while (! stopping)
            {
                pollfd entry { fd, POLLIN, 0 };
                if (::poll (&entry, 1, kPollSliceMs) <= 0)
                    continue;
                const auto n = ::recv (fd, block, sizeof (block), 0);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return false;
                buffer.append (block, (size_t) n);
                return true;
            }
            return false;
        };

        // The search covers the whole buffer each time, as the blank line may be split between two
        // blocks.
        while ((headEnd = buffer.find ("\r\n\r\n")) == std::string::npos)
            if (buffer.size() > kMaxHeaderBytes || ! receiveMore())
                return;

        Request request;
        if (! parseHead (buffer.substr (0, headEnd), request))
            return;

        // A missing header reads as 0, and a negative value is raised to 0 before the cast, which
        // would otherwise turn it into a huge size.
        const auto contentLength = (size_t) std::max<juce::int64> (0, request.header ("content-length").getLargeIntValue());
        // A client that sent this header may hold back its body until it gets the interim answer.
        if (contentLength > 0 && request.header ("expect").equalsIgnoreCase ("100-continue"))
            sendAll (fd, "HTTP/1.1 100 Continue\r\n\r\n");

        // Drops the head and the four bytes of the blank line; what remains is the part of the
        // body that arrived with it.
        buffer.erase (0, headEnd + 4);
        while (buffer.size() < contentLength)
            if (! receiveMore())
                return;
        request.body = buffer.substr (0, contentLength);

        const auto path = request.path;
        {
            std::lock_guard<std::mutex> lock (mutex);
            // Recorded before the handler runs, so waitForRequests() can return while the answer
            // is still delayed or stalled.
            received.push_back (request);
        }
        changed.notify_all();

        // Runs on the connection's own thread, so handlers for simultaneous requests can overlap
        // and must guard state they share.
        const auto response = handlerFor (path) (request);

        // The delay precedes the headers too, so the client gets no byte of the answer until it is
        // over.
        if (response.delayMs > 0 && ! waitOrStop (fd, response.delayMs))
            return;

        if (response.hangUp)
            return;

        // Unlike stallAfterHeaders(), this sends nothing, not even a status line.
        if (response.stall)
        {
            while (waitOrStop (fd, kPollSliceMs)) {}
            return;
        }

        if (! response.stream)
        {
            sendAll (fd, headerBlock (response, false) + response.body);
            return;
        }

        if (! sendAll (fd, headerBlock (response, true)))
            return;
        Stream stream (*this, fd);
        response.stream (stream);
        // The zero-size chunk tells the client that the body is complete. It is left out after a
        // failure or stop, so a cut-off stream does not look finished.
        if (! stream.broken && ! stopping)
            sendAll (fd, "0\r\n\r\n");
    }
}
