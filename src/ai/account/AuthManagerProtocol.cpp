/*
 * Fetches the account service's answers and keeps the signed-in session in step with them. A reply
 * passes from doGet through parseAuthResponse into an AuthResult, which verify applies only while
 * the token it sent is still the current one. The shared fields sessionToken, account and online
 * are written under accountLock; where persistenceMutex is held as well, it is taken first. The
 * async variants run the blocking calls on a worker and hand the result to the message thread.
 */
#include "ai/account/AuthManager.h"

#include "ai/secrets/SecureCredentialStore.h"
#include "app/foundation/QuotedText.h"
#include "app/foundation/SafeJson.h"
#include "model/VarHelper.h"

namespace
{
    // Status 0 marks a failure with no HTTP status to report, such as a missing token or no
    // connection.
    AuthManager::AuthResult failure (const juce::String& error, int status)
    {
        AuthManager::AuthResult result;
        result.error = error;
        result.httpStatus = status;
        return result;
    }

    // Blanks, one leading "Bearer " (any letter case) and one pair of outer quotes go.
    juce::String normaliseWebAuthToken (const juce::String& text)
    {
        auto token = text.trim();
        if (token.startsWithIgnoreCase ("Bearer "))
            token = token.substring (7).trim();
        // Quotes come off after the prefix, so Bearer "abc" gives abc.
        return QuotedText::stripOuterQuotes (token);
    }

    // A token goes into a request header: a line break in it would smuggle in further headers.
    bool hasControlCharacters (const juce::String& text)
    {
        for (auto c : text)
            if (c < 0x20 || c == 0x7f)
                return true;
        return false;
    }

    void readUsageWindows (const juce::var& plan, UserAccount& account)
    {
        // A missing or non-object level yields a void value here, so a plan without usage data
        // simply leaves the account as it was.
        const auto windows = plan.getProperty ("usage", {}).getProperty ("windows", {});
        if (! windows.isArray())
            return;

        for (const auto& window : *windows.getArray())
        {
            auto* object = window.getDynamicObject();
            if (object == nullptr)
                continue;
            const auto label = VarHelper::getString (object, "label", {});
            // The fallback of -1 keeps an absent number apart from an allowance that is used up
            // (0).
            const int remaining = VarHelper::getInt (object, "remaining", -1);
            const int limit = VarHelper::getInt (object, "limit", -1);
            if (label == "fiveHours")
            {
                account.fiveHourRemaining = remaining;
                account.fiveHourLimit = limit;
            }
            else if (label == "week")
            {
                account.weekRemaining = remaining;
                account.weekLimit = limit;
            }
        }
    }
}

juce::String AuthManager::getWebSignInUrl() const
{
    auto base = getServerBaseUrl();
    // Without this a base ending in "/" would give a double slash before "api".
    while (base.endsWithChar ('/'))
        base = base.dropLastCharacters (1);
    return base + "/api/auth/desktop";
}

AuthManager::AuthResult AuthManager::doGet (const juce::String& path, const juce::String& token)
{
    const auto base = getServerBaseUrl();
    const auto reply = get (base + path, token, kRequestTimeoutMs);

    switch (reply.outcome)
    {
        case ReadOutcome::noConnection: return failure ("Could not connect to server: " + base, 0);
        case ReadOutcome::interrupted:  return failure ("Server response was interrupted.", 0);
        // The status is kept here and below, so a 401 with an unusable body still ends the session
        // in verify.
        case ReadOutcome::tooLarge:     return failure ("Server response was too large.", reply.status);
        case ReadOutcome::complete:     break;
    }

    // Screened first: the reply is outside input, and the plain parser recurses once per level.
    const auto parsed = SafeJson::parse (reply.body.toString());
    if (parsed.isVoid())
        return failure ("Invalid server response", reply.status);

    auto result = parseAuthResponse (parsed);
    // The parser never sees the HTTP status and reports 0; verify needs the real one to recognise
    // 401 and 403.
    result.httpStatus = reply.status;
    return result;
}

AuthManager::AuthResult AuthManager::parseAuthResponse (const juce::var& reply)
{
    if (reply.getDynamicObject() == nullptr)
        return failure ("Unexpected response format", 0);

    // The mere presence of "error" decides, even beside "ok": true. Its value may be an object
    // with a "message" or plain text.
    if (reply.hasProperty ("error"))
    {
        const auto error = reply.getProperty ("error", {});
        return failure (error.getDynamicObject() != nullptr ? error.getProperty ("message", {}).toString() : error.toString(), 0);
    }

    AuthResult result;
    // A reply without "ok" counts as a failure.
    result.success = (bool) reply.getProperty ("ok", false);
    if (! result.success)
    {
        result.error = reply.getProperty ("message", {}).toString();
        if (result.error.isEmpty())
            result.error = "Unknown server error";
        return result;
    }

    if (reply.hasProperty ("token"))
        result.token = reply.getProperty ("token", {}).toString();

    const auto user = reply.getProperty ("user", {});
    if (user.getDynamicObject() != nullptr)
    {
        result.account.id = user.getProperty ("id", {}).toString();
        result.account.email = user.getProperty ("email", {}).toString();
        result.account.name = user.getProperty ("name", {}).toString();
        result.account.image = user.getProperty ("image", {}).toString();
    }

    const auto plan = reply.getProperty ("plan", {});
    if (plan.getDynamicObject() != nullptr)
        readUsageWindows (plan, result.account);
    return result;
}

AuthManager::AuthResult AuthManager::verify()
{
    // Waits without limit for the stored account to be read; asking earlier could report a missing
    // token that is merely not loaded yet.
    storedAccountRead.wait (-1.0);
    // This copy is compared again after the request, because no lock is held meanwhile and a
    // logout or new sign-in may replace the token.
    const auto sentToken = getJwt();
    if (sentToken.isEmpty())
        return failure ("No stored token", 0);

    auto result = doGet ("/api/auth/verify", sentToken);
    juce::Logger::writeToLog ("[Auth] verify: ok=" + juce::String (result.success ? 1 : 0) + " err=" + result.error);

    if (result.success)
    {
        // Held from the token check until the snapshot is written, so adoptWebAuthToken cannot
        // switch tokens in between and have the old account stored beside the new token.
        std::lock_guard<std::mutex> persisting (persistenceMutex);
        {
            const juce::ScopedLock sl (accountLock);
            if (sessionToken != sentToken)
                return failure ("Session was replaced or cleared.", result.httpStatus);
            account = result.account;
            online = true;
        }
        persistAccountSnapshot (result.account);
        notifyListeners();
        return result;
    }

    // A failure during shutdown changes neither the session nor the online state.
    if (shuttingDown)
        return result;

    // Only these two statuses end the session. The token that was sent goes along, so the reset
    // concerns that token and not one adopted since.
    if (result.httpStatus == 401 || result.httpStatus == 403)
    {
        if (signOutReset (&sentToken))
            notifyListeners();
        return result;
    }

    // Other failures, such as no connection (status 0) or a 500, keep the token and account and
    // only mark the session offline, provided the token is still the one sent.
    bool sameToken = false;
    {
        const juce::ScopedLock sl (accountLock);
        sameToken = sessionToken == sentToken;
        if (sameToken)
            online = false;
    }
    if (sameToken)
        notifyListeners();
    return result;
}

void AuthManager::verifyAsync (AuthCallback callback)
{
    const bool started = launchAsync ([this, callback]
    {
        auto result = verify();
        if (callback && ! shuttingDown)
            juce::MessageManager::callAsync ([callback, result] { callback (result); });
    });

    // A worker that fails to start still answers the callback, again through the message queue, so
    // the callback does not run inside this call.
    if (! started && callback && ! shuttingDown)
        juce::MessageManager::callAsync ([callback]
        {
            callback (failure ("Could not start authentication worker.", 0));
        });
}

AuthManager::AuthResult AuthManager::adoptWebAuthToken (const juce::String& tokenText)
{
    const auto token = normaliseWebAuthToken (tokenText);
    if (token.isEmpty())
        return failure ("Web auth token is empty", 0);
    if (hasControlCharacters (token))
        return failure ("Web auth token is not valid", 0);
    // The stored account must be in first, or its late arrival could compete with the token set
    // below.
    storedAccountRead.wait (-1.0);

    {
        std::lock_guard<std::mutex> persisting (persistenceMutex);
        {
            const juce::ScopedLock sl (accountLock);
            sessionToken = token;
            // The old account details belong to the previous token, so they go together with it,
            // here and in the stored snapshot.
            account = {};
            online = false;
        }
        auto file = createSettingsFile();
        // The token is stored before the server has confirmed it, so a lost connection does not
        // lose the sign-in.
        SecureCredentialStore::storeSecret (*file, kTokenKey, token);
        SecureCredentialStore::removeSecret (*file, kSnapshotKey);
    }

    // Called after the block above has ended: verify locks persistenceMutex itself, and a
    // std::mutex locked twice by one thread would deadlock.
    auto result = verify();
    if (result.success)
        result.token = token;
    return result;
}

void AuthManager::adoptWebAuthTokenAsync (const juce::String& tokenText, AuthCallback callback)
{
    const bool started = launchAsync ([this, tokenText, callback]
    {
        auto result = adoptWebAuthToken (tokenText);
        if (callback && ! shuttingDown)
            juce::MessageManager::callAsync ([callback, result] { callback (result); });
    });

    if (! started && callback && ! shuttingDown)
        juce::MessageManager::callAsync ([callback]
        {
            callback (failure ("Could not start authentication worker.", 0));
        });
}

void AuthManager::logout()
{
    {
        const juce::ScopedLock sl (accountLock);
        // A timeout of 0 only polls, so logout does not wait for a read still under way but leaves
        // a note that the user signed out during it.
        if (! storedAccountRead.wait (0.0))
            signedOutWhileReading = true;
        account = {};
        sessionToken = {};
        online = false;
    }
    notifyListeners();

    // The stored secrets go on a worker, as the keyring may keep its caller waiting; a sign-in
    // made meanwhile keeps its own token.
    const juce::String signedOut;
    // Without a worker the reset runs on the calling thread, which may then have to wait for the
    // keyring.
    if (! launchAsync ([this, signedOut] { signOutReset (&signedOut); }))
        signOutReset (&signedOut);
}
