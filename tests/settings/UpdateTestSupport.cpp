/*
 * Builds the fixtures the updater tests work on and runs the updater's asynchronous calls to their
 * end on the calling thread. A shell script in a bundle folder plays the installed program, the
 * same bundle zipped serves as a release, and a folder can be flattened into a map for comparison.
 * The updater's state is shared by the whole process, so a ScopedUpdaterState has to be created
 * before a test requests a relaunch: its constructor clears such requests. runCheck and runInstall
 * start a call, pump messages until its final callback and a little beyond, then return what the
 * callbacks recorded.
 */
#include "settings/UpdateTestSupport.h"

#include "ai/transport/LocalAgentProcess.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

#include <sys/stat.h>
#include <unistd.h>

namespace UpdateTestSupport
{
    namespace
    {
        // Pumped after the final callback, so that a duplicate or late one still reaches the
        // outcome and is counted. Each runCheck and runInstall takes at least this much longer.
        constexpr int kSettleMs = 150;

        bool isMessageThread()
        {
            return juce::MessageManager::getInstance()->isThisTheMessageThread();
        }

        void resetPendingRelaunch()
        {
            // Both fields change under one lock, so a reader holding it cannot see the request
            // cleared and the old path still set.
            const juce::ScopedLock sl (UpdateManager::pending().lock);
            UpdateManager::pending().requested = false;
            UpdateManager::pending().executable = juce::File();
        }
    }

    ScopedUpdaterState::ScopedUpdaterState (UpdateManager::Seams seams)
    {
        UpdateManager::setSeams (std::move (seams));
        resetPendingRelaunch();
    }

    ScopedUpdaterState::~ScopedUpdaterState()
    {
        // Default seams replace the test's own, so its fake executable and process id do not reach
        // the next test.
        UpdateManager::setSeams ({});
        resetPendingRelaunch();
    }

    juce::File makeBundle (const juce::File& parent, const juce::String& version)
    {
        const auto bundle = parent.getChildFile ("Brindlestave.app");
        const auto executable = bundle.getChildFile (kExecutableName);
        // Also creates the bundle folder itself, which must exist before the two files are
        // written.
        bundle.getChildFile ("lib").createDirectory();
        bundle.getChildFile ("lib/version.txt").replaceWithText (version);
        // The marker path follows from $0: a script at /t/Brindlestave.app/Brindlestave writes
        // /t/marker. The version comment makes the scripts of two versions differ in content. The
        // last argument keeps plain line feeds, as JUCE's default would end the first line with a
        // carriage return and break the interpreter path.
        executable.replaceWithText ("#!/bin/sh\n# " + version + "\necho started > \"$(dirname \"$0\")/../marker\"\n", false, false, "\n");
        ::chmod (executable.getFullPathName().toRawUTF8(), 0755);
        return executable;
    }

    std::string zipEntries (const juce::File& folder, const juce::StringArray& entries)
    {
        // The name must be unused, because zip adds to an archive that already exists.
        const auto archive = TestSupport::processRoot().getNonexistentChildFile ("archive", ".zip");
        juce::StringArray arguments { "/usr/bin/zip", "-qry", archive.getFullPathName() };
        arguments.addArray (entries);

        // zip names the entries relative to its working folder.
        auto command = "cd " + LocalAgentProcess::quoteForShell (folder.getFullPathName()) + " && exec";
        for (const auto& argument : arguments)
            command << " " << LocalAgentProcess::quoteForShell (argument);
        // The exec in the command puts zip in the shell's place, so the exit code is zip's own.
        const auto result = TestSupport::runProcess ({ "/bin/sh", "-c", command }, {}, 20000);
        if (result.exitCode != 0)
            ADD_FAILURE() << "zip failed: " << result.output;

        // ADD_FAILURE only records the failure, so a failed run still comes through here and the
        // archive is cleaned up.
        juce::MemoryBlock bytes;
        archive.loadFileAsData (bytes);
        archive.deleteFile();
        return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
    }

    std::string releaseArchive (const juce::String& version)
    {
        const auto tree = TestSupport::freshFolder ("release-" + version);
        makeBundle (tree, version);
        return zipEntries (tree, { "." });
    }

    std::map<juce::String, juce::String> snapshot (const juce::File& folder)
    {
        std::map<juce::String, juce::String> entries;
        for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*",
                                                       juce::File::FollowSymlinks::no))
        {
            // lstat describes a link itself; stat would describe its target and fail on a dangling
            // link.
            struct stat info {};
            if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
                continue;

            // Only the nine permission bits are kept: mode 0100755 gives "755 ".
            juce::String description = juce::String::formatted ("%03o ", (unsigned) (info.st_mode & 0777));
            if (S_ISLNK (info.st_mode))
                description << "link " << file.getLinkedTarget().getFullPathName();
            else if (S_ISDIR (info.st_mode))
                description << "folder";
            else
                description << "file " << file.loadFileAsString();
            entries[file.getRelativePathFrom (folder)] = description;
        }
        return entries;
    }

    juce::String sha256Of (const std::string& bytes)
    {
        return juce::SHA256 (bytes.data(), bytes.size()).toHexString();
    }

    juce::File workFolder()
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("BrindlestaveUpdate");
    }

    CheckOutcome runCheck (int timeoutMs)
    {
        CheckOutcome outcome;
        const auto started = juce::Time::getMillisecondCounter();
        UpdateManager::checkForUpdatesAsync ([&outcome] (bool ok, bool updateAvailable, UpdateManager::UpdateInfo info)
        {
            ++outcome.calls;
            outcome.ok = ok;
            outcome.updateAvailable = updateAvailable;
            outcome.info = info;
            outcome.onMessageThread = outcome.onMessageThread && isMessageThread();
        });
        TestSupport::pumpMessagesUntil ([&] { return outcome.calls > 0; }, timeoutMs);
        // Taken before the settling time, which would otherwise add to the measured duration.
        // After a timeout, calls is still 0.
        outcome.elapsedMs = juce::Time::getMillisecondCounter() - started;
        TestSupport::pumpMessages (kSettleMs);
        return outcome;
    }

    InstallOutcome runInstall (const UpdateManager::UpdateInfo& info, int timeoutMs)
    {
        InstallOutcome outcome;
        UpdateManager::downloadAndInstallAsync (info,
            [&outcome] (double fraction, juce::String stage)
            {
                outcome.progress.emplace_back (fraction, stage);
                // Latches: one progress call after completion leaves it true, just as one callback
                // off the message thread leaves onMessageThread false.
                outcome.progressAfterDone = outcome.progressAfterDone || outcome.doneCalls > 0;
                outcome.onMessageThread = outcome.onMessageThread && isMessageThread();
            },
            [&outcome] (bool ok, juce::String message)
            {
                ++outcome.doneCalls;
                outcome.ok = ok;
                outcome.message = message;
                outcome.onMessageThread = outcome.onMessageThread && isMessageThread();
            });
        TestSupport::pumpMessagesUntil ([&] { return outcome.doneCalls > 0; }, timeoutMs);
        TestSupport::pumpMessages (kSettleMs);
        return outcome;
    }

    juce::StringArray InstallOutcome::stages() const
    {
        juce::StringArray words;
        // Only neighbouring repeats are folded: a, a, b, a gives a, b, a, so a stage that comes
        // back stays visible.
        for (const auto& [fraction, stage] : progress)
            if (words.isEmpty() || words[words.size() - 1] != stage)
                words.add (stage);
        return words;
    }
}
