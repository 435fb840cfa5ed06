#include "audio/BackgroundPluginScan.h"

#include <juce_events/juce_events.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace
{
    /** One scan, shared by its worker and the registry; when the host goes first, the worker keeps
        it alive until it has stopped. */
    struct Job
    {
        ~Job();

        PluginHost scanner { false };
        PluginHost* owner = nullptr;   // cleared when the owner goes; message thread only
        juce::WaitableEvent ended;
    };

    std::mutex stopLock;
    std::set<const PluginHost*> stoppingScanners;   // guarded by stopLock

    // Message thread only.
    std::map<const PluginHost*, std::shared_ptr<Job>>& jobs()
    {
        static std::map<const PluginHost*, std::shared_ptr<Job>> running;
        return running;
    }

    Job::~Job()
    {
        const std::lock_guard<std::mutex> lock (stopLock);
        stoppingScanners.erase (&scanner);
    }

    /** The job's findings join its owner's known list and file, and the owner is free for another scan. */
    int takeFindings (Job& job)
    {
        auto& host = *job.owner;
        const auto before = host.knownPluginList.getNumTypes();
        // The list puts each added description first: adding from the last keeps the scan's order.
        const auto found = job.scanner.knownPluginList.getTypes();
        for (int i = found.size(); --i >= 0;)
            host.knownPluginList.addType (found.getReference (i));
        host.knownPluginList.scanFinished();
        host.savePluginList();

        jobs().erase (&host);
        job.owner = nullptr;
        host.endBackgroundScan();
        return host.knownPluginList.getNumTypes() - before;
    }
}

namespace BackgroundPluginScan
{
    bool start (PluginHost& host, const juce::FileSearchPath& folders, PluginHost::ScanProgressCallback onProgress,
                std::function<void (int, juce::StringArray)> onFinished, bool knownFilesAgain)
    {
        if (! host.beginBackgroundScan())
            return false;

        auto job = std::make_shared<Job>();
        job->owner = &host;
        job->scanner.writesListFile = false;   // the owner saves the list once it has the findings
        if (const auto xml = host.knownPluginList.createXml())
            job->scanner.knownPluginList.recreateFromXml (*xml);
        job->scanner.onScanProgress = std::move (onProgress);
        job->scanner.setScanTimeoutMs (host.getScanTimeoutMs());

        const auto launched = juce::Thread::launch ([job, folders, knownFilesAgain, onFinished = std::move (onFinished)]
        {
            job->scanner.scanVST3Folders (folders, true, knownFilesAgain);
            job->scanner.scanVST2Folders (folders, true, knownFilesAgain);
            job->ended.signal();
            juce::MessageManager::callAsync ([job, onFinished]
            {
                if (job->owner == nullptr)
                    return;
                const auto added = takeFindings (*job);
                if (onFinished)
                    onFinished (added, job->scanner.takeFilesRefusedByScans());
            });
        });
        if (! launched)
        {
            host.endBackgroundScan();
            return false;
        }
        jobs()[&host] = std::move (job);
        return true;
    }

    void stopFor (PluginHost& host, int waitMs)
    {
        if (! host.isBackgroundScanRunning())
            return;
        const auto found = jobs().find (&host);
        if (found == jobs().end())
            return;

        const auto job = found->second;
        {
            const std::lock_guard<std::mutex> lock (stopLock);
            stoppingScanners.insert (&job->scanner);
        }
        if (job->ended.wait ((double) waitMs))
        {
            takeFindings (*job);
            return;
        }

        // A stopped scan kills its child within moments; one that does not stop holds no part of
        // the program, and is left to end with it.
        juce::Logger::writeToLog ("Plugin scan: the scan did not stop in time; it is left to end with the program.");
        jobs().erase (&host);
        job->owner = nullptr;
        host.endBackgroundScan();
    }

    bool isStopRequested (const PluginHost& scanner)
    {
        const std::lock_guard<std::mutex> lock (stopLock);
        return stoppingScanners.count (&scanner) > 0;
    }
}
