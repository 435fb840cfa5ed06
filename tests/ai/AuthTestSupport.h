#pragma once

#include "ai/account/AuthManager.h"
#include "ai/secrets/InMemorySecretBackend.h"
#include "ai/secrets/SecureCredentialStore.h"
#include "app/foundation/AppBrand.h"

#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

// Shared pieces of the account-client tests: secrets in memory, a fresh account file and the
// vendor's service played by a local HTTP server.
namespace AuthTestSupport
{
    struct CountingListener : AuthManager::Listener
    {
        std::atomic<int> calls { 0 };
        void authStateChanged() override { ++calls; }
    };

    /** An address on 127.0.0.1 where nothing listens (a server that was started and stopped). */
    inline juce::String closedPortUrl()
    {
        TestSupport::LocalHttpServer gone;
        return gone.baseUrl();
    }

    class AccountTest : public ::testing::Test
    {
    protected:
        using Response = TestSupport::LocalHttpServer::Response;

        AccountTest() { AuthManager::accountFile().deleteFile(); }

        /** Leaves a session as an earlier run would: token and account snapshot stored. */
        static void storeSession (const juce::String& token, const juce::String& snapshot)
        {
            SettingsFile file (AuthManager::accountFile(), 0);
            SecureCredentialStore::storeSecret (file, AuthManager::kTokenKey, token);
            SecureCredentialStore::storeSecret (file, AuthManager::kSnapshotKey, snapshot);
        }

        static void setAccountFileValue (const juce::String& key, const juce::String& value)
        {
            SettingsFile file (AuthManager::accountFile(), 0);
            file.setValue (key, value);
        }

        void answer (const juce::String& path, int status, const juce::String& body)
        {
            server.setResponse (path, Response::json (body, status));
        }

        /** Waits until `auth` has read the account kept from the last run and its listeners were
            told (both happen after construction, on a worker and then the message thread). */
        static bool storedAccountRead (AuthManager& auth)
        {
            if (! auth.waitForStoredAccount (10000))
                return false;
            auto told = std::make_shared<bool> (false);
            juce::MessageManager::callAsync ([told] { *told = true; });
            return TestSupport::pumpMessagesUntil ([told] { return *told; }, 10000);
        }

        /** Runs verifyAsync and delivers messages until its callback ran. */
        static AuthManager::AuthResult verifyAndWait (AuthManager& auth)
        {
            auto result = std::make_shared<std::optional<AuthManager::AuthResult>>();
            auth.verifyAsync ([result] (const AuthManager::AuthResult& r) { *result = r; });
            EXPECT_TRUE (TestSupport::pumpMessagesUntil ([result] { return result->has_value(); }, 30000));
            return result->value_or (AuthManager::AuthResult {});
        }

        std::shared_ptr<InMemorySecretBackend> secrets = std::make_shared<InMemorySecretBackend>();
        SecureCredentialStore::ScopedBackendOverride useSecrets { secrets };
        TestSupport::LocalHttpServer server;
        TestSupport::ScopedEnvironmentVariable serviceUrl { AppBrand::kServiceUrlVariable, server.baseUrl() };
    };
}
