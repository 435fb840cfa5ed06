/*
 * Keeps secrets in a backend and leaves a marker in the settings file to say so. The public
 * functions use the marker to tell a secret in the backend from a plain value still to be moved;
 * the functions in detail call the backends and record the outcome in Known. secretWithoutWaiting
 * answers from that record or posts a load to the single worker, and the waiting callbacks then
 * run on the message thread. Where both locks are needed, backendMutex is taken before the one in
 * Known.
 */
#include "ai/secrets/SecureCredentialStore.h"

#include "ai/secrets/PrivateFileSecretBackend.h"
#include "ai/secrets/SecretServiceBackend.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace
{
    struct Backends
    {
        std::shared_ptr<SecretBackend> primary;
        // Null when there is no second place to search or clear, as when the file itself is the
        // primary.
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
        // Held during the availability check too, so threads that arrive at first use wait for one
        // shared choice, for as long as the keyring takes to answer or time out.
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
        // Returned as a copy: its shared pointers keep the backends alive for the caller even if
        // an override replaces them meanwhile.
        return cell;
    }

    juce::String markerKey (const juce::String& key)
    {
        return key + SecureCredentialStore::kMarkerSuffix;
    }

    // What this run learnt from the keyring: the secrets loaded or stored (empty for none) and the
    // keys it gave no answer for. The message thread reads only this; the keyring itself is asked
    // on the worker below.
    struct Known
    {
        std::mutex mutex;
        std::map<juce::String, juce::String> secrets;
        std::set<juce::String> unanswered;
        std::map<juce::String, std::vector<std::function<void()>>> asking;   // keys on the worker, and who waits
    };

    // Made once and never destroyed: a worker may still wait on the keyring while the process ends.
    Known& known()
    {
        static auto* cell = new Known();
        return *cell;
    }

    // A key is never in both containers: an answer clears the unanswered mark here, and
    // rememberUnanswered drops the secret.
    void remember (const juce::String& key, const juce::String& secret)
    {
        auto& cell = known();
        std::lock_guard<std::mutex> lock (cell.mutex);
        cell.secrets[key] = secret;
        cell.unanswered.erase (key);
    }

    // Once marked, secretWithoutWaiting gives an empty text for the key and does not ask again,
    // until a direct load, a store or a removal succeeds or everything is forgotten.
    void rememberUnanswered (const juce::String& key)
    {
        auto& cell = known();
        std::lock_guard<std::mutex> lock (cell.mutex);
        cell.secrets.erase (key);
        cell.unanswered.insert (key);
    }

    // Leaves the asking map alone, because jobs already on the worker still have to find their
    // waiting callbacks in doneOnWorker.
    void forgetEverything()
    {
        auto& cell = known();
        std::lock_guard<std::mutex> lock (cell.mutex);
        cell.secrets.clear();
        cell.unanswered.clear();
    }

    // Runs keyring calls asked for by the message thread on one worker, in the order asked, and
    // hands each outcome back to the message thread. Made once and never destroyed (see known()).
    class KeyringWorker
    {
    public:
        static KeyringWorker& instance()
        {
            static auto* worker = new KeyringWorker();
            return *worker;
        }

        void post (std::function<void()> job)
        {
            {
                std::lock_guard<std::mutex> lock (mutex);
                jobs.push_back (std::move (job));
            }
            wake.notify_one();
        }

    private:
        KeyringWorker()
        {
            // Started in the constructor body, when the mutex, condition and queue that run() uses
            // have all been built.
            std::thread ([this] { run(); }).detach();
        }

        void run()
        {
            for (;;)
            {
                std::function<void()> job;
                {
                    std::unique_lock<std::mutex> lock (mutex);
                    wake.wait (lock, [this] { return ! jobs.empty(); });
                    job = std::move (jobs.front());
                    jobs.pop_front();
                }
                // Runs outside the lock, so post() does not block the message thread while a
                // keyring call takes its time.
                job();
            }
        }

        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> jobs;
    };

    void onMessageThread (std::function<void()> call)
    {
        if (call != nullptr)
            juce::MessageManager::callAsync (std::move (call));
    }

    /** True when `key` is not on the worker yet: the caller then posts its call. `whenKnown`, if
        any, waits for the call on the worker either way, so the keyring is asked once however
        often the message thread asks meanwhile. */
    bool handToWorker (const juce::String& key, std::function<void()> whenKnown)
    {
        auto& cell = known();
        std::lock_guard<std::mutex> lock (cell.mutex);
        // Must be read before the next line, where operator[] creates the entry and the key would
        // count as already asked for.
        const bool first = cell.asking.count (key) == 0;
        auto& waiting = cell.asking[key];
        if (whenKnown != nullptr)
            waiting.push_back (std::move (whenKnown));
        return first;
    }

    /** On the worker, when the call for `key` is done: tells those who waited, on the message thread. */
    void doneOnWorker (const juce::String& key)
    {
        std::vector<std::function<void()>> waiting;
        {
            auto& cell = known();
            std::lock_guard<std::mutex> lock (cell.mutex);
            // Taken out and erased under one lock: a callback added earlier is called now, and a
            // request that comes later starts a new call.
            waiting = std::move (cell.asking[key]);
            cell.asking.erase (key);
        }
        for (auto& call : waiting)
            onMessageThread (std::move (call));
    }
}

namespace SecureCredentialStore
{
    bool storeSecret (SettingsFile& file, const juce::String& key, const juce::String& value)
    {
        // An empty value is not stored; it means removal.
        if (value.isEmpty())
            return removeSecret (file, key);

        // The backend comes first. Settings change only once it holds the secret, so a refused
        // store leaves a plain value where it was.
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
        // The settings entries are dropped even if this fails, so the secret is no longer found
        // through them; the false result tells the caller that the backend did not confirm the
        // removal.
        const bool removed = detail::keychainRemove (key);
        if (! removed)
            juce::Logger::writeToLog ("SecureCredentialStore: removing the stored secret failed for key '" + key + "'");

        for (const auto& entry : { key, markerKey (key) })
            if (file.containsKey (entry))
                file.removeValue (entry);
        // save() stands first because && would skip it after a failed removal.
        return file.save() && removed;
    }

    juce::String loadSecret (SettingsFile& file, const juce::String& key)
    {
        const auto marker = file.getValue (markerKey (key)).trim();
        if (marker.isEmpty())
        {
            const auto plain = file.getValue (key).trim();
            // The plain value is returned whether or not the move works. If the backend refuses
            // it, the value stays in the settings and the next load tries again.
            if (plain.isNotEmpty())
                storeSecret (file, key, plain);
            return plain;
        }

        if (marker == kKeychainMarker)
            return detail::keychainLoad (key);

        // With an unknown marker, neither the plain value nor the backend is consulted.
        return {};
    }

    // Nullopt means that the answer is on its way and whenKnown will be called; the caller then
    // asks again to get it. With any returned text, even an empty one, whenKnown is dropped.
    std::optional<juce::String> secretWithoutWaiting (SettingsFile& file, const juce::String& key, std::function<void()> whenKnown)
    {
        const auto marker = file.getValue (markerKey (key)).trim();
        if (marker.isEmpty())
        {
            // A plain value left by an older version moves into the store on the way, as in loadSecret.
            const auto plain = file.getValue (key).trim();
            // The empty callback still registers the key, so repeated calls before the move is
            // done post it once. The caller gets the plain value at once in the meantime.
            if (plain.isNotEmpty() && handToWorker (key, {}))
                KeyringWorker::instance().post ([key, plain, settingsFile = file.getFile()]
                {
                    // The worker opens the settings file itself, so the caller's object is not
                    // used from two threads.
                    SettingsFile ownView (settingsFile, 0);
                    storeSecret (ownView, key, plain);
                    doneOnWorker (key);
                });
            return plain;
        }
        if (marker != kKeychainMarker)
            return juce::String();

        {
            // This scope must end before handToWorker, which locks the same mutex; a std::mutex
            // cannot be taken twice by one thread.
            auto& cell = known();
            std::lock_guard<std::mutex> lock (cell.mutex);
            if (const auto found = cell.secrets.find (key); found != cell.secrets.end())
                return found->second;
            if (cell.unanswered.count (key) > 0)
                return juce::String();
        }
        if (handToWorker (key, std::move (whenKnown)))
            KeyringWorker::instance().post ([key]
            {
                // The result is not needed here: keychainLoad has recorded it, or the lack of an
                // answer, before doneOnWorker calls those who wait.
                detail::keychainLoad (key);
                doneOnWorker (key);
            });
        return std::nullopt;
    }

    // Shares the worker's queue with the loads, so a store posted before a load is finished before
    // that load runs. An empty value removes the secret, as in storeSecret.
    void storeSecretInBackground (const juce::File& settingsFile, const juce::String& key, const juce::String& value,
                                  std::function<void (bool)> done)
    {
        KeyringWorker::instance().post ([settingsFile, key, value, done = std::move (done)]
        {
            SettingsFile file (settingsFile, 0);
            const bool stored = storeSecret (file, key, value);
            onMessageThread ([done, stored] { if (done != nullptr) done (stored); });
        });
    }

    bool keyringDidNotAnswer (const juce::String& key)
    {
        auto& cell = known();
        std::lock_guard<std::mutex> lock (cell.mutex);
        return cell.unanswered.count (key) > 0;
    }

    juce::String describeStorageLocation()
    {
        // May be the first use of the backends, in which case it waits for the availability check.
        return currentBackends().primary->describeLocation();
    }

    namespace detail
    {
        bool keychainStore (const juce::String& key, const juce::String& value)
        {
            const auto backends = currentBackends();
            if (! backends.primary->store (key, value))
                return false;
            // Recorded only after the primary accepted the value, so the record does not claim a
            // secret that was refused.
            remember (key, value);
            // keychainLoad looks in the fallback file first, so a copy left there would hide the
            // new value.
            if (backends.fallbackFile != nullptr && ! backends.fallbackFile->remove (key))
                juce::Logger::writeToLog ("[Secrets] An older copy of '" + key + "' could not be removed from the fallback file");
            return true;
        }

        juce::String keychainLoad (const juce::String& key)
        {
            const auto backends = currentBackends();
            if (backends.fallbackFile != nullptr)
            {
                // A secret can be here from a run in which no Secret Service answered. It moves to
                // the primary now, and the file copy goes only after the primary has accepted it;
                // otherwise it stays for a later load.
                const auto leftOver = backends.fallbackFile->load (key);
                if (leftOver.isNotEmpty())
                {
                    if (backends.primary->store (key, leftOver))
                        backends.fallbackFile->remove (key);
                    remember (key, leftOver);
                    return leftOver;
                }
            }
            // Uses tryLoad because load gives an empty text both for no secret and for no answer,
            // and the second must not be recorded as the first.
            const auto loaded = backends.primary->tryLoad (key);
            if (! loaded.has_value())
            {
                rememberUnanswered (key);
                return {};
            }
            remember (key, *loaded);
            return *loaded;
        }

        bool keychainRemove (const juce::String& key)
        {
            const auto backends = currentBackends();
            const bool removed = backends.primary->remove (key);
            // Computed even if the primary failed, so both places are tried.
            const bool fileClear = backends.fallbackFile == nullptr || backends.fallbackFile->remove (key);
            // The empty text records that there is no secret, which later spares a question to the
            // keyring. After a partial removal the record stays as it was.
            if (removed && fileClear)
                remember (key, {});
            return removed && fileClear;
        }
    }

    ScopedBackendOverride::ScopedBackendOverride (std::shared_ptr<SecretBackend> primary,
                                                  std::shared_ptr<SecretBackend> fallbackFile)
    {
        std::lock_guard<std::mutex> lock (backendMutex());
        auto& cell = backendCell();
        // A null primary makes the next currentBackends() call choose again.
        previousPrimary = std::exchange (cell.primary, std::move (primary));
        previousFallback = std::exchange (cell.fallbackFile, std::move (fallbackFile));
        // What was learnt came from the earlier backends and would be wrong for the new ones.
        forgetEverything();
    }

    // Puts back what the constructor found, so nested overrides must end in reverse order. If no
    // backend had been chosen before, the choice is open again.
    ScopedBackendOverride::~ScopedBackendOverride()
    {
        std::lock_guard<std::mutex> lock (backendMutex());
        auto& cell = backendCell();
        cell.primary = std::move (previousPrimary);
        cell.fallbackFile = std::move (previousFallback);
        forgetEverything();
    }
}
