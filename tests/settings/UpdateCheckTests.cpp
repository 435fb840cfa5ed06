/*
 * Checks how UpdateManager compares version strings and how its update check treats good,
 * malformed, oversized, slow and absent replies. The fixture starts a local HTTP server and points
 * the service address variable at it, so the check under test talks to scripted responses. Each
 * fixture test first registers a reply for the feed path, then calls runCheck and judges the
 * outcome it returns: callback count, success flag and parsed release record. The last test needs
 * an address where nothing listens, so it does without the fixture.
 */
#include "settings/UpdateTestSupport.h"

#include "app/foundation/AppBrand.h"

#include <gtest/gtest.h>

using TestSupport::LocalHttpServer;
using namespace UpdateTestSupport;

namespace
{
    constexpr const char* kFeed = "/download/appcast.json";

    class UpdateCheck : public ::testing::Test
    {
    protected:
        // The initializer reads server.baseUrl(), so server has to stay declared above service:
        // members are built in declaration order. The added slash gives the base address a
        // trailing one, and requests must still arrive at kFeed, which starts with a slash itself.
        UpdateCheck() : service (AppBrand::kServiceUrlVariable, server.baseUrl() + "/") {}

        LocalHttpServer server;
        TestSupport::ScopedEnvironmentVariable service;
    };

    // A depth of 2 gives "[[]]". The 5000 levels used below come to only 10,000 characters, far
    // under the 1 MiB limit, so that reply has to fail for its nesting and not for its size.
    juce::String deeplyNested (int depth)
    {
        return juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth);
    }
}

TEST (UpdateVersions, CompareByNumericPartsWithMissingPartsAsZero)
{
    struct Case { const char* a; const char* b; int expected; };
    // Parts compare as numbers, so 1.10 is above 1.9, and an empty or missing part counts as 0. A
    // suffix such as "-alpha" does not lower a version. "V2.0" ranks below "1.0" because its first
    // part does not start with a digit, while a sign is honoured: "2.-1" is below "2.0".
    const Case cases[] = {
        { "1.0.0", "1.0.0-alpha", 0 },
        { "1.0.1", "1.0.0-alpha", 1 },
        { "1.10", "1.9", 1 },
        { "1.9", "1.10", -1 },
        { "1.2", "1.2.0", 0 },
        { "V2.0", "1.0", -1 },
        { "2.-1", "2.0", -1 },
        { "2.+1", "2.1", 0 },
        { "", "", 0 },
        { " 1.2 ", "1.2", 0 },
        { "1..2", "1.0.2", 0 },
        { "1.99999999999999999999", "1.2147483647", 0 },    // saturates at the 32-bit range
        { "1.99999999999999999999", "1.2147483646", 1 },
        { "1.-99999999999999999999", "1.-2147483648", 0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (UpdateManager::compareVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign, so each row also covers the opposite order.
        EXPECT_EQ (UpdateManager::compareVersions (c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST_F (UpdateCheck, ReadsTheLinuxReleaseAndComparesItWithTheRunningVersion)
{
    // Without an application object the running version is 1.0.0.
    struct Case
    {
        const char* name;
        juce::String body;
        bool available;
        juce::String version, url, notes, sha256;
    };
    // The first row pins the trimming: version, url and sha256 lose their outer blanks, while
    // notes keep their line breaks. Its mac entry with version 9 must not leak into the result. A
    // missing checksum does not fail the check; the refusal comes later, at install time.
    const Case cases[] = {
        { "newer release",
          R"({"linux":{"version":" 1.0.1 ","url":" https://example.invalid/b.zip ","sha256":" AB12 ","notes":"\n\nFixes.\n"},"mac":{"version":"9"}})",
          true, "1.0.1", "https://example.invalid/b.zip", "\n\nFixes.\n", "AB12" },
        { "same release", R"({"linux":{"version":"1.0.0","url":"https://e.invalid/a.zip","sha256":"ab"}})",
          false, "1.0.0", "https://e.invalid/a.zip", "", "ab" },
        { "numeric version without a checksum", R"({"linux":{"version":2,"url":"https://e.invalid/a.zip"}})",
          true, "2", "https://e.invalid/a.zip", "", "" },
    };

    for (const auto& c : cases)
    {
        server.setResponse (kFeed, LocalHttpServer::Response::json (c.body));
        const auto outcome = runCheck();

        EXPECT_EQ (outcome.calls, 1) << c.name;
        EXPECT_TRUE (outcome.onMessageThread) << c.name;
        EXPECT_TRUE (outcome.ok) << c.name;
        EXPECT_EQ (outcome.updateAvailable, c.available) << c.name;
        EXPECT_EQ (outcome.info.version, c.version) << c.name;
        EXPECT_EQ (outcome.info.url, c.url) << c.name;
        EXPECT_EQ (outcome.info.notes, c.notes) << c.name;
        EXPECT_EQ (outcome.info.sha256, c.sha256) << c.name;
    }
    // Three cases, one request each: a check neither retries nor answers from an earlier reply.
    EXPECT_EQ (server.requestCount (kFeed), 3);
}

TEST_F (UpdateCheck, EveryKindOfBadReplyFailsWithAnEmptyRecord)
{
    // A valid, newer release, so the replies built from it can fail only through their status or
    // the way they are delivered.
    const juce::String good = R"({"linux":{"version":"2.0","url":"https://e.invalid/a.zip","sha256":"ab"}})";

    LocalHttpServer::Response redirectWithoutLocation;
    redirectWithoutLocation.status = 302;
    // The notes alone fill 1,048,576 bytes, so the surrounding JSON pushes the body just past 1
    // MiB. It is otherwise well formed.
    LocalHttpServer::Response oversized = LocalHttpServer::Response::json (
        R"({"linux":{"version":"2.0","url":"https://e.invalid/a.zip","notes":")" + juce::String::repeatedString ("x", 1 << 20) + "\"}}");
    LocalHttpServer::Response oversizedWithoutLength;
    // The blanks total 1,200,000 bytes, already over 1 MiB before the release begins. Leading
    // blanks are legal in JSON, so a reader without a limit would accept this reply.
    oversizedWithoutLength.stream = LocalHttpServer::chunks ({ std::string (600000, ' '), std::string (600000, ' '), good.toStdString() });
    LocalHttpServer::Response cutOff;
    cutOff.stream = [good] (LocalHttpServer::Stream& stream)
    {
        stream.write (good.substring (0, 20).toStdString());
        stream.hangUp();
    };

    struct Case { const char* name; LocalHttpServer::Response response; };
    const Case cases[] = {
        { "404", LocalHttpServer::Response::json (good, 404) },
        { "500", LocalHttpServer::Response::json (good, 500) },
        { "302 without a location", redirectWithoutLocation },
        { "array root", LocalHttpServer::Response::json (R"([{"linux":{"version":"2","url":"u"}}])") },
        { "only a mac release", LocalHttpServer::Response::json (R"({"mac":{"version":"2","url":"https://e.invalid/a.zip"}})") },
        { "linux as a string", LocalHttpServer::Response::json (R"({"linux":"2.0"})") },
        { "missing version", LocalHttpServer::Response::json (R"({"linux":{"url":"https://e.invalid/a.zip"}})") },
        { "blank address", LocalHttpServer::Response::json (R"({"linux":{"version":"2","url":"  "}})") },
        { "not JSON", LocalHttpServer::Response::json ("<html>maintenance</html>") },
        { "deeply nested", LocalHttpServer::Response::json (R"({"linux":{"version":"2","url":"u","x":)" + deeplyNested (5000) + "}}") },
        { "above 1 MiB", oversized },
        { "above 1 MiB without a length", oversizedWithoutLength },
        { "cut off", cutOff },
        { "hang-up", LocalHttpServer::Response::hungUp() },
    };

    for (const auto& c : cases)
    {
        server.setResponse (kFeed, c.response);
        const auto outcome = runCheck();

        EXPECT_EQ (outcome.calls, 1) << c.name;
        EXPECT_TRUE (outcome.onMessageThread) << c.name;
        EXPECT_FALSE (outcome.ok) << c.name;
        EXPECT_FALSE (outcome.updateAvailable) << c.name;
        // A failed check must not hand on fields it managed to read, such as the address in the
        // "missing version" case.
        EXPECT_TRUE (outcome.info.version.isEmpty() && outcome.info.url.isEmpty()
                     && outcome.info.notes.isEmpty() && outcome.info.sha256.isEmpty()) << c.name;
    }
}

TEST_F (UpdateCheck, FollowsARedirectOfTheFeed)
{
    LocalHttpServer::Response moved;
    moved.status = 302;
    moved.headers = { { "Location", server.baseUrl() + "/moved/appcast.json" } };
    server.setResponse (kFeed, moved);
    server.setResponse ("/moved/appcast.json", LocalHttpServer::Response::json (R"({"linux":{"version":"3","url":"https://e.invalid/a.zip"}})"));

    const auto outcome = runCheck();

    EXPECT_TRUE (outcome.ok);
    EXPECT_TRUE (outcome.updateAvailable);
    EXPECT_EQ (outcome.info.version, "3");
}

TEST_F (UpdateCheck, ASilentOrEndlessServerFailsWithinTheLimits)
{
    UpdateManager::Seams seams;
    // The silence limit covers the first two cases. The trickling reply keeps sending data, so it
    // can end only through the 1500 ms limit on the whole check.
    seams.silenceLimitMs = 300;
    seams.checkLimitMs = 1500;
    ScopedUpdaterState state (seams);

    LocalHttpServer::Response silentAfterHeaders;
    silentAfterHeaders.stream = LocalHttpServer::stallAfterHeaders();
    LocalHttpServer::Response endless;
    endless.stream = LocalHttpServer::trickle (" ", 50);   // never silent: only the overall limit ends it

    struct Case { const char* name; LocalHttpServer::Response response; };
    const Case cases[] = {
        { "never answers", LocalHttpServer::Response::stalled() },
        { "falls silent after the headers", silentAfterHeaders },
        { "trickles forever", endless },
    };

    for (const auto& c : cases)
    {
        server.setResponse (kFeed, c.response);
        const auto outcome = runCheck (10000);

        EXPECT_EQ (outcome.calls, 1) << c.name;
        EXPECT_FALSE (outcome.ok) << c.name;
        // The bound leaves slack above 1500 ms for a slow machine, yet stays well below the 10000
        // passed to runCheck, so a check that ignores its limits cannot pass.
        EXPECT_LT (outcome.elapsedMs, 5000u) << c.name;
    }
}

TEST (UpdateCheckAddress, AClosedPortFailsOnce)
{
    // The inner block destroys the server before the check starts; only its address survives, now
    // with no listener behind it.
    juce::String closed;
    {
        LocalHttpServer gone;
        closed = gone.baseUrl();
    }
    TestSupport::ScopedEnvironmentVariable service (AppBrand::kServiceUrlVariable, closed);

    const auto outcome = runCheck();

    EXPECT_EQ (outcome.calls, 1);
    EXPECT_FALSE (outcome.ok);
}
