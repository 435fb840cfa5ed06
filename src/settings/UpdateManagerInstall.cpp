/*
 * Installs one release on a worker thread: it fetches the archive into a work folder, checks its
 * SHA-256, unpacks it with unzip under size limits and swaps the new bundle in by renaming.
 * downloadAndInstallAsync reads the installed program's path, then the worker builds an
 * Installation whose run takes the steps in order and stops at the first that returns false. The
 * steps share one error string, which becomes the completion's message. UpdateInstallControl holds
 * the Cancel state, polled between and inside steps until beginSwap. A successful swap records the
 * executable in pending() for a later relaunch.
 */
#include "settings/UpdateManager.h"

#include "ai/transport/StreamingHttpClient.h"
#include "app/foundation/AppBrand.h"
#include "app/foundation/ChildProcessGroup.h"
#include "settings/UpdateBundle.h"
#include "settings/UpdateInstallControl.h"

#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <exception>

namespace
{
    constexpr int kConnectTimeoutMs = 10000;
    constexpr int kMaxRedirects = 5;
    // Applies to each unzip run by itself. extract makes three runs, so it may take up to three
    // times this long.
    constexpr int kUnzipTimeoutMs = 180000;
    constexpr int kReadBufferBytes = 65536;
    constexpr int kWriteBufferBytes = 16384;
    // 16 << 20 is 16777216 bytes. The cap also keeps the listing's size well inside the int that
    // the conversion to juce::String takes.
    constexpr size_t kMaxListingBytes = 16 << 20;
    constexpr int kMaxQuotedFeedText = 80;
    // Longer than the 100 ms tick of runChildProcess, so the walk over the unpacked files is not
    // repeated at each tick.
    constexpr int kUnpackLookIntervalMs = 250;
    constexpr const char* kUnzip = "/usr/bin/unzip";
    constexpr const char* kBundleMissing = "No .app bundle found inside the downloaded update.";
    // Both a prefix for messages and a marker: extract looks for it at the start of an error to
    // avoid adding it twice.
    constexpr const char* kUnzipFailed = "Failed to extract update zip with unzip: ";

    using Info = UpdateManager::UpdateInfo;
    using Progress = UpdateManager::ProgressCallback;
    using Done = UpdateManager::DoneCallback;

    void deliverProgress (const Progress& progress, double fraction, const juce::String& stage)
    {
        // The lambda holds its own copies, because the worker's objects may be gone by the time
        // the message thread runs it.
        if (progress)
            juce::MessageManager::callAsync ([progress, fraction, stage] { progress (fraction, stage); });
    }

    void deliverDone (const Done& done, bool ok, const juce::String& message)
    {
        if (done)
            juce::MessageManager::callAsync ([done, ok, message] { done (ok, message); });
    }

    // Outside text in a message: at most kMaxQuotedFeedText characters.
    juce::String cutShort (const juce::String& text)
    {
        // A text of 80 characters passes unchanged; one of 81 becomes its first 80 plus "...", 83
        // in all. A SHA-256 in hexadecimal has 64 digits and so is quoted whole.
        return text.length() <= kMaxQuotedFeedText ? text : text.substring (0, kMaxQuotedFeedText) + "...";
    }

    /** Runs a program in a process group of its own, its output drained (and handed to `onOutput`
        when given) so that a talkative child cannot stall on a full pipe; the group is killed at
        the time-out, or when `mustStop` (checked every tenth of a second) gives a reason, which
        becomes the error. True when it exited with code 0. */
    bool runChildProcess (const juce::StringArray& args, int timeoutMs, juce::String& error,
                          const std::function<void (const char*, size_t)>& onOutput = {},
                          const std::function<juce::String()>& mustStop = {})
    {
        ChildProcessGroup child;
        if (! child.start (args, ChildProcessGroup::Output::standardOutputAndError))
        {
            error = "Failed to start process: " + args.joinIntoString (" ");
            return false;
        }

        // The counter is 32 bits wide and wraps. The signed difference stays right across the
        // wrap: at 4294967000 with 180000 ms allowed, the deadline becomes 179704, and subtracting
        // the counter still gives 180000.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        const auto timeLeft = [deadline] { return (int) (juce::int32) (deadline - juce::Time::getMillisecondCounter()); };
        juce::String stopReason;
        // True when the last callback asked to stop. That callback stores the reason, so an empty
        // reason after a stop means the time ran out.
        const bool stopped = child.pumpOutput (kReadBufferBytes, 100,
                                               [&] (const char* data, size_t size) { if (onOutput) onOutput (data, size); },
                                               [&]
                                               {
                                                   if (mustStop)
                                                       stopReason = mustStop();
                                                   return stopReason.isNotEmpty() || timeLeft() <= 0;
                                               });
        // A child can close its output before it exits, so the wait gets whatever is left of the
        // same time limit, not a fresh one. jmax keeps a deadline that has just passed from
        // becoming a negative wait.
        if (stopped || ! child.waitForExit (juce::jmax (0, timeLeft())))
        {
            child.killGroup();
            error = stopReason.isNotEmpty() ? stopReason : "Process timed out: " + args[0];
            return false;
        }

        // Any other code counts as failure, including the 1 that unzip returns when it finished
        // with warnings.
        if (child.exitCode() == 0)
            return true;
        error = args[0] + " exited with code " + juce::String ((juce::uint32) child.exitCode());
        return false;
    }

    /** The schemes the archive may come over: "https" (following redirects over https); "http"
        only from the service's own host and port (a local test server), without redirects; empty
        when the address is refused. */
    juce::String archiveSchemes (const juce::String& url, const juce::String& serviceAddress)
    {
        if (url.startsWithIgnoreCase ("https://"))
            return "https";
        const juce::URL archive (url), service (serviceAddress);
        // Both addresses must be plain http with the same host and port. getPort gives 0 when the
        // address names no port, so an address without one does not match one that spells out port
        // 80.
        const bool fromServiceHost = url.startsWithIgnoreCase ("http://") && serviceAddress.startsWithIgnoreCase ("http://")
                                  && archive.getDomain().equalsIgnoreCase (service.getDomain())
                                  && archive.getPort() == service.getPort();
        return fromServiceHost ? "http" : "";
    }

    /** The total size the archive's listing announces for its files; -1 when it cannot be read. */
    juce::int64 announcedUnpackedBytes (const std::string& totals)
    {
        // zipinfo's totals line: "N files, X bytes uncompressed, Y bytes compressed: Z%".
        const auto text = juce::String::fromUTF8 (totals.data(), (int) totals.size());
        // For "3 files, 1234 bytes uncompressed, 600 bytes compressed: 51%" this leaves "3 files,
        // 1234", and the part after the last comma trims to 1234. When the marker is absent the
        // whole text comes back, which the length comparison detects.
        const auto before = text.upToFirstOccurrenceOf (" bytes uncompressed", false, false);
        if (before.length() == text.length())
            return -1;
        const auto number = before.fromLastOccurrenceOf (",", false, false).trim();
        // containsOnly is true for an empty string, so emptiness needs its own test; otherwise a
        // missing number would read as 0 bytes and pass the limit.
        return number.containsOnly ("0123456789") && number.isNotEmpty() ? number.getLargeIntValue() : -1;
    }

    /** The bytes of every file under `folder` (links not followed). */
    juce::int64 bytesUnder (const juce::File& folder)
    {
        juce::int64 total = 0;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles,
                                                                juce::File::FollowSymlinks::no))
            total += entry.getFileSize();
        return total;
    }

    bool renameEntry (const juce::File& from, const juce::File& to)
    {
        // The seam replaces the whole operation, including the check that the target is free.
        if (const auto seam = UpdateManager::seams().rename)
            return seam (from, to);
        // The target must not exist, since the system's rename would silently replace a file or an
        // empty folder there. Source and target must lie on the same file system, which holds for
        // the bundle's neighbours that swapIn and restorePreservedBundle pass.
        return ! to.exists() && std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
    }

    // An entry that would land outside the folder it is unpacked into.
    bool leavesFolder (const juce::String& entry)
    {
        if (entry.startsWithChar ('/') || entry.startsWithChar ('\\'))
            return true;
        // Whole path parts are compared: "a/../b" is refused even though it would end up inside,
        // while "a..b/c" passes. Backslashes count as separators too.
        return juce::StringArray::fromTokens (entry, "/\\", "").contains ("..");
    }

    /** One install; false with the reason in `error`. `executable` is the installed program. */
    class Installation
    {
    public:
        // The bundle is the folder directly around the executable. The schemes are settled here
        // once, and an empty string means the address is refused; run reports that before anything
        // touches the disk.
        Installation (const Info& release, const Progress& progressCallback, const juce::File& installedExecutable,
                      const juce::String& serviceAddress)
            : info (release), progress (progressCallback), executable (installedExecutable),
              bundle (installedExecutable.getParentDirectory()), schemes (archiveSchemes (release.url, serviceAddress))
        {
        }

        bool run (juce::String& error)
        {
            // An empty address also yields empty schemes, so this test comes first to give the
            // more exact message.
            if (info.url.isEmpty())
                return failWith ("Update download URL is empty.", error);
            if (schemes.isEmpty())
                return failWith ("Update download URL must be an https address.", error);
            if (! bundle.getFileName().endsWithIgnoreCase (".app"))
                return failWith ("Updates are only available when running from an installed .app bundle.", error);
            // Done before the download, so the previous program is back in place even if a later
            // step of this install fails.
            if (! restorePreservedBundle (error))
                return false;
            // The order matters: prepareWorkFolder sets the archive and extractFolder paths that
            // download and extract use.
            if (! prepareWorkFolder (error) || ! download (error))
                return false;

            // The user's Cancel is honoured at every step until the installed program is replaced.
            if (cancelled (error))
                return false;
            enterStage ("Verifying");
            // The hash is checked before unzip reads the archive at all. The cancel test follows
            // on the same line because a Cancel may arrive while a large file is being hashed; a
            // failed check keeps its own message.
            if (! UpdateManager::verifyDownloadHash (archive, info.sha256, error) || cancelled (error))
                return false;

            enterStage ("Extracting");
            if (! extract (error) || cancelled (error))
                return false;

            // The new bundle must hold an executable of the installed one's file name, because the
            // relaunch path recorded below stays the same across the swap.
            const auto newBundle = UpdateBundle::findReleaseBundle (extractFolder, executable.getFileName());
            if (newBundle == juce::File())
                return failWith (kBundleMissing, error);
            // Checked on the unpacked copy, before swapIn puts any of it beside the installed
            // program.
            if (const auto link = UpdateBundle::findLinkLeaving (newBundle); link.isNotEmpty())
                return failWith ("Update rejected: the new app holds a link that points outside it: " + cutShort (link), error);

            // Nothing marks downloads as quarantined here; the stage is still reported.
            enterStage ("Removing quarantine");

            // No cancel test follows here: swapIn makes the last one itself through beginSwap,
            // after the slow copy.
            enterStage ("Installing");
            if (! swapIn (newBundle, error))
                return false;

            {
                // Only the path is stored. The request flag is left alone, so an install by itself
                // does not restart the program.
                const juce::ScopedLock sl (UpdateManager::pending().lock);
                UpdateManager::pending().executable = executable;
            }
            deliverProgress (progress, 1.0, "Installed");
            return true;
        }

    private:
        // Returns false in every case, so a step can set its reason and leave in one statement.
        static bool failWith (const juce::String& reason, juce::String& error)
        {
            error = reason;
            return false;
        }

        void enterStage (const juce::String& stage) const
        {
            // The seam runs synchronously on this thread before the progress is posted, so it can
            // hold the install at a known point.
            if (const auto seam = UpdateManager::seams().beforeStage)
                seam (stage);
            deliverProgress (progress, -1.0, stage);
        }

        static bool cancelled (juce::String& error)
        {
            // Writes the error only when a Cancel is pending; failWith's false is negated to give
            // true. Without a Cancel an earlier error text is left as it was.
            return UpdateInstallControl::isCancelled() && ! failWith (UpdateInstallControl::kCancelledMessage, error);
        }

        // A failed rollback left the installed bundle renamed aside: put it back before anything
        // else, so that no later step can mistake it for an old copy and delete it.
        bool restorePreservedBundle (juce::String& error)
        {
            const auto previous = UpdateBundle::previousFolderFor (bundle);
            // An existing bundle means that a "previous" folder is just the copy kept by an
            // earlier install. With neither folder present there is nothing to restore, and that
            // also counts as success.
            if (bundle.exists() || ! previous.isDirectory())
                return true;
            if (renameEntry (previous, bundle))
                return true;
            return failWith ("Could not put the previous app back in place. It is preserved at: "
                             + previous.getFullPathName(), error);
        }

        bool prepareWorkFolder (juce::String& error)
        {
            // Private: another user of the shared temporary folder must not swap the archive
            // between its check and its unpacking.
            const auto work = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("BrindlestaveUpdate");
            archive = work.getChildFile ("update.zip");
            extractFolder = work.getChildFile ("extract");
            if (! AppBrand::createPrivateFolder (work))
                return failWith ("Could not create temporary download file: " + archive.getFullPathName(), error);

            // Files left by an earlier install would otherwise count towards the unpacked size and
            // could be found as the new bundle. The false keeps the deletion from following links
            // out of the folder.
            extractFolder.deleteRecursively (false);
            extractFolder.createDirectory();
            // juce::FileOutputStream appends to an existing file, so a leftover archive would end
            // up in front of the new bytes and spoil the checksum.
            archive.deleteFile();
            return true;
        }

        bool download (juce::String& error)
        {
            const auto limits = UpdateManager::seams();
            StreamingHttpClient::Request request;
            request.url = info.url;
            request.schemes = schemes;
            // Redirects are allowed only over https; a plain http address must deliver the archive
            // itself.
            request.maxRedirects = schemes == "https" ? kMaxRedirects : 0;
            request.connectTimeoutMs = kConnectTimeoutMs;
            request.idleTimeoutMs = limits.silenceLimitMs;

            std::unique_ptr<juce::FileOutputStream> file;
            juce::int64 total = -1, received = 0;

            // A server that sends a byte now and then never falls silent: each window of time must
            // bring its minimum, however long the whole download takes.
            auto windowStart = juce::Time::getMillisecondCounterHiRes();
            juce::int64 windowStartBytes = 0;
            bool stalled = false;
            request.shouldCancel = [&]
            {
                const auto now = juce::Time::getMillisecondCounterHiRes();
                // Windows follow one another and do not slide. With the defaults, going from 70000
                // to 130000 received bytes in 60 s brings 60000, less than 65536, and sets
                // stalled, which then stays set. Going to 200000 brings 130000 and starts a new
                // window.
                if (now - windowStart >= limits.stallWindowMs)
                {
                    stalled = stalled || received - windowStartBytes < limits.stallMinimumBytes;
                    windowStart = now;
                    windowStartBytes = received;
                }
                return stalled || UpdateInstallControl::isCancelled();
            };
            int refusedStatus = 0;
            bool cannotCreate = false, tooLarge = false, writeFailed = false;

            const auto transfer = StreamingHttpClient::get (request,
                [&] (const StreamingHttpClient::ReplyHead& head)
                {
                    // Only 2xx replies go on to open the file, so an error page is never written
                    // as the archive.
                    if (head.status < 200 || head.status > 299)
                    {
                        refusedStatus = head.status;
                        return false;
                    }
                    // Refuses early on the announced length. That length may be absent or wrong,
                    // so the data callback below also counts the real bytes.
                    if (head.contentLength > limits.downloadLimitBytes)
                    {
                        tooLarge = true;
                        return false;
                    }
                    file = std::make_unique<juce::FileOutputStream> (archive, kWriteBufferBytes);
                    if (file->failedToOpen())
                    {
                        cannotCreate = true;
                        return false;
                    }
                    total = head.contentLength;
                    deliverProgress (progress, total > 0 ? 0.0 : -1.0, "Downloading");
                    return true;
                },
                [&] (const char* data, size_t size)
                {
                    // Tested before the write, so the file never grows past the limit; a download
                    // of exactly the limit is accepted.
                    if (received + (juce::int64) size > limits.downloadLimitBytes)
                    {
                        tooLarge = true;
                        return false;
                    }
                    if (! file->write (data, size))
                    {
                        writeFailed = true;
                        return false;
                    }
                    received += (juce::int64) size;
                    // With 1000 bytes announced and 250 received this reports 0.25. jmin holds it
                    // at 1 when the server sends more than it announced.
                    deliverProgress (progress, total > 0 ? juce::jmin (1.0, (double) received / (double) total) : -1.0,
                                     "Downloading");
                    return true;
                });

            // Buffered bytes can still fail to reach the disk, so the status is read after the
            // flush. The stream is then closed before the archive is deleted, hashed or unpacked.
            // Without a file, flushed is false.
            const bool flushed = file != nullptr && (file->flush(), file->getStatus().wasOk());
            file.reset();

            juce::String reason;
            // The order picks the most specific reason. A stop requested by the callbacks can also
            // leave the transfer incomplete, so the flags come before the general "interrupted".
            // Flushed counts only after a complete transfer with data, as it is also false when no
            // file was opened. A transfer reported complete but shorter than announced is an
            // interruption.
            if (UpdateInstallControl::isCancelled())
                reason = UpdateInstallControl::kCancelledMessage;
            else if (stalled)
                reason = "The update download stalled (less than " + juce::File::descriptionOfSizeInBytes (limits.stallMinimumBytes)
                       + " in " + juce::String (limits.stallWindowMs / 1000.0, 1) + " s) and was stopped.";
            else if (transfer.outcome == StreamingHttpClient::Outcome::noConnection)
                reason = "Failed to connect to download URL.";
            else if (refusedStatus != 0)
                reason = "Download failed with HTTP status " + juce::String (refusedStatus) + ".";
            else if (cannotCreate)
                reason = "Could not create temporary download file: " + archive.getFullPathName();
            else if (tooLarge)
                reason = "Download is larger than the update size limit.";
            else if (writeFailed || (transfer.outcome == StreamingHttpClient::Outcome::complete && received > 0 && ! flushed))
                reason = "Failed while writing downloaded bytes to disk.";
            else if (transfer.outcome != StreamingHttpClient::Outcome::complete || (total >= 0 && received < total))
                reason = "Download interrupted while reading.";
            else if (received == 0)
                reason = "Download produced an empty file.";

            if (reason.isNotEmpty())
            {
                // A partial archive is of no use: each install starts its download from the
                // beginning.
                archive.deleteFile();
                return failWith (reason, error);
            }
            // Also closes the stage with a full share when the size was unknown and each earlier
            // report was -1.
            deliverProgress (progress, 1.0, "Downloading");
            return true;
        }

        bool extract (juce::String& error)
        {
            // The names are screened first: nothing may be written outside the extract folder,
            // whatever unzip would make of an absolute or "../" entry.
            std::string listing;
            bool listingTooLong = false;
            // The -Z1 option prints one entry name per line. Once the listing is too long its
            // output is still drained but no longer stored, so memory stays bounded while the
            // child runs to its end.
            if (! runChildProcess ({ kUnzip, "-Z1", archive.getFullPathName() }, kUnzipTimeoutMs, error,
                                   [&] (const char* data, size_t size)
                                   {
                                       listingTooLong = listingTooLong || listing.size() + size > kMaxListingBytes;
                                       if (! listingTooLong)
                                           listing.append (data, size);
                                   }))
                return failWith (kUnzipFailed + error, error);
            // The text is wrapped in a juce::String because two plain character pointers cannot be
            // joined with +.
            if (listingTooLong)
                return failWith (kUnzipFailed + juce::String ("the archive lists too many entries."), error);

            for (const auto& entry : juce::StringArray::fromLines (juce::String::fromUTF8 (listing.data(), (int) listing.size())))
                if (leavesFolder (entry))
                    return failWith (kUnzipFailed + ("the archive holds an entry outside its folder: " + cutShort (entry)), error);

            // What the archive unpacks to is bounded twice: by the sizes its listing announces, and
            // by what actually reaches the disk while unzip runs (a listing can lie).
            const auto limit = juce::jmin (UpdateManager::kMaxUnpackedBytes, archive.getSize() * UpdateManager::kMaxUnpackFactor);
            const auto tooLarge = kUnzipFailed + ("the archive unpacks to more than " + juce::File::descriptionOfSizeInBytes (limit) + ".");
            std::string totals;
            if (! runChildProcess ({ kUnzip, "-Zt", archive.getFullPathName() }, kUnzipTimeoutMs, error,
                                   [&] (const char* data, size_t size) { if (totals.size() < 4096) totals.append (data, size); }))
                return failWith (kUnzipFailed + error, error);
            const auto announced = announcedUnpackedBytes (totals);
            // An unreadable total stops the install, since the limit could not be checked before
            // unpacking.
            if (announced < 0)
                return failWith (kUnzipFailed + juce::String ("the archive's listing could not be read."), error);
            if (announced > limit)
                return failWith (tooLarge, error);

            // Starting at the present time makes the first callback measure at once.
            auto nextLook = juce::Time::getMillisecondCounterHiRes();
            if (! runChildProcess ({ kUnzip, "-q", "-o", archive.getFullPathName(), "-d", extractFolder.getFullPathName() },
                                   kUnzipTimeoutMs, error, {},
                                   [&]
                                   {
                                       // Cancel is tested at each call, while the walk over the
                                       // files waits for its interval. The text returned here
                                       // becomes the child's stop reason, and an empty one lets
                                       // unzip go on.
                                       if (UpdateInstallControl::isCancelled())
                                           return juce::String (UpdateInstallControl::kCancelledMessage);
                                       if (juce::Time::getMillisecondCounterHiRes() < nextLook)
                                           return juce::String();
                                       nextLook = juce::Time::getMillisecondCounterHiRes() + kUnpackLookIntervalMs;
                                       return bytesUnder (extractFolder) > limit ? tooLarge : juce::String();
                                   }))
                return failWith (error.startsWith (kUnzipFailed) || error == UpdateInstallControl::kCancelledMessage
                                     ? error : kUnzipFailed + error, error);
            // unzip may write its last files and exit between two looks, so the finished result is
            // measured once more.
            if (bytesUnder (extractFolder) > limit)
                return failWith (tooLarge, error);
            return true;
        }

        bool swapIn (const juce::File& newBundle, juce::String& error)
        {
            // The framework cannot move a folder to another file system, so the new bundle is
            // first copied beside the installed one; the swap is then two renames.
            const auto staging = UpdateBundle::stagingFolderFor (bundle);
            const auto previous = UpdateBundle::previousFolderFor (bundle);
            // Remains of an interrupted install must not mix with the new copy.
            staging.deleteRecursively (false);
            if (! UpdateBundle::copyTree (newBundle, staging))
            {
                staging.deleteRecursively (false);
                return failWith ("Failed to copy the new app next to the current one.", error);
            }

            // The point of no return: a Cancel that came first still stops the install here.
            if (! UpdateInstallControl::beginSwap())
            {
                staging.deleteRecursively (false);
                return failWith (UpdateInstallControl::kCancelledMessage, error);
            }

            // The installed bundle exists here (restorePreservedBundle ran), so "previous" holds
            // only the copy an earlier install kept.
            previous.deleteRecursively (false);
            // Deletion can fail part-way, and the installed bundle needs a free name to move to.
            // Up to this rename the installed program is still in place.
            if (previous.exists() || ! renameEntry (bundle, previous))
            {
                staging.deleteRecursively (false);
                return failWith ("Failed to move the current app aside for replacement.", error);
            }

            // Between the two renames no bundle exists at the installed path; success here ends
            // that gap.
            if (renameEntry (staging, bundle))
                return true;

            staging.deleteRecursively (false);
            // The rollback frees no name first, since the failed rename left the installed path
            // empty. If it fails too, "previous" is left untouched, and restorePreservedBundle
            // tries it again at the next install.
            if (renameEntry (previous, bundle))
                return failWith ("Failed to move the new app into place; the previous app was restored.", error);

            juce::Logger::writeToLog ("UpdateManager: CRITICAL — rollback failed; previous app at " + previous.getFullPathName());
            return failWith ("Failed to install the update AND could not restore the previous app. "
                             "The previous app is preserved at: " + previous.getFullPathName(), error);
        }

        // Held by value and constant for the whole install, so each step sees the same release and
        // paths.
        const Info info;
        const Progress progress;
        const juce::File executable, bundle;
        const juce::String schemes;
        // Empty until prepareWorkFolder sets them.
        juce::File archive, extractFolder;
    };
}

bool UpdateManager::verifyDownloadHash (const juce::File& file, const juce::String& expectedSha256, juce::String& error)
{
    if (expectedSha256.isEmpty())
    {
        error = "Update rejected: the update feed has no sha256 checksum for this release.";
        return false;
    }

    // The file is read as a stream, so the archive need not fit in memory. A file that cannot be
    // opened is refused with its own message and never reaches the comparison.
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
    {
        error = "Could not compute the downloaded file's checksum.";
        return false;
    }

    const auto computed = juce::SHA256 (stream).toHexString().toLowerCase();
    if (computed.equalsIgnoreCase (expectedSha256))
        return true;

    error = "Update rejected: checksum mismatch (expected " + cutShort (expectedSha256) + ", got " + computed + ").";
    return false;
}

void UpdateManager::downloadAndInstallAsync (UpdateInfo info, ProgressCallback progress, DoneCallback done)
{
    // Called before the launch so that the worker's installEnded cannot come first. Each path out
    // of this function is matched by one installEnded: the worker's, or the one below when no
    // thread started.
    UpdateInstallControl::installStarted();
    // The captures are evaluated on the calling thread, so the executable's path and the service
    // address are fixed before the worker runs.
    const auto launched = juce::Thread::launch ([info = std::move (info), progress = std::move (progress), done = std::move (done),
                                                 executable = installedExecutable(), service = AppBrand::serviceBaseUrl()]
    {
        juce::String error;
        bool ok = false;
        // Both handlers turn an exception into an ordinary failure, so the worker still reaches
        // installEnded and the completion.
        try
        {
            ok = Installation (info, progress, executable, service).run (error);
            // A failure must carry a sentence for the user, even if a step returned false without
            // giving one.
            if (! ok && error.isEmpty())
                error = "Update install failed.";
        }
        catch (const std::exception& e)
        {
            ok = false;
            error = "Update install exception: " + juce::String::fromUTF8 (e.what());
        }
        catch (...)
        {
            ok = false;
            error = "Update install failed with an unknown exception.";
        }
        // Ended before the completion is posted, so the install no longer counts as running when
        // the done callback is called.
        UpdateInstallControl::installEnded();
        deliverDone (done, ok, ok ? juce::String() : error);
    });
    if (! launched)
        UpdateInstallControl::installEnded();
}
