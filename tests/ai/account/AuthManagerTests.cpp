/*
 * Runs AuthManager against a local HTTP server and secrets kept in memory, checking how a session
 * is restored, verified, replaced and dropped. A typical test stores a session, sets the server's
 * answer, builds the client, waits until the stored account is read, then verifies and compares
 * the client's state with the secrets and the account file. Loading, verification and notices
 * finish on other threads or through posted messages, so the tests pump the message loop before
 * they judge a result. Being logged in depends on a known account, while use of the proxy also
 * needs a successful verification in the same client.
 */
#include "ai/AuthTestSupport.h"

#include <future>
#include <thread>

using namespace AuthTestSupport;

namespace
{
    constexpr const char* kVerify = "/api/auth/verify";

    // Carries an image and usage windows on top of id, email and name, so a test can tell what
    // came with a reply from what the stored snapshot keeps.
    const juce::String kMikaReply = R"({"ok":true,"user":{"id":"u-1","email":"mika@example.com","name":"Mika",)"
                                    R"("image":"https://example.com/m.png"},"plan":{"usage":{"windows":[)"
                                    R"({"label":"fiveHours","remaining":40,"limit":50},{"label":"week","remaining":300,"limit":400}]}}})";

    const juce::String kMikaSnapshot = R"({"id":"u-1","email":"mika@example.com","name":"Mika"})";

    // Reads the raw text instead of going through SettingsFile, so a test can also prove that a
    // secret appears nowhere in it.
    juce::String accountFileText()
    {
        return AuthManager::accountFile().loadFileAsString();
    }
}

// GoogleTest builds a new fixture for each test, so server, secrets and account file start fresh
// per test. The cases of a loop inside one test share them, which is why some loops take request
// counts relative to an earlier value.
class AuthManagerTest : public AccountTest {};

TEST_F (AuthManagerTest, AFreshStartIsSignedOutAtTheConfiguredAddress)
{
    AuthManager auth;
    ASSERT_TRUE (storedAccountRead (auth));
    EXPECT_FALSE (auth.isLoggedIn());
    EXPECT_FALSE (auth.canUseAccountProxy());
    EXPECT_EQ (auth.getJwt(), "");
    EXPECT_EQ (auth.getServerBaseUrl(), server.baseUrl());
    EXPECT_EQ (auth.getWebSignInUrl(), server.baseUrl() + "/api/auth/desktop");
}

TEST_F (AuthManagerTest, TheStoredSessionIsRestoredOfflineUntilVerified)
{
    // The token is restored whatever the snapshot holds. A numeric id such as 42 is read as the
    // text "42", while text that is no JSON, or JSON that is no object, leaves the account empty
    // and so not logged in.
    const struct { const char* snapshot; const char* id; const char* name; } cases[] = {
        { R"({"id":"u-1","email":"mika@example.com","name":"Mika"})", "u-1", "Mika" },
        { R"({"id":42})", "42", "" },
        { "not json", "", "" },
        { "[\"u-1\"]", "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.snapshot);
        storeSession ("tok-1", c.snapshot);
        AuthManager auth;
        ASSERT_TRUE (storedAccountRead (auth));
        EXPECT_EQ (auth.getJwt(), "tok-1");
        EXPECT_EQ (auth.getAccount().id, c.id);
        EXPECT_EQ (auth.getAccount().name, c.name);
        EXPECT_EQ (auth.isLoggedIn(), juce::String (c.id).isNotEmpty());
        EXPECT_FALSE (auth.canUseAccountProxy());
    }
}

TEST_F (AuthManagerTest, TheAccountFileSetsTheAddressExactlyAsWritten)
{
    // The two extra slashes tell the file's value apart from the environment variable's, which
    // names the same server. They stay in the base address but must not end up in the sign-in
    // address.
    setAccountFileValue (AuthManager::kServerUrlKey, server.baseUrl() + "//");
    AuthManager auth;
    ASSERT_TRUE (storedAccountRead (auth));
    EXPECT_EQ (auth.getServerBaseUrl(), server.baseUrl() + "//");
    EXPECT_EQ (auth.getWebSignInUrl(), server.baseUrl() + "/api/auth/desktop");
}

TEST_F (AuthManagerTest, AnUnreadableAccountFileStartsSignedOut)
{
    // Stored straight in the backend, so a token exists although the account file cannot lead to
    // it. The client must not pick it up on its own.
    secrets->store (AuthManager::kTokenKey, "tok-1");
    // This test writes the file directly and not through SettingsFile, so it makes sure of the
    // folder itself.
    AuthManager::accountFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (AuthManager::accountFile().replaceWithText ("<<< not a properties file"));

    AuthManager auth;

    ASSERT_TRUE (storedAccountRead (auth));
    EXPECT_EQ (auth.getJwt(), "");
    EXPECT_FALSE (auth.isLoggedIn());
    EXPECT_EQ (auth.getServerBaseUrl(), server.baseUrl());
}

// Parsing needs neither client nor server, so this test goes without the fixture.
TEST (AuthManagerReplies, AccountRepliesAreReadByTheirContent)
{
    // An error member wins over "ok":true, and an error object without a message still fails, with
    // empty text. Usage that was not reported stays -1. In the last case "junk" and "month" are
    // skipped and the later "week" entry replaces the earlier one, so weekRemaining ends as 7 and
    // not 1.
    const struct { const char* reply; bool success; const char* error; const char* id; int fiveHourLimit; int weekRemaining; } cases[] = {
        { R"(["ok"])", false, "Unexpected response format", "", -1, -1 },
        { R"({"ok":false})", false, "Unknown server error", "", -1, -1 },
        { R"({"ok":false,"message":"Plan expired"})", false, "Plan expired", "", -1, -1 },
        { R"({"ok":true,"error":"Token revoked","user":{"id":"u-1"}})", false, "Token revoked", "", -1, -1 },
        { R"({"error":{"code":7}})", false, "", "", -1, -1 },
        { R"({"error":{"message":"Nope"}})", false, "Nope", "", -1, -1 },
        { R"({"ok":true})", true, "", "", -1, -1 },
        { R"({"ok":true,"user":{"id":"u-2"},"plan":{"usage":{"windows":[{"label":"week","remaining":1,"limit":9},)"
          R"("junk",{"label":"month","remaining":5,"limit":5},{"label":"week","remaining":7,"limit":10},)"
          R"({"label":"fiveHours","remaining":3,"limit":20}]}}})", true, "", "u-2", 20, 7 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        const auto result = AuthManager::parseAuthResponse (juce::JSON::parse (c.reply));
        EXPECT_EQ (result.success, c.success);
        EXPECT_EQ (result.error, c.error);
        EXPECT_EQ (result.account.id, c.id);
        EXPECT_EQ (result.account.fiveHourLimit, c.fiveHourLimit);
        EXPECT_EQ (result.account.weekRemaining, c.weekRemaining);
    }

    const auto withToken = AuthManager::parseAuthResponse (juce::JSON::parse (R"({"ok":true,"token":"fresh"})"));
    EXPECT_EQ (withToken.token, "fresh");
}

TEST_F (AuthManagerTest, ASuccessfulVerificationGoesOnlineAndStoresTheAccountSnapshot)
{
    storeSession ("tok-1", {});
    answer (kVerify, 200, kMikaReply);
    AuthManager auth;
    ASSERT_TRUE (storedAccountRead (auth));
    CountingListener listener;
    auth.addListener (&listener);

    const auto result = verifyAndWait (auth);
    EXPECT_TRUE (result.success) << result.error;
    EXPECT_EQ (result.httpStatus, 200);
    // The token travels as a bearer header, taken from the last request the server received.
    EXPECT_EQ (server.requests().back().header ("Authorization"), "Bearer tok-1");

    const auto account = auth.getAccount();
    EXPECT_EQ (account.email, "mika@example.com");
    EXPECT_EQ (account.image, "https://example.com/m.png");
    EXPECT_EQ (account.fiveHourRemaining, 40);
    EXPECT_EQ (account.weekLimit, 400);
    EXPECT_TRUE (auth.canUseAccountProxy());
    // Only a lower bound is checked, since one verification may send more than one notice.
    EXPECT_GE (listener.calls.load(), 1);
    // The listener is declared after the client and so is destroyed before it; without this call
    // the client would be left with a dangling pointer.
    auth.removeListener (&listener);

    // The snapshot holds id, email and name only, and lives in the store, not in the file.
    EXPECT_EQ (juce::JSON::toString (juce::JSON::parse (secrets->load (AuthManager::kSnapshotKey)), true),
               juce::JSON::toString (juce::JSON::parse (kMikaSnapshot), true));
    // The file keeps an entry for the secret under this name, while the token and the email must
    // not show up in its text.
    EXPECT_TRUE (accountFileText().contains ("auth.entitlement.secure"));
    EXPECT_FALSE (accountFileText().contains ("tok-1"));
    EXPECT_FALSE (accountFileText().contains ("mika@example.com"));

    // A second client on the same file and secrets acts as the next start. It knows the account
    // from the snapshot, but being online is not stored, so the proxy stays closed until it
    // verifies.
    AuthManager restarted;

    ASSERT_TRUE (storedAccountRead (restarted));
    EXPECT_TRUE (restarted.isLoggedIn());
    EXPECT_FALSE (restarted.canUseAccountProxy());
}

TEST_F (AuthManagerTest, ARefusedTokenSignsOutAndForgetsTheStoredSession)
{
    // The status alone decides that the session is over: the 401 body is not even JSON and only
    // changes the error text.
    const struct { int status; const char* body; const char* error; } cases[] = {
        { 401, "<html>denied</html>", "Invalid server response" },
        { 403, R"({"error":{"message":"Token revoked"}})", "Token revoked" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        storeSession ("tok-1", kMikaSnapshot);
        answer (kVerify, c.status, c.body);
        AuthManager auth;
        ASSERT_TRUE (storedAccountRead (auth));
        CountingListener listener;
        auth.addListener (&listener);

        const auto result = verifyAndWait (auth);
        EXPECT_FALSE (result.success);
        EXPECT_EQ (result.httpStatus, c.status);
        EXPECT_EQ (result.error, c.error);
        EXPECT_FALSE (auth.isLoggedIn());
        EXPECT_EQ (auth.getJwt(), "");
        // Checked without waiting, unlike after logout: the secrets must already be gone when the
        // verification's callback runs.
        EXPECT_TRUE (secrets->contents().empty());
        EXPECT_FALSE (accountFileText().contains (".secure"));
        EXPECT_GE (listener.calls.load(), 1);
        auth.removeListener (&listener);
    }
}

TEST_F (AuthManagerTest, OtherFailuresKeepTheAccountButGoOffline)
{
    // Only 401 and 403 end a session in these tests; a refusal inside a 200 reply does not. A
    // connection that breaks off has status 0. The 200000 open brackets must come back as an
    // invalid reply instead of exhausting the parser's stack, and the last body is one byte above
    // the limit.
    const struct { const char* name; Response response; const char* error; int status; } cases[] = {
        { "server error", Response::json (R"({"ok":false})", 500), "Unknown server error", 500 },
        { "refused by content", Response::json (R"({"ok":false,"message":"Plan expired"})"), "Plan expired", 200 },
        { "hung up", Response::hungUp(), "Could not connect to server: ", 0 },
        { "nested too deep", Response::json (juce::String::repeatedString ("[", 200000)), "Invalid server response", 200 },
        { "oversized", Response::json (juce::String::repeatedString (" ", AuthManager::kMaxReplyBytes + 1)),
          "Server response was too large.", 200 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        storeSession ("tok-1", {});
        answer (kVerify, 200, kMikaReply);
        AuthManager auth;
        ASSERT_TRUE (storedAccountRead (auth));
        // The client goes online first, so that the failing answer set below has something to take
        // away.
        ASSERT_TRUE (verifyAndWait (auth).success);
        ASSERT_TRUE (auth.canUseAccountProxy());

        CountingListener listener;
        auth.addListener (&listener);
        server.setResponse (kVerify, c.response);
        const auto result = verifyAndWait (auth);
        EXPECT_FALSE (result.success);
        // Compared by its beginning, because the connection error goes on with the server's
        // address.
        EXPECT_TRUE (result.error.startsWith (c.error)) << result.error;
        EXPECT_EQ (result.httpStatus, c.status);
        EXPECT_TRUE (auth.isLoggedIn());
        EXPECT_FALSE (auth.canUseAccountProxy());
        EXPECT_EQ (auth.getJwt(), "tok-1");
        EXPECT_EQ (secrets->load (AuthManager::kTokenKey), "tok-1");
        EXPECT_GE (listener.calls.load(), 1);
        auth.removeListener (&listener);
    }
}

TEST_F (AuthManagerTest, AnUnreachableServiceIsReportedWithItsAddress)
{
    // The server behind this address has already stopped, so connecting to it should be refused at
    // once instead of running into a time-out.
    const auto address = closedPortUrl();
    storeSession ("tok-1", kMikaSnapshot);
    // The environment variable still names the running server; the value in the account file has
    // to win for this test to reach the closed port.
    setAccountFileValue (AuthManager::kServerUrlKey, address);
    AuthManager auth;
    ASSERT_TRUE (storedAccountRead (auth));

    const auto result = verifyAndWait (auth);
    EXPECT_EQ (result.error, "Could not connect to server: " + address);
    EXPECT_EQ (result.httpStatus, 0);
    EXPECT_TRUE (auth.isLoggedIn());
}

TEST_F (AuthManagerTest, VerifyingWithoutACallbackStillVerifiesAndTellsTheListeners)
{
    storeSession ("tok-1", {});
    answer (kVerify, 200, kMikaReply);
    AuthManager auth;
    ASSERT_TRUE (storedAccountRead (auth));
    CountingListener listener;
    auth.addListener (&listener);

    // With an empty callback there is no result to wait for, so the listener's notice is the only
    // sign that the exchange ended.
    auth.verifyAsync ({});
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return listener.calls.load() >= 1; }, 30000));
    EXPECT_TRUE (auth.canUseAccountProxy());
    auth.removeListener (&listener);
}

TEST_F (AuthManagerTest, VerifyingWithoutATokenAsksNothingAndTellsNobody)
{
    AuthManager auth;
    ASSERT_TRUE (storedAccountRead (auth));
    CountingListener listener;
    auth.addListener (&listener);

    const auto result = verifyAndWait (auth);
    EXPECT_EQ (result.error, "No stored token");
    EXPECT_EQ (result.httpStatus, 0);
    // Posted messages are delivered first; a notice still waiting in the queue would otherwise go
    // unseen and the count of 0 would prove nothing.
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    EXPECT_EQ (listener.calls.load(), 0);
    EXPECT_TRUE (server.requests().empty());
    auth.removeListener (&listener);
}

TEST_F (AuthManagerTest, AReplyWithoutAUserIsOnlineButCannotUseTheProxy)
{
    storeSession ("tok-1", kMikaSnapshot);
    answer (kVerify, 200, R"({"ok":true})");
    AuthManager auth;
    ASSERT_TRUE (storedAccountRead (auth));

    EXPECT_TRUE (verifyAndWait (auth).success);
    // The reply's missing user replaces the restored account by an empty one, so a successful
    // verification can still end in not being logged in.
    EXPECT_FALSE (auth.isLoggedIn());
    EXPECT_FALSE (auth.canUseAccountProxy());
    EXPECT_EQ (auth.getAccount().weekLimit, -1);
}

TEST_F (AuthManagerTest, AdoptedTokensLoseBlanksBearerPrefixAndOuterQuotes)
{
    answer (kVerify, 200, kMikaReply);
    // Blanks go first, then the prefix in any letter case, then one pair of matching quotes. A
    // single quote mark is no pair and stays. "  Bearer  " is trimmed to "Bearer" with nothing
    // after it, so the word itself is the token. From "a"b" only the outer quotes go, which leaves
    // a"b.
    const struct { const char* text; const char* token; } cases[] = {
        { "  bearer \"abc.def.ghi\"  ", "abc.def.ghi" },
        { "BEARER   xyz", "xyz" },
        { "'single'", "single" },
        { "'", "'" },
        { "  Bearer  ", "Bearer" },
        { "\"a\"b\"", "a\"b" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        AuthManager auth;
        ASSERT_TRUE (storedAccountRead (auth));
        // This form returns the finished verification, so the checks below need no message
        // pumping.
        const auto result = auth.adoptWebAuthToken (c.text);
        EXPECT_TRUE (result.success) << result.error;
        EXPECT_EQ (result.token, c.token);
        EXPECT_EQ (auth.getJwt(), c.token);
        EXPECT_EQ (secrets->load (AuthManager::kTokenKey), c.token);
        EXPECT_EQ (server.requests().back().header ("Authorization"), juce::String ("Bearer ") + c.token);
    }

    const auto requestsBefore = server.requests().size();
    AuthManager auth;
    ASSERT_TRUE (storedAccountRead (auth));
    // This client restored the token of the last case, a"b, so the check at the end can show that
    // a rejected text leaves a real token in place.
    const auto earlierToken = auth.getJwt();
    EXPECT_EQ (auth.adoptWebAuthToken ("   ").error, "Web auth token is empty");
    // A line break inside the token would end the Authorization header early and turn the rest
    // into a header of its own, so the text is turned down before a request is sent.
    EXPECT_EQ (auth.adoptWebAuthToken ("abc\r\nX-Injected: 1").error, "Web auth token is not valid");
    EXPECT_EQ (server.requests().size(), requestsBefore);
    EXPECT_EQ (auth.getJwt(), earlierToken);
}

TEST_F (AuthManagerTest, AdoptingClearsTheOldAccountAndKeepsTheNewTokenWhenTheServiceFails)
{
    storeSession ("tok-old", kMikaSnapshot);
    answer (kVerify, 500, R"({"ok":false,"message":"Maintenance"})");
    AuthManager auth;
    ASSERT_TRUE (storedAccountRead (auth));
    ASSERT_TRUE (auth.isLoggedIn());

    // Held by shared pointer because the callback may still run after a failed wait has left the
    // test; a plain local would be gone by then.
    auto result = std::make_shared<std::optional<AuthManager::AuthResult>>();
    auth.adoptWebAuthTokenAsync ("tok-new", [result] (const AuthManager::AuthResult& r) { *result = r; });
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([result] { return result->has_value(); }, 30000));

    EXPECT_EQ ((*result)->error, "Maintenance");
    EXPECT_FALSE (auth.isLoggedIn());
    // A 500 says nothing about the token itself, so the new one is kept. The old snapshot is
    // removed all the same, or the next start would show the former account beside the new token.
    EXPECT_EQ (auth.getJwt(), "tok-new");
    EXPECT_EQ (secrets->load (AuthManager::kTokenKey), "tok-new");
    EXPECT_EQ (secrets->load (AuthManager::kSnapshotKey), "");

    // The next start verifies the new token again.
    AuthManager restarted;
    ASSERT_TRUE (storedAccountRead (restarted));
    EXPECT_EQ (restarted.getJwt(), "tok-new");
}

// Both late answers are tried: a 200 must not bring back the old account, and a 401 must not sign
// out the new one.
TEST_F (AuthManagerTest, ALateAnswerForAReplacedTokenChangesNothing)
{
    for (const int oldTokenStatus : { 200, 401 })
    {
        SCOPED_TRACE (oldTokenStatus);
        std::promise<void> release;
        auto released = release.get_future().share();
        // Captures copies, since the handler stays with the server and can outlive this round of
        // the loop. Only the request with the old token is held back; the one for tok-B is
        // answered at once.
        server.setHandler (kVerify, [=] (const TestSupport::LocalHttpServer::Request& request)
        {
            if (request.header ("Authorization") == "Bearer tok-A")
            {
                // The limit lets the handler finish even when the test stops before the release.
                released.wait_for (std::chrono::seconds (20));
                return Response::json (oldTokenStatus == 200 ? kMikaReply : R"({"error":"revoked"})", oldTokenStatus);
            }
            return Response::json (R"({"ok":true,"user":{"id":"u-B","name":"Ben"}})");
        });

        storeSession ("tok-A", {});
        // The server counts requests over both rounds, so the wait below asks for one more than
        // were there before.
        const int earlierRequests = server.requestCount (kVerify);
        AuthManager auth;
        ASSERT_TRUE (storedAccountRead (auth));
        auto oldResult = std::make_shared<std::optional<AuthManager::AuthResult>>();
        auth.verifyAsync ([oldResult] (const AuthManager::AuthResult& r) { *oldResult = r; });
        ASSERT_TRUE (server.waitForRequests (kVerify, earlierRequests + 1, 10000));

        // The order matters: the old request has reached the server and is still held while tok-B
        // is adopted, and only then is the old answer let go.
        ASSERT_TRUE (auth.adoptWebAuthToken ("tok-B").success);
        release.set_value();
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([oldResult] { return oldResult->has_value(); }, 30000));

        EXPECT_FALSE ((*oldResult)->success);
        // For the 401 the error text is left open; what counts is that tok-B and its account
        // survive.
        if (oldTokenStatus == 200)
        {
            EXPECT_EQ ((*oldResult)->error, "Session was replaced or cleared.");
            EXPECT_EQ ((*oldResult)->account.id, "");
        }
        EXPECT_EQ (auth.getJwt(), "tok-B");
        EXPECT_EQ (auth.getAccount().id, "u-B");
        EXPECT_TRUE (auth.canUseAccountProxy());
        EXPECT_EQ (secrets->load (AuthManager::kTokenKey), "tok-B");
        EXPECT_TRUE (secrets->load (AuthManager::kSnapshotKey).contains ("u-B"));
    }
}

TEST_F (AuthManagerTest, LogoutForgetsTheSessionWithoutAskingTheService)
{
    storeSession ("tok-1", {});
    answer (kVerify, 200, kMikaReply);
    AuthManager auth;
    ASSERT_TRUE (storedAccountRead (auth));
    ASSERT_TRUE (verifyAndWait (auth).success);
    CountingListener listener;
    auth.addListener (&listener);

    auth.logout();
    EXPECT_FALSE (auth.isLoggedIn());
    EXPECT_FALSE (auth.canUseAccountProxy());
    EXPECT_EQ (auth.getJwt(), "");
    EXPECT_TRUE (TestSupport::waitUntil ([this] { return secrets->contents().empty(); }, 5000)) << "the stored secrets go on a worker";
    // Waits for the notice through the message loop, as logout returns before its listeners are
    // told.
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return listener.calls.load() == 1; }, 5000));
    // The one request is the verification above, so logout added none.
    EXPECT_EQ (server.requestCount (kVerify), 1);
    auth.removeListener (&listener);
}

TEST_F (AuthManagerTest, ASlowKeyringHoldsNoCallOnTheMessageThread)
{
    // Started while the keyring keeps its callers waiting: the account comes in once it answers.
    storeSession ("tok-1", kMikaSnapshot);
    // From here calls into the secret store wait until the hold is lifted, which stands for a
    // keyring that is slow or asks the user to unlock it.
    secrets->setHoldingCalls (true);
    {
        AuthManager auth;
        CountingListener listener;
        auth.addListener (&listener);
        // The constructor has returned although the store is still held, so no account can be
        // known yet.
        EXPECT_FALSE (auth.isLoggedIn());
        secrets->setHoldingCalls (false);
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return listener.calls.load() >= 1; }, 10000));
        EXPECT_TRUE (auth.isLoggedIn());
        EXPECT_EQ (auth.getJwt(), "tok-1");

        // Signing out answers at once; the keyring forgets the session when it can.
        secrets->setHoldingCalls (true);
        auth.logout();
        EXPECT_FALSE (auth.isLoggedIn());
        secrets->setHoldingCalls (false);
        EXPECT_TRUE (TestSupport::waitUntil ([this] { return secrets->contents().empty(); }, 10000));
        auth.removeListener (&listener);
    }

    // Signed out before the keyring answered, the stored session does not come back.
    storeSession ("tok-2", kMikaSnapshot);
    secrets->setHoldingCalls (true);
    {
        AuthManager auth;
        // Logs out while the stored session is still being read. The late result must be dropped,
        // and the secrets in the store must go as well, or the next start would sign in again.
        auth.logout();
        secrets->setHoldingCalls (false);
        ASSERT_TRUE (storedAccountRead (auth));
        EXPECT_FALSE (auth.isLoggedIn());
        EXPECT_EQ (auth.getJwt(), "");
        EXPECT_TRUE (TestSupport::waitUntil ([this] { return secrets->contents().empty(); }, 10000));
    }
    // The backend notes whether a held call ever came from the message thread, which covers both
    // parts of the test.
    EXPECT_FALSE (secrets->heldTheMessageThread());
}

TEST_F (AuthManagerTest, UsageWindowsKeepAPairWhoseLimitIsNotPositive)
{
    storeSession ("tok-1", {});
    answer (kVerify, 200, kMikaReply);
    AuthManager auth;
    ASSERT_TRUE (storedAccountRead (auth));
    ASSERT_TRUE (verifyAndWait (auth).success);
    ASSERT_TRUE (TestSupport::deliverPostedCalls());   // the verification's notices are out before the listener comes

    CountingListener listener;
    auth.addListener (&listener);
    // Added twice on purpose: the final count of 1 shows that a listener is registered once and
    // told once.
    auth.addListener (&listener);
    // The five-hour pair 3 of 0 has no positive limit and is ignored, so 40 of 50 from the reply
    // stays. The weekly pair 7 of 10 is valid and replaces 300 of 400.
    auth.updateUsageWindows (3, 0, 7, 10);
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&listener] { return listener.calls.load() >= 1; }, 10000)) << "nobody was told";
    ASSERT_TRUE (TestSupport::deliverPostedCalls());   // a second notice would have arrived by now

    const auto account = auth.getAccount();
    EXPECT_EQ (account.fiveHourRemaining, 40);
    EXPECT_EQ (account.fiveHourLimit, 50);
    EXPECT_EQ (account.weekRemaining, 7);
    EXPECT_EQ (account.weekLimit, 10);
    EXPECT_EQ (listener.calls.load(), 1);
    auth.removeListener (&listener);
}

TEST_F (AuthManagerTest, NotificationsStopWithTheClient)
{
    // Declared before the client so that it outlives it; a notice that wrongly arrived later would
    // then be counted and not touch a dead object.
    CountingListener listener;
    auto auth = std::make_unique<AuthManager>();
    auth->addListener (&listener);

    // Posted before destruction, delivered after it: nothing runs.
    auth->updateUsageWindows (1, 5, 1, 5);
    auth.reset();
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    EXPECT_EQ (listener.calls.load(), 0);
}

TEST_F (AuthManagerTest, DestroyingTheClientDuringAStalledExchangeDoesNotWaitForTheServer)
{
    // Each case stalls at another stage of the exchange. The trickle keeps sending data, so a
    // time-out that only watches for silence would not end it.
    const struct { const char* name; Response response; } cases[] = {
        { "no answer at all", Response::stalled() },
        { "headers, then silence", [] { Response r; r.stream = TestSupport::LocalHttpServer::stallAfterHeaders(); return r; }() },
        { "an endless trickle", [] { Response r; r.stream = TestSupport::LocalHttpServer::trickle (std::string (64, ' '), 100); return r; }() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.setResponse (kVerify, c.response);
        storeSession ("tok-1", kMikaSnapshot);
        const int earlierRequests = server.requestCount (kVerify);

        auto auth = std::make_unique<AuthManager>();
        auto callbackRan = std::make_shared<std::atomic<bool>> (false);
        // Called without waiting for the stored account. The request still goes out, so the
        // verification finds the stored token by itself.
        auth->verifyAsync ([callbackRan] (const AuthManager::AuthResult&) { *callbackRan = true; });
        ASSERT_TRUE (server.waitForRequests (kVerify, earlierRequests + 1, 10000));
        // The server holds the whole request and never finishes its answer: the exchange is stalled.

        // Well inside the service's own 15-second time-out: only cancellation can end it this soon.
        auto destroyed = std::make_shared<std::atomic<bool>> (false);
        // Destruction runs on its own thread, so a destructor that blocks fails the test instead
        // of hanging it. The thread owns the client, and the shared flag stays valid even if the
        // thread is detached and finishes after this round.
        std::thread destroyer ([owned = std::move (auth), destroyed]() mutable
        {
            owned.reset();
            *destroyed = true;
        });
        const bool finished = TestSupport::waitUntil ([destroyed] { return destroyed->load(); }, 10000);
        if (finished)
            destroyer.join();
        else
            destroyer.detach();   // it ends when the server goes at the end of the test
        EXPECT_TRUE (finished);

        ASSERT_TRUE (TestSupport::deliverPostedCalls());   // anything posted before the client went has run
        // The callback belongs to a client that no longer exists, so it must not run, not even
        // with a failure.
        EXPECT_FALSE (callbackRan->load());
    }
}
