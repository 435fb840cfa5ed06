#include "settings/UpdateManager.h"

#include "ai/transport/LocalAgentProcess.h"
#include "ai/transport/StreamingHttpClient.h"
#include "app/foundation/AppBrand.h"
#include "app/foundation/DetachedProcess.h"
#include "app/foundation/NumberText.h"
#include "app/foundation/SafeJson.h"

#include <juce_events/juce_events.h>

#include <limits>

#include <unistd.h>

namespace
{
    constexpr int kFeedConnectTimeoutMs = 10000;
    constexpr int kFeedMaxRedirects = 5;
    constexpr size_t kMaxFeedBytes = 1 << 20;
    constexpr const char* kFallbackRunningVersion = "1.0.0";
    constexpr int kRelaunchPollMs = 100;   // the shell's "sleep 0.1"

    juce::CriticalSection seamsLock;
    UpdateManager::Seams currentSeams;

    int versionPartValue (const juce::String& part)
    {
        // Clamped while still 64 bits wide, so a part of 3000000000 counts as 2147483647 and does
        // not wrap to a negative number.
        return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                                NumberText::readInt64 (part));
    }

    juce::StringArray versionParts (const juce::String& text)
    {
        juce::StringArray parts;
        const auto trimmed = text.trim();
        if (trimmed.isNotEmpty())
            parts.addTokens (trimmed, ".", "");
        return parts;
    }

    juce::String runningVersion()
    {
        juce::String version;
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            version = app->getApplicationVersion().trim();
        // The fallback covers both a blank version and code that runs without a JUCE application
        // object.
        return version.isNotEmpty() ? version : juce::String (kFallbackRunningVersion);
    }

    juce::String feedAddress()
    {
        auto base = AppBrand::serviceBaseUrl();
        while (base.endsWithChar ('/'))
            base = base.dropLastCharacters (1);
        return base + UpdateManager::kFeedPath;
    }

    // The feed's release for this build, or false when the body is not what it must be.
    bool readRelease (const juce::MemoryBlock& body, UpdateManager::UpdateInfo& info)
    {
        const auto root = SafeJson::parse (body.toString());
        if (root.getDynamicObject() == nullptr)
            return false;

        const auto release = root.getProperty (UpdateManager::kFeedMember, {});
        if (release.getDynamicObject() == nullptr)
            return false;

        info.version = release.getProperty ("version", {}).toString().trim();
        info.url = release.getProperty ("url", {}).toString().trim();
        info.sha256 = release.getProperty ("sha256", {}).toString().trim();
        info.notes = release.getProperty ("notes", {}).toString();
        // Only the version and the address are required; a missing sha256 or notes member arrives
        // as empty text. `info` may be partly filled when this returns false.
        return info.version.isNotEmpty() && info.url.isNotEmpty();
    }

    /** The shell line that waits until the quitting process has gone (or its zombie is all that
        is left), at most the seam's limit, then becomes the new program. */
    juce::String relaunchCommand (const juce::File& executable)
    {
        const auto limits = UpdateManager::seams();
        // The number is written into the command because the shell is a process of its own and
        // could not find out this one's id by itself.
        const auto pid = juce::String (limits.quittingProcessId > 0 ? limits.quittingProcessId : (int) ::getpid());
        // The wait is counted in polls: a limit of 5000 ms gives 50, and a negative limit gives 0,
        // so the shell does not wait at all.
        const auto polls = juce::String (juce::jmax (0, limits.relaunchWaitLimitMs / kRelaunchPollMs));
        // A zombie keeps its /proc entry until its parent collects it, so waiting for the entry to
        // vanish is not enough and the state is read too.
        return "i=0; while [ -e /proc/" + pid + " ] && ! grep -qs '^State:[[:space:]]*[ZX]' /proc/" + pid + "/status"
             + " && [ $i -lt " + polls + " ]; do sleep 0.1; i=$((i+1)); done; exec "
             + LocalAgentProcess::quoteForShell (executable.getFullPathName());
    }

    bool fetchRelease (UpdateManager::UpdateInfo& info, const juce::String& schemes)
    {
        const auto limits = UpdateManager::seams();

        StreamingHttpClient::Request request;
        request.url = feedAddress();
        request.schemes = schemes;
        request.maxRedirects = kFeedMaxRedirects;
        request.connectTimeoutMs = kFeedConnectTimeoutMs;
        request.idleTimeoutMs = limits.silenceLimitMs;
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) limits.checkLimitMs;
        // The millisecond counter is 32 bits wide and wraps after about 49 days. The signed
        // difference stays right across the wrap: with a deadline of 5 and a counter at 4294967290
        // it is -11, so time is left; at 10 it is 5, and the transfer is cancelled.
        request.shouldCancel = [deadline] { return (juce::int32) (juce::Time::getMillisecondCounter() - deadline) > 0; };

        juce::MemoryBlock body;
        const auto transfer = StreamingHttpClient::get (request,
            [] (const StreamingHttpClient::ReplyHead& head)
            {
                return head.status >= 200 && head.status <= 299 && head.contentLength <= (juce::int64) kMaxFeedBytes;
            },
            [&body] (const char* data, size_t size)
            {
                // Counts the bytes that really arrive, whatever length the reply announced, and
                // refuses the chunk before it is appended, so `body` never exceeds kMaxFeedBytes.
                if (body.getSize() + size > kMaxFeedBytes)
                    return false;
                body.append (data, size);
                return true;
            });

        return transfer.outcome == StreamingHttpClient::Outcome::complete && readRelease (body, info);
    }
}

void UpdateManager::setSeams (Seams replacement)
{
    const juce::ScopedLock sl (seamsLock);
    currentSeams = std::move (replacement);
}

UpdateManager::Seams UpdateManager::seams()
{
    // Returns a copy, so the caller works with one consistent set and holds no lock while using
    // it.
    const juce::ScopedLock sl (seamsLock);
    return currentSeams;
}

juce::File UpdateManager::installedExecutable()
{
    const auto standIn = seams().executable;
    if (standIn != juce::File())
        return standIn;
    // The kernel's link names the running file itself, whatever argv[0] said.
    return juce::File ("/proc/self/exe").getLinkedTarget();
}

juce::String UpdateManager::transferSchemes()
{
    // Plain http is let in only when the service address itself uses it.
    return AppBrand::serviceBaseUrl().startsWithIgnoreCase ("http://") ? "http,https" : "https";
}

int UpdateManager::compareVersions (const juce::String& a, const juce::String& b)
{
    const auto partsA = versionParts (a);
    const auto partsB = versionParts (b);
    // The first differing part decides, compared as a number: 1.10 is newer than 1.9, and 1.2
    // equals 1.2.0.
    for (int i = 0; i < juce::jmax (partsA.size(), partsB.size()); ++i)
    {
        const auto valueA = versionPartValue (partsA[i]);   // a missing part reads as "" and counts 0
        const auto valueB = versionPartValue (partsB[i]);
        if (valueA != valueB)
            return valueA < valueB ? -1 : 1;
    }
    return 0;
}

void UpdateManager::checkForUpdatesAsync (CheckCallback callback)
{
    juce::Thread::launch ([callback = std::move (callback), schemes = transferSchemes()]
    {
        UpdateInfo info;
        bool ok = false;
        // An exception counts as a failed check, so the callback is still posted, with `ok` false.
        try
        {
            ok = fetchRelease (info, schemes);
        }
        catch (...)
        {
            ok = false;
        }
        // Clears whatever a rejected feed left behind, so a failed check hands over an empty
        // UpdateInfo.
        if (! ok)
            info = {};

        const bool updateAvailable = ok && compareVersions (info.version, runningVersion()) > 0;
        juce::MessageManager::callAsync ([callback, ok, updateAvailable, info]
        {
            if (callback)
                callback (ok, updateAvailable, info);
        });
    });
}

UpdateManager::PendingRelaunch& UpdateManager::pending()
{
    // Created on the first call, with initialisation that the language makes thread-safe, so it
    // does not matter which method asks first.
    static PendingRelaunch record;
    return record;
}

void UpdateManager::relaunchAndQuit()
{
    {
        // The flag is set before the quit is requested, so the shutdown finds it, and the lock is
        // released before application code runs.
        const juce::ScopedLock sl (pending().lock);
        pending().requested = true;
    }
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void UpdateManager::runPendingRelaunch()
{
    juce::File executable;
    {
        const juce::ScopedLock sl (pending().lock);
        if (! pending().requested)
            return;
        executable = pending().executable;
    }
    if (executable == juce::File())
        executable = installedExecutable();

    const auto command = relaunchCommand (executable);
    // When the start fails, the flag stays set and a later call tries again; it is cleared only
    // after a successful start.
    if (! DetachedProcess::start ({ "/bin/sh", "-c", command }))
    {
        juce::Logger::writeToLog ("UpdateManager: failed to start relaunch process");
        return;
    }

    juce::Logger::writeToLog ("UpdateManager: relaunching " + executable.getFullPathName());
    const juce::ScopedLock sl (pending().lock);
    pending().requested = false;
}
