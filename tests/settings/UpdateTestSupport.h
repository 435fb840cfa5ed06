#pragma once

#include "settings/UpdateManager.h"

#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// Shared pieces of the updater tests: a fake installed program, release archives made with
// Debian's zip, folder snapshots, and the updater's calls run to their last callback.
namespace UpdateTestSupport
{
    inline constexpr const char* kExecutableName = "Brindlestave";

    /** Installs `seams` for one test; afterwards the program's defaults and no relaunch request. */
    class ScopedUpdaterState
    {
    public:
        explicit ScopedUpdaterState (UpdateManager::Seams seams = {});
        ~ScopedUpdaterState();
    };

    /** Writes <parent>/Brindlestave.app holding the executable script "Brindlestave" (which
        writes "started" into <parent>/marker when run) and a data file naming `version`.
        Returns the executable. */
    juce::File makeBundle (const juce::File& parent, const juce::String& version);

    /** The bytes of a zip archive made by running zip -qry in `folder` with `entries` (links are
        stored as links and run bits kept). */
    std::string zipEntries (const juce::File& folder, const juce::StringArray& entries);

    /** A release archive: Brindlestave.app for `version` at the top of the archive. */
    std::string releaseArchive (const juce::String& version);

    /** Everything under `folder`, by relative path: kind, permission bits and content, or a
        link's target. */
    std::map<juce::String, juce::String> snapshot (const juce::File& folder);

    /** Lower-case hexadecimal SHA-256 of `bytes`. */
    juce::String sha256Of (const std::string& bytes);

    /** The updater's work folder in this process's temporary folder. */
    juce::File workFolder();

    struct CheckOutcome
    {
        int calls = 0;
        bool ok = false;
        bool updateAvailable = false;
        UpdateManager::UpdateInfo info;
        bool onMessageThread = true;
        juce::uint32 elapsedMs = 0;
    };

    /** Runs one check and delivers messages until its callback ran (and a little longer, so a
        second callback would be seen). */
    CheckOutcome runCheck (int timeoutMs = 20000);

    struct InstallOutcome
    {
        std::vector<std::pair<double, juce::String>> progress;
        int doneCalls = 0;
        bool ok = false;
        juce::String message;
        bool progressAfterDone = false;
        bool onMessageThread = true;

        juce::StringArray stages() const;   // the stage words with repeats folded
    };

    /** Runs one install and delivers messages until its completion arrived (and a little longer). */
    InstallOutcome runInstall (const UpdateManager::UpdateInfo& info, int timeoutMs = 30000);
}
