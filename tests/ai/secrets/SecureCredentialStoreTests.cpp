/*
 * Covers how secrets move between the settings file, a main backend and a fallback, and how a
 * credential route is chosen. SecureCredentialStore keeps the value in the backend and writes only
 * a marker under the key plus ".secure"; a plain value found without a marker is moved over on
 * load. The fixture swaps in an in-memory backend and deletes the settings file first, so both
 * sides can be inspected. The AICredentialSelection tests need neither, being tables of input and
 * expected output.
 */
#include "ai/secrets/AICredentialSelection.h"
#include "ai/secrets/InMemorySecretBackend.h"
#include "ai/secrets/PrivateFileSecretBackend.h"
#include "ai/secrets/SecureCredentialStore.h"
#include "app/foundation/AppBrand.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
    constexpr const char* kKey = "ai.apiKey";
    constexpr const char* kSecureMarker = "ai.apiKey.secure";

    class SecureCredentialStoreTest : public ::testing::Test
    {
    protected:
        void SetUp() override { AppBrand::settingsFile().deleteFile(); }

        // What the settings file holds on disk, read through a fresh object.
        static juce::String onDisk (const juce::String& key)
        {
            SettingsFile reader;
            return reader.getValue (key);
        }

        static bool diskHas (const juce::String& key)
        {
            SettingsFile reader;
            return reader.containsKey (key);
        }

        // Declared before useKeyring because its initialiser passes this pointer on; members are
        // built in this order and destroyed in reverse.
        std::shared_ptr<InMemorySecretBackend> keyring = std::make_shared<InMemorySecretBackend>();
        SecureCredentialStore::ScopedBackendOverride useKeyring { keyring };
    };
}

TEST_F (SecureCredentialStoreTest, StoreReplaceAndRemoveKeepOnlyTheMarkerInTheFile)
{
    SettingsFile settings;
    ASSERT_TRUE (SecureCredentialStore::storeSecret (settings, kKey, "sk-first"));
    EXPECT_EQ (onDisk (kSecureMarker), "enc:v1:keychain");
    EXPECT_FALSE (diskHas (kKey));
    EXPECT_FALSE (AppBrand::settingsFile().loadFileAsString().contains ("sk-first"));

    ASSERT_TRUE (SecureCredentialStore::storeSecret (settings, kKey, "sk-second"));
    EXPECT_EQ (SecureCredentialStore::loadSecret (settings, kKey), "sk-second");
    EXPECT_EQ (keyring->contents().size(), 1u);

    // An empty value removes the secret, the marker and any plain value.
    settings.setValue (kKey, "stray plain value");
    ASSERT_TRUE (SecureCredentialStore::storeSecret (settings, kKey, {}));
    EXPECT_TRUE (keyring->contents().empty());
    EXPECT_FALSE (diskHas (kSecureMarker));
    EXPECT_FALSE (diskHas (kKey));
    EXPECT_EQ (SecureCredentialStore::loadSecret (settings, kKey), "");

    // Removing what is not there is harmless.
    EXPECT_TRUE (SecureCredentialStore::removeSecret (settings, kKey));
}

TEST_F (SecureCredentialStoreTest, AFailedStoreKeepsTheEarlierSecretAndWritesTheValueNowhere)
{
    SettingsFile settings;
    ASSERT_TRUE (SecureCredentialStore::storeSecret (settings, kKey, "sk-old"));

    keyring->setRefusingStores (true);
    EXPECT_FALSE (SecureCredentialStore::storeSecret (settings, kKey, "sk-new"));
    // Refusal affects stores only: the earlier item can still be read, so the marker that points
    // to it has to stay.
    EXPECT_EQ (SecureCredentialStore::loadSecret (settings, kKey), "sk-old");
    EXPECT_EQ (onDisk (kSecureMarker), "enc:v1:keychain");
    EXPECT_FALSE (diskHas (kKey));

    // With nothing stored before, a refused store leaves no marker behind either.
    SettingsFile other;
    EXPECT_FALSE (SecureCredentialStore::storeSecret (other, "auth.jwt", "token"));
    EXPECT_FALSE (diskHas ("auth.jwt.secure"));
    EXPECT_FALSE (diskHas ("auth.jwt"));
    EXPECT_FALSE (AppBrand::settingsFile().loadFileAsString().contains ("sk-new"));
}

TEST_F (SecureCredentialStoreTest, APlainValueFromAnOlderVersionMovesIntoTheStoreOnFirstLoad)
{
    {
        SettingsFile old;
        old.setValue (kKey, "  sk-legacy  ");
    }

    SettingsFile settings;
    // The surrounding spaces are trimmed before the value is returned and stored.
    EXPECT_EQ (SecureCredentialStore::loadSecret (settings, kKey), "sk-legacy");
    EXPECT_EQ (keyring->contents()[kKey], "sk-legacy");
    EXPECT_EQ (onDisk (kSecureMarker), "enc:v1:keychain");
    EXPECT_FALSE (diskHas (kKey));

    // From now on the store answers, not the file.
    keyring->store (kKey, "sk-rotated");
    SettingsFile later;
    EXPECT_EQ (SecureCredentialStore::loadSecret (later, kKey), "sk-rotated");
}

TEST_F (SecureCredentialStoreTest, APlainValueStaysInTheFileWhenTheStoreRefusesIt)
{
    {
        SettingsFile old;
        old.setValue (kKey, "sk-legacy");
    }
    keyring->setRefusingStores (true);

    SettingsFile settings;
    // The value is still handed out, so a failed move does not cost the user the key. No marker
    // may be written, as it would claim that the backend holds the value.
    EXPECT_EQ (SecureCredentialStore::loadSecret (settings, kKey), "sk-legacy");
    EXPECT_EQ (onDisk (kKey), "sk-legacy");
    EXPECT_FALSE (diskHas (kSecureMarker));
}

TEST_F (SecureCredentialStoreTest, MarkersOtherThanTheKeyringMarkerReadAsAbsentAndChangeNothing)
{
    // Only the exact text enc:v1:keychain is recognised. The right prefix with other content, or
    // the right word with another version, is not, and neither is a plain word.
    const char* markers[] = { "enc:v1:SGVsbG8gd29ybGQ=", "enc:v1:not base64!", "enc:v2:keychain", "plain" };
    for (auto* marker : markers)
    {
        SCOPED_TRACE (marker);
        AppBrand::settingsFile().deleteFile();
        {
            SettingsFile old;
            old.setValue (kSecureMarker, marker);
            // A usable-looking value beside the marker proves that load does not fall back to it:
            // even an unknown marker stops the move from file to backend.
            old.setValue (kKey, "sk-beside-the-marker");
        }
        const auto before = AppBrand::settingsFile().loadFileAsString();

        SettingsFile settings;
        EXPECT_EQ (SecureCredentialStore::loadSecret (settings, kKey), "");
        EXPECT_EQ (AppBrand::settingsFile().loadFileAsString(), before);
        EXPECT_TRUE (keyring->contents().empty());
    }

    // The keyring marker without an item reads as empty and stays.
    AppBrand::settingsFile().deleteFile();
    SettingsFile settings;
    settings.setValue (kSecureMarker, "enc:v1:keychain");
    EXPECT_EQ (SecureCredentialStore::loadSecret (settings, kKey), "");
    settings.save();
    EXPECT_EQ (onDisk (kSecureMarker), "enc:v1:keychain");
}

TEST_F (SecureCredentialStoreTest, AKeyLeftInTheFallbackFileIsNewerThanTheKeyringAndMovesIntoIt)
{
    auto leftFile = std::make_shared<PrivateFileSecretBackend> (
        TestSupport::freshFolder ("fallback").getChildFile ("Brindlestave.secrets"));
    // Replaces the fixture's override within this test. The same keyring object is passed again,
    // so its contents stay visible through the fixture's pointer.
    SecureCredentialStore::ScopedBackendOverride withFallback (keyring, leftFile);

    SettingsFile settings;
    ASSERT_TRUE (SecureCredentialStore::storeSecret (settings, kKey, "sk-in-keyring"));

    // A run without a keyring stored a newer key in the file.
    ASSERT_TRUE (leftFile->store (kKey, "sk-stored-without-keyring"));
    // A fallback copy wins over the keyring: load returns it, overwrites the keyring item with it
    // and clears it from the file.
    EXPECT_EQ (SecureCredentialStore::loadSecret (settings, kKey), "sk-stored-without-keyring");
    EXPECT_EQ (keyring->contents()[kKey], "sk-stored-without-keyring");
    EXPECT_EQ (leftFile->load (kKey), "");

    // A keyring store drops any copy in the file, and removal clears both.
    ASSERT_TRUE (leftFile->store (kKey, "stale"));
    // Had the stale copy stayed, the next load would have taken it for the newer key and
    // overwritten sk-newest.
    ASSERT_TRUE (SecureCredentialStore::storeSecret (settings, kKey, "sk-newest"));
    EXPECT_EQ (leftFile->load (kKey), "");
    ASSERT_TRUE (leftFile->store (kKey, "stale"));
    // Removal has to clear both for the same reason, or the old key would come back on the next
    // load.
    EXPECT_TRUE (SecureCredentialStore::removeSecret (settings, kKey));
    EXPECT_EQ (leftFile->load (kKey), "");
    EXPECT_TRUE (keyring->contents().empty());
}

TEST_F (SecureCredentialStoreTest, WithoutASecretServiceKeysGoToAFileOnlyTheUserCanRead)
{
    // No backend chosen yet and no session bus: the next call probes and falls back to the file.
    TestSupport::ScopedEnvironmentVariable noBus ("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    // noBus is declared first so that the unusable bus address is already in place when the
    // backend is probed, and is undone only after this override ends.
    SecureCredentialStore::ScopedBackendOverride chooseAfresh (nullptr);
    const auto file = PrivateFileSecretBackend::defaultFile();
    file.deleteFile();

    // Asking for the location is the call that makes the choice. A process already joined to a bus
    // keeps that connection despite the changed variable, so the fallback cannot be tested there.
    if (SecureCredentialStore::describeStorageLocation().contains ("Secret Service"))
        GTEST_SKIP() << "this process is already connected to a session bus";

    EXPECT_TRUE (SecureCredentialStore::describeStorageLocation().contains (file.getFullPathName()));
    SettingsFile settings;
    ASSERT_TRUE (SecureCredentialStore::storeSecret (settings, kKey, "sk-file"));
    EXPECT_TRUE (file.loadFileAsString().contains ("sk-file"));
    struct stat info {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    EXPECT_EQ (SecureCredentialStore::loadSecret (settings, kKey), "sk-file");
}

TEST (AICredentialSelection, NormalizeModeMapsStoredModesToThreeNames)
{
    // Surrounding spaces and letter case are ignored, but the underscores count: Api_Key is
    // accepted while "personal api key" is unknown, and unknown or empty text becomes auto.
    const struct { const char* stored; const char* expected; } cases[] = {
        { "personal_api_key", "personal_api_key" }, { "  BYOK  ", "personal_api_key" }, { "Api_Key", "personal_api_key" },
        { "account", "account" }, { "Web", "account" }, { "Login", "account" },
        { "chat", "auto" }, { "", "auto" }, { "auto", "auto" }, { "personal api key", "auto" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (AICredentialSelection::normalizeMode (c.stored), c.expected) << "'" << c.stored << "'";
}

TEST (AICredentialSelection, ResolvePicksTheRouteTheModeAllows)
{
    using Credential = AICredentialSelection::ResolvedCredential;
    // An explicit mode does not switch routes: personal_api_key with a blank key gives none
    // despite the jwt, and account without a usable account gives none despite sk-1. Only auto,
    // which empty or unknown modes turn into, tries the account first and then the key, so a blank
    // jwt leads to sk-1.
    const struct
    {
        const char* mode;
        bool accountUsable;
        const char* jwt;
        const char* key;
        int route;
        const char* token;
        const char* server;
    } cases[] = {
        { " BYOK ", true, "jwt", " sk-1 ", Credential::personalApiKey, "sk-1", "" },
        { "personal_api_key", true, "jwt", "  ", Credential::none, "", "" },
        { "account", true, " jwt ", "sk-1", Credential::accountProxy, "jwt", "https://svc.example" },
        { "account", false, "jwt", "sk-1", Credential::none, "", "" },
        { "auto", true, "jwt", "sk-1", Credential::accountProxy, "jwt", "https://svc.example" },
        { "", true, "   ", "sk-1", Credential::personalApiKey, "sk-1", "" },
        { "anything", false, "", "", Credential::none, "", "" },
    };
    for (const auto& c : cases)
    {
        // The server address is padded to show trimming; the result carries it only on the
        // accountProxy route and is empty otherwise.
        const auto resolved = AICredentialSelection::resolve (c.mode, c.accountUsable, c.jwt, " https://svc.example ", c.key);
        const auto label = juce::String (c.mode) + "/" + (c.accountUsable ? "account" : "no account") + "/" + c.key;
        EXPECT_EQ (resolved.route, c.route) << label;
        EXPECT_EQ (resolved.token, c.token) << label;
        EXPECT_EQ (resolved.serverBaseUrl, c.server) << label;
        EXPECT_EQ (resolved.usesServerProxy(), c.route == Credential::accountProxy) << label;
    }
}
