/*
 * Checks the keyring backend from inside and outside the process. One test stores, replaces and
 * removes a value through SecretServiceBackend and compares the result with what the secret-tool
 * command finds under the same service and account attributes. The other places
 * SecureCredentialStore on top of that backend and follows a plain value from the settings file
 * into the keyring, with a marker left in its place. SetUp decides whether a test body runs at
 * all.
 */
#include "ai/secrets/PrivateFileSecretBackend.h"
#include "ai/secrets/SecretServiceBackend.h"
#include "ai/secrets/SecureCredentialStore.h"
#include "app/foundation/AppBrand.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

// These tests talk to a real Secret Service. scripts/test.sh runs the suite inside a private D-Bus
// session with a throw-away gnome-keyring and sets BRINDLESTAVE_EXPECT_SECRET_SERVICE=1; without
// that variable a missing service skips them, with it a missing service fails them.
namespace
{
    class SecretServiceTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A fatal failure or a skip in SetUp keeps the test body from running, so the bodies
            // can assume that a service answers.
            if (SecretServiceBackend::isAvailable())
                return;
            if (juce::SystemStats::getEnvironmentVariable ("BRINDLESTAVE_EXPECT_SECRET_SERVICE", {}) == "1")
                FAIL() << "the test command started a Secret Service, but none answers";
            GTEST_SKIP() << "no Secret Service on this session bus";
        }

        // Parallel test processes share one keyring: every test uses keys of its own.
        static juce::String uniqueKey (const juce::String& base)
        {
            return base + "." + juce::Uuid().toString();
        }

        // What another program sees: secret-tool with the documented attributes.
        static TestSupport::ProcessResult secretTool (const juce::StringArray& arguments)
        {
            juce::StringArray command { "secret-tool" };
            command.addArray (arguments);
            return TestSupport::runProcess (command, {}, 20000);
        }
    };
}

TEST_F (SecretServiceTest, StoreReplacesTheOneItemInPlaceAndOtherProgramsFindIt)
{
    const auto key = uniqueKey ("ai.apiKey");
    SecretServiceBackend keyring;
    const auto secret = juce::String::fromUTF8 ("sk-second キー 🎹");

    ASSERT_TRUE (keyring.store (key, "sk-first"));
    ASSERT_TRUE (keyring.store (key, secret));
    EXPECT_EQ (keyring.load (key), secret);

    const auto lookup = secretTool ({ "lookup", "service", AppBrand::kAppName, "account", key });
    EXPECT_EQ (lookup.exitCode, 0) << lookup.output;
    // trim drops any line ending after the secret. The non-Latin characters show that the text
    // survives as UTF-8 on the way in and out.
    EXPECT_EQ (lookup.output.trim(), secret);

    const auto search = secretTool ({ "search", "--all", "service", AppBrand::kAppName, "account", key });
    int items = 0;
    // secret-tool heads every found item with its object path in square brackets, so lines
    // starting with "[/" count the items. A second store that added an item instead of replacing
    // the first would give 2.
    for (const auto& line : juce::StringArray::fromLines (search.output))
        items += line.startsWith ("[/") ? 1 : 0;
    EXPECT_EQ (items, 1) << search.output;

    ASSERT_TRUE (keyring.remove (key));
    EXPECT_EQ (keyring.load (key), "");
    // Removing a key that is already gone also reports success.
    EXPECT_TRUE (keyring.remove (key));
    EXPECT_NE (secretTool ({ "lookup", "service", AppBrand::kAppName, "account", key }).exitCode, 0);
}

TEST_F (SecretServiceTest, TheStoreKeepsSettingsFileSecretsInTheKeyring)
{
    auto keyring = std::make_shared<SecretServiceBackend>();
    auto leftFile = std::make_shared<PrivateFileSecretBackend> (
        TestSupport::freshFolder ("keyring-fallback").getChildFile ("Brindlestave.secrets"));
    // The keyring is the main backend and the file the fallback for as long as this object lives.
    SecureCredentialStore::ScopedBackendOverride useKeyring (keyring, leftFile);
    AppBrand::settingsFile().deleteFile();

    const auto key = uniqueKey ("ai.apiKey");
    {
        SettingsFile old;
        old.setValue (key, "sk-from-an-older-version");
    }

    SettingsFile settings;
    EXPECT_EQ (SecureCredentialStore::loadSecret (settings, key), "sk-from-an-older-version");
    EXPECT_EQ (keyring->load (key), "sk-from-an-older-version");

    ASSERT_TRUE (SecureCredentialStore::storeSecret (settings, key, "sk-current"));
    SettingsFile reader;
    EXPECT_EQ (reader.getValue (key + ".secure"), "enc:v1:keychain");
    EXPECT_FALSE (reader.containsKey (key));
    const auto fileText = AppBrand::settingsFile().loadFileAsString();
    EXPECT_FALSE (fileText.contains ("sk-current"));
    EXPECT_FALSE (fileText.contains ("sk-from-an-older-version"));
    EXPECT_EQ (SecureCredentialStore::loadSecret (reader, key), "sk-current");

    EXPECT_TRUE (SecureCredentialStore::removeSecret (reader, key));
    EXPECT_EQ (keyring->load (key), "");
}
