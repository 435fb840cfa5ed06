/*
 * Drives the sign-in path inside the test process: a command line goes to a real main window, the
 * confirmation box is answered by code, and the result is read from the captured log, the account
 * and the requests a local server received. The server's reply has to be set before the box is
 * confirmed, since verification follows from that. The outcome arrives through the message loop,
 * so the tests pump it until the expected log line appears.
 */
#include "ai/AuthTestSupport.h"
#include "app/CommandLineHandler.h"
#include "app/MainWindow.h"
#include "main/MainComponent.h"
#include "support/ui/HeadlessMain.h"

namespace
{
    constexpr const char* kSignInVerify = "/api/auth/verify";

    // A sign-in link reaching the running window, with the vendor's service on 127.0.0.1.
    class SignInTest : public AuthTestSupport::AccountTest
    {
    protected:
        void SetUp() override
        {
            // A skip here leaves out the test body but TearDown still runs, with both pointers
            // null.
            if (! TestSupport::enableInProcessWindows())
                GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
            // Stored before the window is built, so that the start-up notice does not stand among
            // the alert windows searched below.
            SettingsFile (0).setValue ("alphaNoticeAccepted", true);
            logger = std::make_unique<TestSupport::ScopedLogCapture>();
            window = std::make_unique<MainWindow> ("sign-in", UiTestSupport::withoutAudioDevices());
        }

        void TearDown() override
        {
            // The window goes first, so the capture still takes what it logs while closing.
            window.reset();
            logger.reset();
        }

        /** Hands the line to the window and answers the confirmation with `button` (1 Sign In, 0 Cancel). */
        void answerConfirmation (const juce::String& line, int button)
        {
            CommandLineHandler::handle (*window, line);
            juce::AlertWindow* confirmation = nullptr;
            // Counts down without stopping, so among several alert windows the one with the lowest
            // index is taken.
            for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
                if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    confirmation = alert;
            ASSERT_NE (confirmation, nullptr);
            EXPECT_EQ (confirmation->getName(), "Confirm Sign-In");
            // The box's callback runs later from the message loop, so callers must pump messages
            // before they look at the outcome.
            confirmation->exitModalState (button);
        }

        AuthManager& account() { return window->getMainComponent()->getAuthManager(); }

        /** The verification requests (the assistant panel also asks for the model catalogue at start). */
        std::vector<TestSupport::LocalHttpServer::Request> verifications() const
        {
            // Filtered by exact path, so that the catalogue request cannot upset the counts.
            std::vector<TestSupport::LocalHttpServer::Request> found;
            for (const auto& request : server.requests())
                if (request.path == kSignInVerify)
                    found.push_back (request);
            return found;
        }

        std::unique_ptr<TestSupport::ScopedLogCapture> logger;
        std::unique_ptr<MainWindow> window;
    };
}

TEST_F (SignInTest, ConfirmedTokenIsAdoptedAndVerified)
{
    answer (kSignInVerify, 200, R"({"ok":true,"user":{"id":"u-7","email":"ren@example.com","name":"Ren"}})");
    // The link comes in quotes, with another parameter before the token, and the token is
    // percent-encoded: tok%2E7 must arrive as tok.7.
    answerConfirmation ("\"brindlestave://auth?state=x&desktopToken=tok%2E7\"", 1);

    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([this] { return logger->text().contains ("[Auth] Desktop login callback verified."); }, 30000))
        << logger->text();
    EXPECT_EQ (account().getJwt(), "tok.7");
    EXPECT_EQ (account().getAccount().name, "Ren");
    // An assertion, because front() on an empty list is undefined.
    ASSERT_EQ (verifications().size(), 1u);
    EXPECT_EQ (verifications().front().header ("Authorization"), "Bearer tok.7");
    EXPECT_FALSE (logger->text().contains ("tok.7"));
}

TEST_F (SignInTest, CancelLeavesTheAccountUntouched)
{
    answerConfirmation ("--token=tok-cancelled", 0);
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([this] { return logger->text().contains ("[Auth] Desktop login callback declined by user."); }, 5000));
    EXPECT_TRUE (verifications().empty());
    EXPECT_EQ (account().getJwt(), "");
}

TEST_F (SignInTest, ARefusedTokenIsReportedInTheLogWithoutTheToken)
{
    answer (kSignInVerify, 401, R"({"ok":false,"message":"Token expired"})");
    answerConfirmation ("--jwt=tok-expired", 1);
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([this] { return logger->text().contains ("[Auth] Desktop login callback failed: "); }, 30000))
        << logger->text();
    EXPECT_FALSE (logger->text().contains ("tok-expired"));
}

TEST_F (SignInTest, ATokenWithControlCharactersIsRefusedBeforeAnyQuestion)
{
    // %0D%0A decodes to a carriage return and line feed, which in a request header would begin a
    // new line reading "X-Injected: 1".
    CommandLineHandler::handle (*window, "brindlestave://auth?token=abc%0D%0AX-Injected:%201");
    ASSERT_TRUE (TestSupport::deliverPostedCalls());   // the link is handled on the next turn of the loop
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        EXPECT_EQ (dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)), nullptr);
    // The received, verified, declined and failed lines share this prefix, so its absence rules
    // out all of them.
    EXPECT_FALSE (logger->text().contains ("[Auth] Desktop login"));
    EXPECT_TRUE (verifications().empty());
}
