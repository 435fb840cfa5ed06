/*
 * Checks the test server against JUCE's own web client in one round trip: a large POST is recorded
 * intact while a scripted event stream comes back chunk by chunk. The server is created first and
 * so outlives both client streams, which its destructor would cut off.
 */
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

using TestSupport::LocalHttpServer;

TEST (LocalHttpServer, RecordsPostedRequestsAndDeliversAStreamedReplyInOrder)
{
    LocalHttpServer server;
    LocalHttpServer::Response events;
    events.contentType = "text/event-stream";
    events.stream = LocalHttpServer::chunks ({ "data: one\n\n", "data: two\n\n", "data: [DONE]\n\n" }, 20);
    server.setResponse ("/api/v1/chat/completions", events);

    const std::string body (300000, 'x');   // arrives in many reads
    // With inAddress the query stays in the URL and the POST data alone forms the body; the
    // scripted path still matches because the server ignores the query.
    auto stream = juce::URL (server.baseUrl() + "/api/v1/chat/completions?stream=1")
                      .withPOSTData (juce::MemoryBlock (body.data(), body.size()))
                      .createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                              .withExtraHeaders ("Authorization: Bearer k-1")
                                              .withConnectionTimeoutMs (5000));
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (stream->readEntireStreamAsString(), "data: one\n\ndata: two\n\ndata: [DONE]\n\n");

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].path, "/api/v1/chat/completions");
    EXPECT_EQ (requests[0].query, "stream=1");
    EXPECT_EQ (requests[0].header ("authorization"), "Bearer k-1");
    EXPECT_EQ (requests[0].body, body);

    auto missing = juce::URL (server.baseUrl() + "/nowhere").createInputStream (
        juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress));
    ASSERT_NE (missing, nullptr);
    // The cast to a reference throws if JUCE returned another stream type, which fails the test.
    EXPECT_EQ (dynamic_cast<juce::WebInputStream&> (*missing).getStatusCode(), 404);
}
