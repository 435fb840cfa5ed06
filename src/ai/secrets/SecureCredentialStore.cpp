#include "ai/secrets/SecureCredentialStore.h"

#include "ai/secrets/PrivateFileSecretBackend.h"
#include "ai/secrets/SecretServiceBackend.h"

#include <mutex>

namespace
{
    struct Backends
    {
        std::shared_ptr<SecretBackend> primary;
        std::shared_ptr<SecretBackend> fallbackFile;
    };

    std::mutex& backendMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    Backends& backendCell()
    {
        static Backends backends;
        return backends;
    }

    // Chosen once per process, at first use: the Secret Service when one answers, else the file.
    Backends currentBackends()
    {
        std::lock_guard<std::mutex> lock (backendMutex());
        auto& cell = backendCell();
        if (cell.primary == nullptr)
        {
            auto file = std::make_shared<PrivateFileSecretBackend> (PrivateFileSecretBackend::defaultFile());
            if (SecretServiceBackend::isAvailable())
            {
                cell.primary = std::make_shared<SecretServiceBackend>();
                cell.fallbackFile = file;
            }
            else
            {
                juce::Logger::writeToLog ("[Secrets] Warning: no Secret Service answered; keys are kept in "
                                          + file->getFile().getFullPathName() + ", readable only by this user");
                cell.primary = file;
            }
        }
        return cell;
    }

    juce::String markerKey (const juce::String& key)
    {
        return key + SecureCredentialStore::kMarkerSuffix;
    }
}

namespace SecureCredentialStore
{
    bool storeSecret (SettingsFile& file, const juce::String& key, const juce::String& value)
    {
        if (value.isEmpty())
            return removeSecret (file, key);

        if (! detail::keychainStore (key, value))
        {
            juce::Logger::writeToLog ("SecureCredentialStore: Keychain store failed for key '" + key + "'");
            return false;
        }

        if (file.getValue (markerKey (key)) != kKeychainMarker)
            file.setValue (markerKey (key), kKeychainMarker);
        if (file.containsKey (key))
            file.removeValue (key);
        return file.save();
    }

    bool removeSecret (SettingsFile& file, const juce::String& key)
    {
        const bool removed = detail::keychainRemove (key);
        if (! removed)
            juce::Logger::writeToLog ("SecureCredentialStore: removing the stored secret failed for key '" + key + "'");

        for (const auto& entry : { key, markerKey (key) })
            if (file.containsKey (entry))
                file.removeValue (entry);
        return file.save() && removed;
    }

    juce::String loadSecret (SettingsFile& file, const juce::String& key)
    {
        const auto marker = file.getValue (markerKey (key)).trim();
        if (marker.isEmpty())
        {
            const auto plain = file.getValue (key).trim();
            if (plain.isNotEmpty())
                storeSecret (file, key, plain);
            return plain;
        }

        if (marker == kKeychainMarker)
            return detail::keychainLoad (key);

        return {};
    }

    juce::String describeStorageLocation()
    {
        return currentBackends().primary->describeLocation();
    }

    namespace detail
    {
        bool keychainStore (const juce::String& key, const juce::String& value)
        {
            const auto backends = currentBackends();
            if (! backends.primary->store (key, value))
                return false;
            if (backends.fallbackFile != nullptr && ! backends.fallbackFile->remove (key))
                juce::Logger::writeToLog ("[Secrets] An older copy of '" + key + "' could not be removed from the fallback file");
            return true;
        }

        juce::String keychainLoad (const juce::String& key)
        {
            const auto backends = currentBackends();
            if (backends.fallbackFile != nullptr)
            {
                const auto leftOver = backends.fallbackFile->load (key);
                if (leftOver.isNotEmpty())
                {
                    if (backends.primary->store (key, leftOver))
                        backends.fallbackFile->remove (key);
                    return leftOver;
                }
            }
            return backends.primary->load (key);
        }

        bool keychainRemove (const juce::String& key)
        {
            const auto backends = currentBackends();
            const bool removed = backends.primary->remove (key);
            const bool fileClear = backends.fallbackFile == nullptr || backends.fallbackFile->remove (key);
            return removed && fileClear;
        }
    }

    ScopedBackendOverride::ScopedBackendOverride (std::shared_ptr<SecretBackend> primary,
                                                  std::shared_ptr<SecretBackend> fallbackFile)
    {
        std::lock_guard<std::mutex> lock (backendMutex());
        auto& cell = backendCell();
        previousPrimary = std::exchange (cell.primary, std::move (primary));
        previousFallback = std::exchange (cell.fallbackFile, std::move (fallbackFile));
    }

    ScopedBackendOverride::~ScopedBackendOverride()
    {
        std::lock_guard<std::mutex> lock (backendMutex());
        auto& cell = backendCell();
        cell.primary = std::move (previousPrimary);
        cell.fallbackFile = std::move (previousFallback);
    }
}
