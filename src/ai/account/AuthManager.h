#pragma once

#include "ai/account/ModelCatalogue.h"
#include "app/foundation/SettingsFile.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

/** The signed-in account of the vendor's web service. Signed in means the id is not empty. */
struct UserAccount
{
    juce::String id, email, name, image;

    // The service's usage windows "fiveHours" and "week"; -1 = unknown.
    int fiveHourRemaining = -1;
    int fiveHourLimit = -1;
    int weekRemaining = -1;
    int weekLimit = -1;
};

/** The client of the vendor's web service for the user's account and the model catalogue.

    It keeps the session token and a snapshot of the account in the account file
    "Brindlestave.auth" through SecureCredentialStore, runs every exchange with the service on a
    short-lived worker thread, posts every result and every listener call to the message thread,
    and on destruction cancels what is in flight (connecting included) and waits for its workers.
    Getters may be called from any thread; listeners are added and removed on the message thread. */
class AuthManager
{
public:
    struct AuthResult
    {
        bool success = false;
        int httpStatus = 0;      // 0 when no reply arrived
        juce::String error;      // empty on success
        UserAccount account;
        juce::String token;      // set from the reply's "token", or the adopted token
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The account, its online state, its usage or the model catalogue changed. Message thread. */
        virtual void authStateChanged() = 0;
    };

    using AuthCallback = std::function<void (const AuthResult&)>;
    using FetchCallback = std::function<void (bool success)>;

    static constexpr const char* kTokenKey = "auth.jwt";
    static constexpr const char* kSnapshotKey = "auth.entitlement";
    static constexpr const char* kServerUrlKey = "auth.serverUrl";
    static constexpr int kRequestTimeoutMs = 15000;
    static constexpr int kModelsTimeoutMs = 10000;
    /** Replies larger than this are refused rather than read into memory. */
    static constexpr int kMaxReplyBytes = 16 * 1024 * 1024;

    /** Restores the stored token, account snapshot and server address. */
    AuthManager();
    ~AuthManager();

    //==============================================================================================
    juce::String getServerBaseUrl() const;
    bool isLoggedIn() const;
    UserAccount getAccount() const;
    juce::String getJwt() const;

    /** True once the stored token was verified in this run and the account is known. */
    bool canUseAccountProxy() const;

    /** Stores the usage reported with a chat reply; a pair whose limit is not above 0 is kept. */
    void updateUsageWindows (int fiveHourRemaining, int fiveHourLimit, int weekRemaining, int weekLimit);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** A fresh view of the account file; changes reach the disk at the latest when it goes. */
    std::unique_ptr<SettingsFile> createSettingsFile() const;

    /** "Brindlestave.auth" in the settings folder. */
    static juce::File accountFile();

    //==============================================================================================
    /** The browser sign-in page: the base address without trailing "/" + "/api/auth/desktop". */
    juce::String getWebSignInUrl() const;

    /** One GET of base address + `path`, with the bearer token when it is not empty; the reply is
        read as an account reply. Blocking: call on a worker. */
    AuthResult doGet (const juce::String& path, const juce::String& token);

    /** Reads an account reply of the service. */
    static AuthResult parseAuthResponse (const juce::var& reply);

    /** Verifies the stored token with the service. A refusal (401 or 403) signs out; any other
        failure keeps the account offline; an answer for a token replaced meanwhile changes
        nothing. Blocking: call on a worker. */
    AuthResult verify();

    /** Runs verify() on a worker; the callback (if set) gets the result on the message thread. */
    void verifyAsync (AuthCallback callback);

    /** Makes a token handed back by the sign-in page (blanks, a "Bearer " prefix and one pair of
        outer quotes removed) the session token, stores it and verifies it. Blocking. */
    AuthResult adoptWebAuthToken (const juce::String& tokenText);

    /** Runs adoptWebAuthToken() on a worker; the callback (if set) gets the result on the message
        thread, or a failure when no worker could be started. */
    void adoptWebAuthTokenAsync (const juce::String& tokenText, AuthCallback callback);

    /** Signs out locally at once and forgets the stored token and snapshot on a worker; the
        service is not contacted. */
    void logout();

    /** Waits until the account kept from the last run has been read (on a worker, from the
        construction on); true when it has. */
    bool waitForStoredAccount (int timeoutMs) const;

    /** Takes the token and account snapshot from the account file again (after it was written
        from outside, as when a view is staged) and tells the listeners. Offline until verified. */
    void reloadStoredAccount();

    //==============================================================================================
    /** Refreshes the model catalogue from the service on a worker; calls made while a refresh is
        running join it. The callback (if set) gets its success on the message thread. */
    void fetchModelsAsync (FetchCallback callback);

    /** The catalogue of the latest refresh; empty before the first one ends. */
    std::vector<ModelInfo> getCachedModels() const;
    bool hasModelCache() const { return cacheFilled.load(); }

    /** The id to send to the provider for a chosen model id. */
    juce::String getApiModelIdForSelection (const juce::String& modelId) const;
    juce::String getDefaultReasoningEffortForSelection (const juce::String& modelId) const;
    bool isReasoningEffortLockedForSelection (const juce::String& modelId) const;

private:
    struct LifecycleState
    {
        std::atomic<bool> alive { true };
    };

    enum class ReadOutcome { noConnection, interrupted, tooLarge, complete };

    struct HttpReply
    {
        ReadOutcome outcome = ReadOutcome::noConnection;
        int status = 0;
        juce::MemoryBlock body;
    };

    void loadPersistedJwt();
    void persistAccountSnapshot (const UserAccount& snapshot);

    /** Clears the account, the token and the online flag and removes both stored secrets; with
        `onlyIfToken`, only while the session token is still that one. True when it signed out. */
    bool signOutReset (const juce::String* onlyIfToken);

    void notifyListeners();
    bool launchAsync (std::function<void()> job);

    /** One GET whose stream is registered from before it connects until its body is read. */
    HttpReply get (const juce::String& address, const juce::String& token, int timeoutMs);
    ReadOutcome readActiveStream (const std::shared_ptr<juce::WebInputStream>& stream, juce::MemoryBlock& body);
    void registerActiveStream (const std::shared_ptr<juce::WebInputStream>& stream);
    void unregisterActiveStream (const std::shared_ptr<juce::WebInputStream>& stream);
    void cancelActiveStreams();

    void runModelFetch();
    std::vector<FetchCallback> takeWaitingFetches();
    void postFetchCallbacks (std::vector<FetchCallback> callbacks, bool success);
    /** The cache's entry for the id, else the built-in list's, else nothing. */
    std::optional<ModelInfo> findModelForSelection (const juce::String& modelId) const;

    // Account group.
    mutable juce::CriticalSection accountLock;
    UserAccount account;
    juce::String sessionToken;
    juce::String serverBaseUrl;
    bool online = false;

    // Serialises every write of the stored token and snapshot together with the in-memory change it
    // belongs to, so the stored state follows the order of those changes; the getters never wait for it.
    std::mutex persistenceMutex;
    juce::WaitableEvent storedAccountRead { true };
    bool signedOutWhileReading = false;   // guarded by accountLock

    // Catalogue group.
    mutable juce::CriticalSection modelsLock;
    std::vector<ModelInfo> cachedModels;
    std::atomic<bool> cacheFilled { false };
    std::atomic<bool> fetchInFlight { false };
    std::vector<FetchCallback> waitingFetches;

    // Worker group.
    juce::CriticalSection workersLock;
    std::atomic<bool> shuttingDown { false };
    std::atomic<int> activeWorkers { 0 };

    // Stream group.
    juce::CriticalSection streamsLock;
    std::vector<std::shared_ptr<juce::WebInputStream>> activeStreams;

    std::shared_ptr<LifecycleState> lifecycle = std::make_shared<LifecycleState>();
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (AuthManager)
};
