#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The application updater: asks the vendor's service whether a newer release exists, downloads
    and verifies its archive, puts it in place of the installed program, and starts the new
    program when this one quits. Static operations only; the work runs on short-lived threads and
    every callback arrives on the message thread, in the order sent. Messages are English only.

    Install layout: the program runs as <folder>/<name>.app/<executable>. The feed's "linux"
    member names a zip archive holding a folder "*.app" with an executable of the same file name;
    the archive is unpacked in the temporary folder's "BrindlestaveUpdate", the new bundle copied
    beside the installed one as "<name>.app.staging", the installed one renamed to
    "<name>.app.previous" (kept until the next install) and the staged one renamed into its place. */
class UpdateManager
{
public:
    /** The main component holds one, which keeps no state: every operation is static. */
    UpdateManager() = default;

    /** One release of the update feed, passed unchanged from the check to the install. */
    struct UpdateInfo
    {
        juce::String version;   // release version, for example 1.0.1 (trimmed)
        juce::String url;       // address of the release's zip archive (trimmed)
        juce::String notes;     // release notes, as the feed gives them
        juce::String sha256;    // expected SHA-256 of the archive in hexadecimal (trimmed; may be empty)
    };

    using CheckCallback = std::function<void (bool ok, bool updateAvailable, UpdateInfo info)>;
    using ProgressCallback = std::function<void (double fraction, juce::String stage)>;
    using DoneCallback = std::function<void (bool ok, juce::String message)>;

    /** The feed's path under the service address, and the member that describes this build's
        release (the "mac" member names a macOS archive, which cannot run here). */
    static constexpr const char* kFeedPath = "/download/appcast.json";
    static constexpr const char* kFeedMember = "linux";

    /** Reads the feed on a worker thread; the callback gets (false, false, empty record) for any
        failure, else (true, feed version > running version, the feed's record). Exactly one
        callback per check, on the message thread; an empty callback is not called. */
    static void checkForUpdatesAsync (CheckCallback callback);

    /** -1, 0 or 1 as `a` is lower than, equal to or higher than `b`: dot-separated parts compared
        by their leading integers (a missing part or one without digits counts 0; values saturate
        at the 32-bit range). */
    static int compareVersions (const juce::String& a, const juce::String& b);

    /** Downloads, verifies and installs `info` on a worker thread. Progress stage words, in order:
        "Downloading" (share of the download from 0 to 1, -1 when the size is unknown),
        "Verifying", "Extracting", "Removing quarantine", "Installing" (-1), "Installed" (1); then
        one completion, with an empty message on success and an English sentence on failure. One
        install at a time is the caller's rule.

        The archive comes over https, or over plain http only from the service's own host (a local
        test server), without redirects. A download stalls when less than the seams' minimum
        arrives within their window; an honest slow one may take as long as it needs. The unpacked
        archive may be at most kMaxUnpackFactor times the archive's size and kMaxUnpackedBytes,
        and a symbolic link in the new bundle must point to something inside it. The user's Cancel
        (UpdateInstallControl) is honoured until the installed program begins to be replaced. */
    static void downloadAndInstallAsync (UpdateInfo info, ProgressCallback progress, DoneCallback done);

    /** True when the SHA-256 of `file` equals `expectedSha256` (letter case ignored); otherwise
        false with the reason in `error`. An empty expectation is refused. */
    static bool verifyDownloadHash (const juce::File& file, const juce::String& expectedSha256, juce::String& error);

    /** Records that the program must be started again and asks the application to quit (which
        the user may refuse: the request then waits for the next quit). Message thread. */
    static void relaunchAndQuit();

    /** When a relaunch was requested, starts the installed program once this process has gone
        (waiting at most the seam's limit), detached from this process, and clears the request. The
        first step of the application's shutdown: a program started while this one still runs
        would hand its command line to it and end. */
    static void runPendingRelaunch();

    /** The process-wide relaunch request. */
    struct PendingRelaunch
    {
        juce::CriticalSection lock;   // never held across a call to the application or a child process
        bool requested = false;
        juce::File executable;        // what a successful install put in place; empty: the installed program
    };
    static PendingRelaunch& pending();

    /** Bounds of an unpacked release archive. */
    static constexpr juce::int64 kMaxUnpackFactor = 40;
    static constexpr juce::int64 kMaxUnpackedBytes = juce::int64 (4) << 30;

    /** What tests replace: the installed program and the limits. The defaults are the program's. */
    struct Seams
    {
        juce::File executable;                  // stands in for the running executable when not empty
        int silenceLimitMs = 30000;             // longest silence of the server during a transfer
        int checkLimitMs = 60000;               // longest a whole check may take
        juce::int64 downloadLimitBytes = juce::int64 (1) << 30;
        int stallWindowMs = 60000;              // a download that receives less than
        juce::int64 stallMinimumBytes = 65536;  // this much in any such window is stopped
        std::function<bool (const juce::File& from, const juce::File& to)> rename;   // empty: the file system's
        std::function<void (const juce::String& stage)> beforeStage;   // on the install's thread as a stage after the download begins
        int quittingProcessId = 0;              // the process the relaunch waits for; 0: this one
        int relaunchWaitLimitMs = 30000;        // longest the relaunch waits for it
    };
    static void setSeams (Seams replacement);
    static Seams seams();

private:
    /** The installed program's executable (the seam's when set, else the running one), absolute
        with links resolved: read once per install, before anything moves. */
    static juce::File installedExecutable();

    /** The schemes the feed may be read over: "https", or "http,https" while the service address
        itself is plain http (a local test server). */
    static juce::String transferSchemes();
};
