#pragma once

#include "app/foundation/SettingsFile.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

class SecretBackend;

// Keeps secret texts (the user's own API key, the sign-in token, the cached account record) out
// of the plain-text settings and account files. The secret goes to the system keyring (the Secret
// Service) or, where none answers, to a file only this user can read; the properties file keeps
// only a marker under the key's name followed by ".secure". Stateless apart from the choice of
// backend; callable from any thread, but one SettingsFile object is not shared between threads.
namespace SecureCredentialStore
{
    inline constexpr const char* kMarkerSuffix = ".secure";
    inline constexpr const char* kKeychainMarker = "enc:v1:keychain";

    /** Stores `value` for `key`, or removes the secret when `value` is empty. The stored secret is
        replaced in one step; only then does the file get the marker (and lose any plain value).
        False when the secret could not be stored: the earlier secret and the file stay as they
        were and the value is written nowhere. */
    bool storeSecret (SettingsFile& file, const juce::String& key, const juce::String& value);

    /** Removes the stored secret, the plain value and the marker; false when the keyring refused
        (the file loses both entries all the same, so the program stops using the secret). */
    bool removeSecret (SettingsFile& file, const juce::String& key);

    /** The secret for `key`, or an empty text. A plain value left in the file by an older version
        is moved into the store on the way (it stays in the file when that fails); an older
        encoded form ("enc:v1:" followed by anything but "keychain") reads as absent. */
    juce::String loadSecret (SettingsFile& file, const juce::String& key);

    /** For the message thread, which never waits on the keyring: the secret when it is known
        without asking the keyring (a plain value in the file, none stored, or loaded or stored
        earlier in this run), else nothing. The keyring is then asked on a worker and `whenKnown`
        runs on the message thread once it answered or gave up. A plain value is moved into the
        store on a worker. */
    std::optional<juce::String> secretWithoutWaiting (SettingsFile& file, const juce::String& key,
                                                      std::function<void()> whenKnown);

    /** storeSecret on a worker, with a view of its own of `settingsFile`; `done` then runs on the
        message thread with the outcome. Such calls run in the order they were made. */
    void storeSecretInBackground (const juce::File& settingsFile, const juce::String& key, const juce::String& value,
                                  std::function<void (bool)> done);

    /** True when the keyring gave no answer the last time this run asked it for `key` (it is
        locked and nobody unlocked it, or it does not respond). */
    bool keyringDidNotAnswer (const juce::String& key);

    /** Where secrets are kept on this machine, in the interface language, for the settings page. */
    juce::String describeStorageLocation();

    namespace detail
    {
        /** The keyring calls behind the functions above. A key found in the fallback file (stored
            while no Secret Service answered) is newer than the keyring's copy: loading moves it
            into the keyring, and every keyring store drops the file's copy. */
        bool keychainStore (const juce::String& key, const juce::String& value);
        juce::String keychainLoad (const juce::String& key);
        bool keychainRemove (const juce::String& key);
    }

    /** Makes every call use `primary` (and, when given, `fallbackFile` as the file that may hold
        keys stored while the keyring was absent) for the lifetime of the object. For tests. */
    class ScopedBackendOverride
    {
    public:
        explicit ScopedBackendOverride (std::shared_ptr<SecretBackend> primary,
                                        std::shared_ptr<SecretBackend> fallbackFile = nullptr);
        ~ScopedBackendOverride();

    private:
        std::shared_ptr<SecretBackend> previousPrimary, previousFallback;

        JUCE_DECLARE_NON_COPYABLE (ScopedBackendOverride)
    };
}
