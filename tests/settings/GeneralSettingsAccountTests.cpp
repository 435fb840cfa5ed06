/*
 * Checks the account block of the General settings page against a local HTTP server that stands in
 * for the account service. open sets the server's answer, builds a main component and opens the
 * settings on that page; the test then works the page and waits for its status line, since answers
 * from the server arrive through the message loop. The service address comes from an environment
 * variable, which has to be set before the main component is built. Requests are counted at the
 * server, so a test can also show that none was sent.
 */
#include "app/foundation/AppBrand.h"
#include "settings/GeneralSettingsPage.h"
#include "settings/SettingsDialogTestSupport.h"
#include "support/LocalHttpServer.h"
#include "support/ScopedLanguage.h"

using SettingsDialogTestSupport::clickOnPage;
using SettingsDialogTestSupport::SettingsDialogTest;
using SettingsDialogTestSupport::openSettings;
using TestSupport::LocalHttpServer;
using UiTestSupport::HeadlessMain;

namespace
{
    constexpr int kAccountGeneralTab = 2;
    constexpr const char* kAccountVerify = "/api/auth/verify";

    // An accepted sign-in with both usage windows. The tests expect the address, not the name, as
    // the account text, and "Remaining 5h: 40/50  Week: 300/400" as the usage line.
    const juce::String kAccountMikaReply = R"({"ok":true,"user":{"id":"u-1","email":"mika@example.com","name":"Mika"},)"
                                    R"("plan":{"usage":{"windows":[{"label":"fiveHours","remaining":40,"limit":50},)"
                                    R"({"label":"week","remaining":300,"limit":400}]}}})";

    /** The page against an account service on 127.0.0.1 that answers the sign-in check with `reply`. */
    struct AccountBlock : SettingsDialogTest
    {
        // Registers the answer before anything exists that could ask for it. The handler keeps its
        // own copy of `reply`, because it is called long after open has returned. A failed ASSERT
        // ends only open, not the test.
        void open (LocalHttpServer::Response reply)
        {
            server.setHandler (kAccountVerify, [reply] (const LocalHttpServer::Request&) { return reply; });
            hub = std::make_unique<HeadlessMain>();
            settings = openSettings (hub->main(), kAccountGeneralTab);
            page = settings != nullptr ? settings->getPage<GeneralSettingsPage> (kAccountGeneralTab) : nullptr;
            ASSERT_NE (page, nullptr);
        }

        // Runs the message loop until the status line begins with `start`, for at most 15 seconds.
        // Only the beginning is compared, so tests check the full text afterwards and a wrong
        // ending shows up as a readable difference.
        bool waitForStatus (const juce::String& start)
        {
            return TestSupport::pumpMessagesUntil ([&] { return page->getStatusLabel().getText().startsWith (start); }, 15000);
        }

        ScopedLanguage english { false };
        // The order of these members matters: the variable takes its address from the server, and
        // the hub is built while both exist. Destruction runs the other way, so the hub is gone
        // before the variable is restored and the server ends.
        LocalHttpServer server;
        TestSupport::ScopedEnvironmentVariable serviceUrl { AppBrand::kServiceUrlVariable, server.baseUrl() };
        std::unique_ptr<HeadlessMain> hub;
        SettingsComponent* settings = nullptr;
        GeneralSettingsPage* page = nullptr;
    };

    TEST_F (AccountBlock, LogInOpensTheSignInPageInTheBrowser)
    {
        open (LocalHttpServer::Response::json (kAccountMikaReply));
        EXPECT_TRUE (page->getLogInButton().isVisible());
        EXPECT_FALSE (page->getLogOutButton().isVisible());
        clickOnPage (*settings, page->getLogInButton());
        ASSERT_EQ (hub->launchedUrls.size(), 1u);
        // toString (true) includes the query, so endsWith also shows that no parameters were added
        // to the address.
        EXPECT_TRUE (hub->launchedUrls.front().toString (true).endsWith ("/api/auth/desktop"));
        EXPECT_EQ (page->getStatusLabel().getText(), "Log in, then paste the desktop token to connect.");
    }

    TEST_F (AccountBlock, AnAcceptedTokenSwapsInTheSignedInRowsAndLogOutSwapsThemBack)
    {
        open (LocalHttpServer::Response::json (kAccountMikaReply));
        // Written without a change notification; the spaces around the token must not keep it from
        // being accepted.
        page->getTokenEditor().setText ("  desk-token  ", false);
        clickOnPage (*settings, page->getConnectTokenButton());
        // Off while the check is under way, so the same token cannot be sent twice; the status
        // wait below ends after it is back on.
        EXPECT_FALSE (page->getConnectTokenButton().isEnabled());
        ASSERT_TRUE (waitForStatus ("Connected with web auth: "));
        EXPECT_EQ (page->getStatusLabel().getText(), "Connected with web auth: mika@example.com");
        EXPECT_TRUE (page->getConnectTokenButton().isEnabled());
        EXPECT_TRUE (page->getTokenEditor().isEmpty());
        EXPECT_EQ (page->getAccountLabel().getText(), "mika@example.com");
        EXPECT_EQ (page->getUsageLabel().getText(), "Remaining 5h: 40/50  Week: 300/400");
        EXPECT_TRUE (page->getLogOutButton().isVisible());
        EXPECT_FALSE (page->getTokenEditor().isVisible());

        // Logging out needs no answer from the server: status and rows are checked right after the
        // click, without waiting.
        clickOnPage (*settings, page->getLogOutButton());
        EXPECT_EQ (page->getStatusLabel().getText(), "Logged out.");
        EXPECT_FALSE (page->getLogOutButton().isVisible());
        EXPECT_TRUE (page->getTokenEditor().isVisible());
        EXPECT_FALSE (hub->main().getAuthManager().isLoggedIn());
    }

    TEST_F (AccountBlock, ARefusedTokenShowsTheServersTextAndKeepsTheToken)
    {
        // The refusal is in the body, as ok = false; its message is put after the page's own text.
        // The token stays in the field, where the accepted case empties it.
        open (LocalHttpServer::Response::json (R"({"ok":false,"message":"Plan expired"})"));
        page->getTokenEditor().setText ("desk-token", false);
        page->connectWebAuthToken();
        ASSERT_TRUE (waitForStatus ("Could not verify"));
        EXPECT_EQ (page->getStatusLabel().getText(), "Could not verify authentication token: Plan expired");
        EXPECT_EQ (page->getTokenEditor().getText(), "desk-token");
        EXPECT_FALSE (page->getLogOutButton().isVisible());
    }

    TEST_F (AccountBlock, AppliesOnlySpacesAsNoTokenWithoutAskingTheServer)
    {
        open (LocalHttpServer::Response::json (kAccountMikaReply));
        page->getTokenEditor().setText ("   ", false);
        page->connectWebAuthToken();
        EXPECT_EQ (page->getStatusLabel().getText(), "Paste the desktop token issued by the website.");
        // A real token after it is checked with the server: had the spaces been sent, that was earlier.
        page->getTokenEditor().setText ("desk-token", false);
        page->connectWebAuthToken();
        ASSERT_TRUE (waitForStatus ("Connected with web auth: ")) << page->getStatusLabel().getText();
        // The count spans the whole test, so it also shows that opening the page signed out asks
        // nothing.
        EXPECT_EQ (server.requestCount (kAccountVerify), 1) << "only the real token was checked";
    }

    TEST_F (AccountBlock, CheckLoginWithoutASavedSignInSaysNotConnected)
    {
        // No token was saved. The test counts no requests, so it leaves open whether the page asks
        // the server before it says so.
        open (LocalHttpServer::Response::json (R"({"error":"revoked"})", 401));
        page->verifyWebLogin();
        ASSERT_TRUE (waitForStatus ("Not connected."));
        EXPECT_TRUE (page->getCheckLoginButton().isEnabled());
        EXPECT_FALSE (page->getLogOutButton().isVisible());
    }

    TEST_F (AccountBlock, CheckLoginConfirmsASavedSignIn)
    {
        open (LocalHttpServer::Response::json (kAccountMikaReply));
        page->getTokenEditor().setText ("desk-token", false);
        page->connectWebAuthToken();
        ASSERT_TRUE (waitForStatus ("Connected with web auth: "));

        // Connecting has already asked the server, so the check is measured as a difference of one
        // rather than as a total.
        const auto before = server.requestCount (kAccountVerify);
        page->verifyWebLogin();
        EXPECT_EQ (page->getStatusLabel().getText(), "Checking saved web authentication...");
        EXPECT_FALSE (page->getLogInButton().isEnabled());
        ASSERT_TRUE (waitForStatus ("Login confirmed: "));
        EXPECT_EQ (page->getStatusLabel().getText(), "Login confirmed: mika@example.com");
        EXPECT_EQ (server.requestCount (kAccountVerify), before + 1);
        EXPECT_TRUE (page->getLogInButton().isEnabled());
        EXPECT_TRUE (page->getLogOutButton().isVisible());
    }

    TEST_F (AccountBlock, TheUsageLineLeavesOutWindowsWithoutALimit)
    {
        // A window counts only with a limit above zero; 0 and -1 both drop it, and with none left
        // the line shows "-". The 5h part brings its own two trailing spaces, which stay when no
        // week follows: "Remaining 5h: 12/40  ".
        const struct { const char* windows; const char* shown; } cases[] = {
            { R"([{"label":"fiveHours","remaining":12,"limit":40}])", "Remaining 5h: 12/40  " },
            { R"([{"label":"week","remaining":300,"limit":1000}])", "Remaining Week: 300/1000" },
            { R"([{"label":"fiveHours","remaining":0,"limit":0},{"label":"week","remaining":5,"limit":-1}])", "Remaining Usage: -" },
            { "[]", "Remaining Usage: -" },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.windows);
            // The dialog closes before the main component it was opened on goes away. Each case
            // gets a new page, so no status or usage text of the case before can satisfy the
            // checks.
            SettingsDialogTestSupport::closeSettings();
            hub.reset();
            open (LocalHttpServer::Response::json (R"({"ok":true,"user":{"id":"u-2","email":"ken@example.com"},"plan":{"usage":{"windows":)"
                                                   + juce::String (c.windows) + "}}}"));
            page->getTokenEditor().setText ("desk-token", false);
            page->connectWebAuthToken();
            ASSERT_TRUE (waitForStatus ("Connected with web auth: "));
            EXPECT_EQ (page->getUsageLabel().getText(), c.shown);
            EXPECT_EQ (page->getAccountLabel().getText(), "ken@example.com");
        }
    }
}
