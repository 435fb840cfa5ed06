/*
 * Runs the streaming HTTP client against a local server whose replies are scripted: whole bodies,
 * stalls, hang-ups, trickles and redirects. A test sets the server's reply first and then makes a
 * blocking post or get call, whose callbacks fill locals captured by reference. The checks keep
 * two things apart: the outcome, which says how the transfer ended, and the status, which is
 * whatever the server answered. The last step of a streamed reply is covered without a network, by
 * cutting the same bytes at every position and feeding both halves to the line reader and the
 * UTF-8 decoder.
 */
#include "ai/transport/StreamingHttpClient.h"
#include "ai/transport/StreamLineReader.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using TestSupport::LocalHttpServer;

namespace
{
    constexpr const char* kPath = "/stream";

    // The idle limit of 10000 is long on purpose: a test that wants a timeout lowers it, and in
    // the others a timeout would show up as the wrong outcome. The two headers are the ones the
    // first test looks for on the server.
    StreamingHttpClient::Request requestTo (const LocalHttpServer& server, std::string body = "{}")
    {
        StreamingHttpClient::Request request;
        request.url = server.baseUrl() + kPath;
        request.body = std::move (body);
        request.headers = { "Content-Type: application/json", "Authorization: Bearer secret-token" };
        request.connectTimeoutMs = 5000;
        request.idleTimeoutMs = 10000;
        return request;
    }

    struct Received
    {
        std::string bytes;
        int pieces = 0;
    };

    // The pieces are added to `received` while the call is still running, so a request's
    // shouldCancel may read the same object to decide when to stop.
    StreamingHttpClient::Result postAndCollect (const StreamingHttpClient::Request& request, Received& received)
    {
        return StreamingHttpClient::post (request, [&] (const char* data, size_t size)
        {
            received.bytes.append (data, size);
            ++received.pieces;
        });
    }
}

TEST (StreamingHttpClient, PostsBodyAndHeadersAndReturnsAnyStatusWithItsBody)
{
    LocalHttpServer server;
    // An error status is still a complete transfer: 429 must come back with its body, because the
    // client leaves judging the status to its caller.
    server.setResponse (kPath, LocalHttpServer::Response::json (R"({"error":"ERROR_RATE_LIMITED"})", 429));

    Received received;
    int connections = 0;
    auto request = requestTo (server, R"({"model":"m"})");
    request.onConnected = [&] { ++connections; };
    const auto result = postAndCollect (request, received);

    EXPECT_EQ (result.outcome, StreamingHttpClient::Outcome::complete);
    EXPECT_EQ (connections, 1);
    EXPECT_EQ (result.status, 429);
    EXPECT_EQ (received.bytes, R"({"error":"ERROR_RATE_LIMITED"})");

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].body, R"({"model":"m"})");
    EXPECT_EQ (requests[0].header ("content-type"), "application/json");
    EXPECT_EQ (requests[0].header ("authorization"), "Bearer secret-token");
}

TEST (StreamingHttpClient, HandsOverEachPieceBeforeTheServerSendsTheNext)
{
    // The server holds back its second piece until the client has seen the first: a client that
    // buffered the reply would only get it after the server gave up waiting and said "late".
    LocalHttpServer server;
    // Atomic because the server's stream function reads it while the client's receiver, inside the
    // blocking post call, raises it.
    std::atomic<int> piecesSeen { 0 };
    LocalHttpServer::Response response;
    response.contentType = "text/event-stream";
    response.stream = [&] (LocalHttpServer::Stream& stream)
    {
        stream.write ("data: one\n\n");
        // The wait gives up after 250 pauses of 20, which adds up to 5000, half of the request's
        // idle limit. A client that buffers therefore fails on the text "late" and not on a
        // timeout.
        for (int waited = 0; piecesSeen == 0 && waited < 5000; waited += 20)
            stream.pause (20);
        stream.write (piecesSeen > 0 ? "data: two\n\n" : "data: late\n\n");
    };
    server.setResponse (kPath, response);

    std::string bytes;
    const auto result = StreamingHttpClient::post (requestTo (server), [&] (const char* data, size_t size)
    {
        bytes.append (data, size);
        ++piecesSeen;
    });

    EXPECT_EQ (result.outcome, StreamingHttpClient::Outcome::complete);
    EXPECT_EQ (bytes, "data: one\n\ndata: two\n\n");
}

TEST (StreamingHttpClient, ClassifiesTransfersThatEndBadly)
{
    struct Case
    {
        const char* name;
        LocalHttpServer::Response response;
        // 300 in the cases that must time out, so they finish quickly; 10000 in the others, so the
        // hang-up is noticed long before the limit could end the transfer.
        int idleTimeoutMs;
        StreamingHttpClient::Outcome expected;
    };

    // Some of the body is sent before the hang-up. That is what separates this case from a hang-up
    // without a reply: once a reply has begun, its loss is an interruption and no longer a missing
    // connection.
    LocalHttpServer::Response cutMidReply;
    cutMidReply.stream = [] (LocalHttpServer::Stream& stream)
    {
        stream.write ("data: partial");
        stream.hangUp();
    };
    LocalHttpServer::Response silentAfterHeaders;
    silentAfterHeaders.stream = LocalHttpServer::stallAfterHeaders();

    // The first case counts as noConnection although the server was there to hang up, since no
    // reply came. The last two show that silence is a timeout both before and after the headers.
    const Case cases[] = {
        { "hangs up without a reply", LocalHttpServer::Response::hungUp(), 10000, StreamingHttpClient::Outcome::noConnection },
        { "cuts the reply off", cutMidReply, 10000, StreamingHttpClient::Outcome::interrupted },
        { "never answers", LocalHttpServer::Response::stalled(), 300, StreamingHttpClient::Outcome::timedOut },
        { "falls silent after the headers", silentAfterHeaders, 300, StreamingHttpClient::Outcome::timedOut },
    };

    for (const auto& c : cases)
    {
        LocalHttpServer server;
        server.setResponse (kPath, c.response);
        auto request = requestTo (server);
        request.idleTimeoutMs = c.idleTimeoutMs;

        Received received;
        const auto result = postAndCollect (request, received);
        EXPECT_EQ (result.outcome, c.expected) << c.name;
    }
}

TEST (StreamingHttpClient, ClosedPortIsNoConnection)
{
    juce::String closedUrl;
    {
        // The address is taken from a live server, which the end of this block destroys before the
        // request is made, so the URL is well formed but nobody answers there.
        LocalHttpServer server;
        closedUrl = server.baseUrl() + kPath;
    }

    StreamingHttpClient::Request request;
    request.url = closedUrl;
    // Starts false and must stay so: onConnected may not run for a connection that was never made.
    // The status stays 0 for the same reason, as there was no reply to take one from.
    bool connected = false;
    request.onConnected = [&] { connected = true; };
    Received received;
    const auto result = postAndCollect (request, received);

    EXPECT_EQ (result.outcome, StreamingHttpClient::Outcome::noConnection);
    EXPECT_FALSE (connected);
    EXPECT_EQ (result.status, 0);
    EXPECT_TRUE (result.errorText.isNotEmpty());
}

TEST (StreamingHttpClient, OnlyHttpAddressesAreFetched)
{
    // The file really exists and has text in it, so an empty result means the scheme was refused
    // and not that there was nothing to read.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("secret.txt");
    ASSERT_TRUE (file.replaceWithText ("not for a model"));

    StreamingHttpClient::Request request;
    request.url = "file://" + file.getFullPathName();
    Received received;
    const auto result = postAndCollect (request, received);

    EXPECT_EQ (result.outcome, StreamingHttpClient::Outcome::noConnection);
    EXPECT_TRUE (received.bytes.empty());
}

TEST (StreamingHttpClient, CancelStopsAStalledStream)
{
    LocalHttpServer server;
    LocalHttpServer::Response response;
    response.stream = LocalHttpServer::stallAfterHeaders();
    server.setResponse (kPath, response);

    auto request = requestTo (server);
    // Turns true only once the server has counted the request, so the cancel meets a transfer
    // already under way. No body bytes arrive after that, so the client has to ask this while it
    // waits and not just when data comes in.
    request.shouldCancel = [&] { return server.requestCount (kPath) > 0; };
    Received received;
    const auto result = postAndCollect (request, received);

    EXPECT_EQ (result.outcome, StreamingHttpClient::Outcome::cancelled);
}

TEST (StreamingHttpClient, TrickleKeepsASlowStreamAliveUntilCancelled)
{
    // Each piece is closer to the last than the idle limit, so only the cancel ends the reply.
    LocalHttpServer server;
    LocalHttpServer::Response response;
    response.stream = LocalHttpServer::trickle (": keep-alive\n", 40);
    server.setResponse (kPath, response);

    auto request = requestTo (server);
    request.idleTimeoutMs = 400;
    Received received;
    // With a piece about every 40 ms, 25 pieces take about 1000 ms, well over the idle limit of
    // 400. A limit on the whole transfer would end it as timedOut before this became true.
    request.shouldCancel = [&] { return received.pieces >= 25; };
    const auto result = postAndCollect (request, received);

    EXPECT_EQ (result.outcome, StreamingHttpClient::Outcome::cancelled);
    // At least 25, not exactly, because more pieces may be handed over before the client next asks
    // whether to cancel.
    EXPECT_GE (received.pieces, 25);
}

TEST (StreamingHttpClient, ExceptionFromTheReaderReachesTheCaller)
{
    LocalHttpServer server;
    LocalHttpServer::Response response;
    response.stream = LocalHttpServer::trickle ("data: x\n", 20);
    server.setResponse (kPath, response);

    // The exception starts inside the receiver, in the middle of a transfer, and has to leave post
    // with its type intact. A client that turned it into a Result would fail here.
    EXPECT_THROW (StreamingHttpClient::post (requestTo (server), [] (const char*, size_t)
                  {
                      throw std::length_error ("reply too large");
                  }),
                  std::length_error);
}

TEST (StreamLineReader, KeepsLinesAndCharactersWholeAcrossPieces)
{
    // The reply is 25 bytes long, so the loop makes 26 cuts. Cut 7 splits the first three-byte
    // character, and cut 13 falls between "\r" and "\n", which must still count as one line end
    // and not add an empty line.
    const std::string reply = "data: \xe3\x81\x82\xe3\x81\x84\r\n\ndata: last";   // "あい", then a last line without "\n"

    // Every way of cutting the reply in two gives the same lines.
    for (size_t cut = 0; cut <= reply.size(); ++cut)
    {
        // A new reader for each cut, since it keeps the unfinished line between calls. Cuts 0 and
        // 25 also feed it an empty piece.
        StreamLineReader reader;
        juce::StringArray lines;
        auto collect = [&] (const juce::String& line) { lines.add (line); };
        reader.feed (reply.data(), cut, collect);
        reader.feed (reply.data() + cut, reply.size() - cut, collect);
        // The last line has no "\n", so it is only handed over here; without this call there would
        // be two lines.
        reader.finish (collect);

        ASSERT_EQ (lines.size(), 3) << "cut at " << cut;
        EXPECT_EQ (lines[0], juce::String::fromUTF8 ("data: \xe3\x81\x82\xe3\x81\x84")) << "cut at " << cut;
        EXPECT_EQ (lines[1], "");
        EXPECT_EQ (lines[2], "data: last");
    }
}

TEST (Utf8StreamDecoder, HoldsBackACharacterCutBetweenPieces)
{
    // Characters of one, two, three and four bytes, 11 bytes in all. Cut 8, for example, leaves
    // two bytes of the four-byte character in each half.
    const std::string text = "a\xc3\xa9\xe3\x81\x82\xf0\x9f\x8e\xb5z";   // a é あ 🎵 z
    for (size_t cut = 0; cut <= text.size(); ++cut)
    {
        Utf8StreamDecoder decoder;
        const auto first = decoder.decode (text.data(), cut);
        const auto second = decoder.decode (text.data() + cut, text.size() - cut);
        EXPECT_EQ (first + second, juce::String::fromUTF8 (text.data(), (int) text.size())) << "cut at " << cut;
    }
}

namespace
{
    // The heads are kept in a list so that a head handed over twice, or one for a redirect on the
    // way, shows up in the count.
    struct Fetched
    {
        std::vector<StreamingHttpClient::ReplyHead> heads;
        std::string bytes;
        StreamingHttpClient::Result result;
    };

    // The body receiver returns false, which stops the transfer, once stopAfterBytes have arrived.
    // The piece that crosses the limit is kept whole, so the result may be longer than the limit.
    // The default is the largest size, so it never stops.
    Fetched fetch (const StreamingHttpClient::Request& request, size_t stopAfterBytes = std::string::npos)
    {
        Fetched fetched;
        fetched.result = StreamingHttpClient::get (request,
            [&] (const StreamingHttpClient::ReplyHead& head)
            {
                fetched.heads.push_back (head);
                return true;
            },
            [&] (const char* data, size_t size)
            {
                fetched.bytes.append (data, size);
                return fetched.bytes.size() < stopAfterBytes;
            });
        return fetched;
    }

    StreamingHttpClient::Request getFrom (const LocalHttpServer& server, const juce::String& path)
    {
        StreamingHttpClient::Request request;
        request.url = server.baseUrl() + path;
        request.connectTimeoutMs = 5000;
        request.idleTimeoutMs = 10000;
        request.maxRedirects = 3;
        return request;
    }
}

TEST (StreamingHttpClient, GetHandsOverTheFinalReplysHeadOnceAndItsBody)
{
    // The redirect has a body of its own, which must not end up in front of the file's. The
    // chunked reply announces no length and is reported as -1, while the empty 404 has a known
    // length of 0.
    LocalHttpServer server;
    LocalHttpServer::Response moved;
    moved.status = 302;
    moved.body = "moved";
    moved.headers = { { "Location", "/file" } };
    server.setResponse ("/old", moved);
    LocalHttpServer::Response file;
    file.contentType = "application/zip";
    file.body = std::string (200000, 'z');
    server.setResponse ("/file", file);
    LocalHttpServer::Response chunked;
    chunked.stream = LocalHttpServer::chunks ({ "ab", "cd" });
    server.setResponse ("/chunked", chunked);
    server.setResponse ("/empty404", LocalHttpServer::Response::json ("", 404));

    struct Case { const char* path; int status; juce::int64 length; std::string body; };
    const Case cases[] = {
        { "/old", 200, 200000, file.body },
        { "/chunked", 200, -1, "abcd" },
        { "/empty404", 404, 0, "" },
    };

    for (const auto& c : cases)
    {
        const auto fetched = fetch (getFrom (server, c.path));
        EXPECT_EQ (fetched.result.outcome, StreamingHttpClient::Outcome::complete) << c.path;
        EXPECT_EQ (fetched.result.status, c.status) << c.path;
        ASSERT_EQ (fetched.heads.size(), 1u) << c.path;
        EXPECT_EQ (fetched.heads[0].status, c.status) << c.path;
        EXPECT_EQ (fetched.heads[0].contentLength, c.length) << c.path;
        EXPECT_EQ (fetched.bytes, c.body) << c.path;
    }
    // Covers four requests for the three cases, because following "/old" makes a second one to
    // "/file".
    for (const auto& request : server.requests())
        EXPECT_EQ (request.method, "GET");
}

TEST (StreamingHttpClient, GetReportsAShortOrCutReplyAsInterrupted)
{
    LocalHttpServer server;
    LocalHttpServer::Response shortBody;
    shortBody.body = "half";
    // Announces 8 bytes but sends the 4 of "half", so only comparing the two shows that the reply
    // is short.
    shortBody.announcedLength = 8;
    server.setResponse ("/short", shortBody);
    LocalHttpServer::Response cut;
    cut.stream = [] (LocalHttpServer::Stream& stream)
    {
        stream.write ("part");
        stream.hangUp();
    };
    server.setResponse ("/cut", cut);

    for (const auto* path : { "/short", "/cut" })
        EXPECT_EQ (fetch (getFrom (server, path)).result.outcome, StreamingHttpClient::Outcome::interrupted) << path;
}

TEST (StreamingHttpClient, GetStopsWhenTheReceiverSaysSoAndKeepsToItsSchemes)
{
    LocalHttpServer server;
    LocalHttpServer::Response big;
    big.body = std::string (1 << 20, 'b');
    server.setResponse ("/big", big);
    LocalHttpServer::Response toFile;
    toFile.status = 302;
    toFile.headers = { { "Location", "file:///etc/hostname" } };
    server.setResponse ("/to-file", toFile);

    // Stops at 1000 of 1048576 bytes. A receiver that says stop gives the same outcome as
    // shouldCancel, and the shorter length shows that the rest was not handed over.
    const auto stopped = fetch (getFrom (server, "/big"), 1000);
    EXPECT_EQ (stopped.result.outcome, StreamingHttpClient::Outcome::cancelled);
    EXPECT_LT (stopped.bytes.size(), big.body.size());

    // The first address is an allowed one, so the scheme has to be checked again for the
    // redirect's target. Which failure is reported is left open; what matters is that no bytes
    // come through.
    const auto redirected = fetch (getFrom (server, "/to-file"));
    EXPECT_NE (redirected.result.outcome, StreamingHttpClient::Outcome::complete);
    EXPECT_TRUE (redirected.bytes.empty());

    auto httpsOnly = getFrom (server, "/big");
    httpsOnly.schemes = "https";
    const auto refused = fetch (httpsOnly);
    EXPECT_EQ (refused.result.outcome, StreamingHttpClient::Outcome::noConnection);
    // Still 1, from the stopped download above: the refused scheme never led to a request.
    EXPECT_EQ (server.requestCount ("/big"), 1);
}
