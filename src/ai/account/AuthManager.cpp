/*
 * Restores, exposes and clears the web service account, and supplies the counted worker threads
 * and cancellable GET requests used for network calls. The constructor starts a worker that loads
 * the stored token and snapshot into the fields behind accountLock, signals storedAccountRead and
 * posts a listener call. Where both locks are needed, persistenceMutex is taken first and
 * accountLock second. The destructor refuses new workers, then keeps cancelling registered streams
 * until no worker is left.
 */
#include "ai/account/AuthManager.h"

#include "ai/secrets/SecureCredentialStore.h"
#include "app/foundation/AppBrand.h"
#include "app/foundation/SafeJson.h"

AuthManager::AuthManager()
    : serverBaseUrl (AppBrand::serviceBaseUrl())
{
    // The keyring may keep its caller waiting (a locked one asks the user first), so the account
    // kept from the last run is read on a worker; the listeners hear when it is in.
    const bool started = launchAsync ([this]
    {
        {
            std::lock_guard<std::mutex> persisting (persistenceMutex);
            loadPersistedJwt();
        }
        // The event is manual-reset, so it stays signalled and later waits return at once. It is
        // signalled before the listeners are told, so a listener that waits on it is not held up.
        storedAccountRead.signal();
        notifyListeners();
    });
    if (! started)
    {
        // No worker exists and the constructor has not returned, so the load needs no
        // persistenceMutex, and no listener can be registered yet to be told.
        loadPersistedJwt();
        storedAccountRead.signal();
    }
}

bool AuthManager::waitForStoredAccount (int timeoutMs) const
{
    // A negative timeout waits without limit; 0 only polls.
    return storedAccountRead.wait (timeoutMs);
}

AuthManager::~AuthManager()
{
    {
        // launchAsync() tests the flag under this same lock, so a worker is either counted before
        // this point or refused; the count cannot grow afterwards.
        const juce::ScopedLock sl (workersLock);
        shuttingDown = true;
        lifecycle->alive = false;
    }

    // Streams are registered before they connect, so this also ends a request that is still
    // connecting or waiting for a stalled server.
    while (activeWorkers.load() > 0)
    {
        // Repeated on each pass because a worker that is already running may register a new stream
        // after the previous round of cancelling.
        cancelActiveStreams();
        juce::Thread::sleep (10);
    }
}

juce::File AuthManager::accountFile()
{
    return AppBrand::settingsFolder().getChildFile (juce::String (AppBrand::kAppName) + ".auth");
}

std::unique_ptr<SettingsFile> AuthManager::createSettingsFile() const
{
    return std::make_unique<SettingsFile> (accountFile(), 200);
}

juce::String AuthManager::getServerBaseUrl() const
{
    const juce::ScopedLock sl (accountLock);
    return serverBaseUrl;
}

bool AuthManager::isLoggedIn() const
{
    const juce::ScopedLock sl (accountLock);
    return account.id.isNotEmpty();
}

UserAccount AuthManager::getAccount() const
{
    const juce::ScopedLock sl (accountLock);
    return account;
}

juce::String AuthManager::getJwt() const
{
    const juce::ScopedLock sl (accountLock);
    return sessionToken;
}

bool AuthManager::canUseAccountProxy() const
{
    const juce::ScopedLock sl (accountLock);
    return online && account.id.isNotEmpty();
}

void AuthManager::updateUsageWindows (int fiveHourRemaining, int fiveHourLimit, int weekRemaining, int weekLimit)
{
    {
        const juce::ScopedLock sl (accountLock);
        // With (12, 50, 0, 0) the five-hour pair becomes 12 of 50 and the week pair keeps its old
        // values.
        if (fiveHourLimit > 0)
        {
            account.fiveHourRemaining = fiveHourRemaining;
            account.fiveHourLimit = fiveHourLimit;
        }
        if (weekLimit > 0)
        {
            account.weekRemaining = weekRemaining;
            account.weekLimit = weekLimit;
        }
    }
    notifyListeners();
}

void AuthManager::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void AuthManager::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void AuthManager::loadPersistedJwt()
{
    auto file = createSettingsFile();
    if (! file->isValidFile())
    {
        juce::Logger::writeToLog ("[Auth] loadPersistedJwt: settings file invalid");
        return;
    }

    // Both secrets are read before accountLock is taken, so the getters do not wait for a slow
    // keyring.
    const auto token = SecureCredentialStore::loadSecret (*file, kTokenKey);
    const auto snapshot = SafeJson::parse (SecureCredentialStore::loadSecret (*file, kSnapshotKey));

    const juce::ScopedLock sl (accountLock);
    // Applied ahead of the signed-out check, so the stored server address takes effect even when
    // the account is dropped.
    if (file->containsKey (kServerUrlKey))
        serverBaseUrl = file->getValue (kServerUrlKey);
    // Signed out while the keyring was read: the stored account is on its way out.
    if (signedOutWhileReading)
        return;
    sessionToken = token;
    if (snapshot.getDynamicObject() != nullptr)
    {
        account.id = snapshot.getProperty ("id", {}).toString();
        account.email = snapshot.getProperty ("email", {}).toString();
        account.name = snapshot.getProperty ("name", {}).toString();
    }

    // A restored account counts as signed in, yet canUseAccountProxy() stays false because nothing
    // has confirmed the token in this run.
    online = false;
    juce::Logger::writeToLog ("[Auth] loadPersistedJwt: jwtLen=" + juce::String (sessionToken.length())
                              + " server=" + serverBaseUrl);
}

void AuthManager::reloadStoredAccount()
{
    // Lets the constructor's read finish first, so its older values cannot land on top of the ones
    // read here.
    storedAccountRead.wait (-1.0);
    {
        std::lock_guard<std::mutex> persisting (persistenceMutex);
        {
            const juce::ScopedLock sl (accountLock);
            // Left set, this flag would make loadPersistedJwt() return before it takes the token
            // and the account.
            signedOutWhileReading = false;
        }
        loadPersistedJwt();
    }
    notifyListeners();
}

void AuthManager::persistAccountSnapshot (const UserAccount& snapshot)
{
    auto* object = new juce::DynamicObject();
    // These three keys must match the ones loadPersistedJwt() reads back. The var built below
    // takes over the reference-counted object, so it needs no delete.
    object->setProperty ("id", snapshot.id);
    object->setProperty ("email", snapshot.email);
    object->setProperty ("name", snapshot.name);

    auto file = createSettingsFile();
    SecureCredentialStore::storeSecret (*file, kSnapshotKey, juce::JSON::toString (juce::var (object), true));
}

// The comparison and the clearing share one hold of accountLock. If a refusal for token "A"
// arrives after "B" became the session token, the result is false and neither memory nor the file
// changes. A null pointer signs out unconditionally. persistenceMutex is held until both secrets
// are removed, so a reload cannot read them back in between.
bool AuthManager::signOutReset (const juce::String* onlyIfToken)
{
    std::lock_guard<std::mutex> persisting (persistenceMutex);
    {
        const juce::ScopedLock sl (accountLock);
        if (onlyIfToken != nullptr && sessionToken != *onlyIfToken)
            return false;
        account = {};
        sessionToken = {};
        online = false;
    }

    for (auto* key : { kTokenKey, kSnapshotKey })
    {
        auto file = createSettingsFile();
        SecureCredentialStore::removeSecret (*file, key);
    }
    return true;
}

void AuthManager::notifyListeners()
{
    if (shuttingDown)
        return;

    // The queued call holds its own reference to the lifecycle state, which therefore outlives
    // this object; once the destructor has cleared the flag, the call leaves the listeners
    // untouched.
    juce::MessageManager::callAsync ([this, state = lifecycle]
    {
        if (state->alive)
            listeners.call ([] (Listener& listener) { listener.authStateChanged(); });
    });
}

// True means the job was handed to a worker; false means it will never run, and the caller must
// provide its own fallback.
bool AuthManager::launchAsync (std::function<void()> job)
{
    const juce::ScopedLock sl (workersLock);
    if (shuttingDown)
        return false;

    // Counted before the launch, so the destructor cannot see zero while a thread is just
    // starting.
    ++activeWorkers;
    const bool started = juce::Thread::launch ([this, job = std::move (job)]
    {
        // An exception leaving the job would skip the decrement below, and the destructor would
        // wait forever.
        try
        {
            job();
        }
        catch (const std::exception& e)
        {
            juce::Logger::writeToLog ("Auth async worker failed: " + juce::String (e.what()));
        }
        catch (...)
        {
            juce::Logger::writeToLog ("Auth async worker failed with an unknown error.");
        }
        // Last touch of this object: the destructor may finish as soon as the count drops.
        --activeWorkers;
    });

    if (! started)
        --activeWorkers;
    return started;
}

// The status is 0 only without a connection; an interrupted or oversized reply still carries the
// server's status. The outcome describes the transfer alone, so callers must judge the HTTP status
// separately.
AuthManager::HttpReply AuthManager::get (const juce::String& address, const juce::String& token, int timeoutMs)
{
    auto stream = std::make_shared<juce::WebInputStream> (juce::URL (address), false);
    if (token.isNotEmpty())
        stream->withExtraHeaders ("Authorization: Bearer " + token);
    stream->withConnectionTimeout (timeoutMs);

    HttpReply reply;
    reply.outcome = readActiveStream (stream, reply.body);
    reply.status = reply.outcome == ReadOutcome::noConnection ? 0 : stream->getStatusCode();
    return reply;
}

AuthManager::ReadOutcome AuthManager::readActiveStream (const std::shared_ptr<juce::WebInputStream>& stream,
                                                        juce::MemoryBlock& body)
{
    registerActiveStream (stream);

    auto outcome = ReadOutcome::complete;
    if (! stream->connect (nullptr) || stream->isError())
    {
        outcome = ReadOutcome::noConnection;
    }
    else
    {
        constexpr int kChunkBytes = 65536;
        juce::HeapBlock<char> buffer (kChunkBytes);
        for (;;)
        {
            const int n = stream->read (buffer.get(), kChunkBytes);
            // Zero and negative counts both end the loop; the error check after it tells a
            // finished body from a broken one.
            if (n <= 0)
                break;
            // Tested before appending, so the body never exceeds the limit: exactly 16,777,216
            // bytes pass, one more gives tooLarge.
            if (body.getSize() + (size_t) n > (size_t) kMaxReplyBytes)
            {
                outcome = ReadOutcome::tooLarge;
                break;
            }
            body.append (buffer.get(), (size_t) n);
        }
        // A cancelled, dropped or timed-out transfer leaves the stream in error.
        if (outcome == ReadOutcome::complete && stream->isError())
            outcome = ReadOutcome::interrupted;
    }

    unregisterActiveStream (stream);
    return outcome;
}

void AuthManager::registerActiveStream (const std::shared_ptr<juce::WebInputStream>& stream)
{
    const juce::ScopedLock sl (streamsLock);
    activeStreams.push_back (stream);
}

void AuthManager::unregisterActiveStream (const std::shared_ptr<juce::WebInputStream>& stream)
{
    const juce::ScopedLock sl (streamsLock);
    activeStreams.erase (std::remove (activeStreams.begin(), activeStreams.end(), stream), activeStreams.end());
}

void AuthManager::cancelActiveStreams()
{
    std::vector<std::shared_ptr<juce::WebInputStream>> streams;
    {
        const juce::ScopedLock sl (streamsLock);
        // Cancelling works on a copy, outside the lock, so workers can unregister meanwhile; the
        // shared pointers keep each stream alive until its cancel returns.
        streams = activeStreams;
    }
    for (auto& stream : streams)
        stream->cancel();
}
