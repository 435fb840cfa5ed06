#include "audio/BackgroundPluginScan.h"

#include <juce_events/juce_events.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace
{
    /** One scan, shared by its worker and the registry; when the host goes first, the worker keeps
        it alive until it has stopped. */
    struct Job
    {
        ~Job();

        PluginHost scanner { false };
        PluginHost* owner = nullptr;   // cleared when the owner goes; message thread only
        bool claimsOwner = false;      // a folder scan, which holds the owner's claim
        juce::WaitableEvent ended;
    };

    std::mutex stopLock;
    std::set<const PluginHost*> stoppingScanners;   // guarded by stopLock

    // Jobs are added and taken on the message thread; any host's destruction looks for its own.
    std::mutex registryLock;
    std::multimap<const PluginHost*, std::shared_ptr<Job>>& jobs()   // guarded by registryLock
    {
        static std::multimap<const PluginHost*, std::shared_ptr<Job>> running;
        return running;
    }

    void remember (PluginHost& host, std::shared_ptr<Job> job)
    {
        const std::lock_guard<std::mutex> lock (registryLock);
        jobs().emplace (&host, std::move (job));
    }

    void forget (Job& job)
    {
        {
            const std::lock_guard<std::mutex> lock (registryLock);
            auto [first, last] = jobs().equal_range (job.owner);
            for (auto entry = first; entry != last; ++entry)
                if (entry->second.get() == &job)
                {
                    jobs().erase (entry);
                    break;
                }
        }
        if (job.claimsOwner)
            job.owner->endBackgroundScan();
        job.owner = nullptr;
    }

    /** A job scanning with a copy of the host's known list and the host's time limit. */
    std::shared_ptr<Job> makeJob (PluginHost& host, bool claimsHost)
    {
        auto job = std::make_shared<Job>();
        job->owner = &host;
        job->claimsOwner = claimsHost;
        job->scanner.writesListFile = false;   // the owner saves the list once it has the findings
        if (const auto xml = host.knownPluginList.createXml())
            job->scanner.knownPluginList.recreateFromXml (*xml);
        job->scanner.setScanTimeoutMs (host.getScanTimeoutMs());
        return job;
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

        forget (job);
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

        auto job = makeJob (host, true);
        job->scanner.onScanProgress = std::move (onProgress);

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
                    onFinished (added, job->scanner.takeFilesSkippedByScans());
            });
        });
        if (! launched)
        {
            host.endBackgroundScan();
            return false;
        }
        remember (host, std::move (job));
        return true;
    }

    bool resolveFiles (PluginHost& host, const juce::StringArray& paths,
                       std::function<void (std::map<juce::String, juce::PluginDescription>)> onFinished)
    {
        auto job = makeJob (host, false);
        const auto launched = juce::Thread::launch ([job, paths, onFinished = std::move (onFinished)]
        {
            auto instruments = std::make_shared<std::map<juce::String, juce::PluginDescription>>();
            for (const auto& path : paths)
            {
                if (isStopRequested (job->scanner))
                    break;
                const auto hint = path.containsIgnoreCase (".vst3") ? "VST3" : path.endsWithIgnoreCase (".dll") ? "VST" : "";
                for (const auto& found : job->scanner.resolvePluginDescriptionsFromFile (path, hint))
                    if (found.isInstrument && instruments->count (path) == 0)
                        instruments->emplace (path, found);
            }
            job->ended.signal();
            juce::MessageManager::callAsync ([job, instruments, onFinished]
            {
                if (job->owner == nullptr)
                    return;
                takeFindings (*job);
                if (onFinished)
                    onFinished (std::move (*instruments));
            });
        });
        if (! launched)
            return false;
        remember (host, std::move (job));
        return true;
    }

    void stopFor (PluginHost& host, int waitMs)
    {
        std::vector<std::shared_ptr<Job>> running;
        {
            const std::lock_guard<std::mutex> lock (registryLock);
            auto [first, last] = jobs().equal_range (&host);
            for (auto entry = first; entry != last; ++entry)
                running.push_back (entry->second);
        }
        if (running.empty())
            return;
        {
            const std::lock_guard<std::mutex> lock (stopLock);
            for (const auto& job : running)
                stoppingScanners.insert (&job->scanner);
        }

        const auto deadline = juce::Time::getMillisecondCounterHiRes() + waitMs;
        for (const auto& job : running)
        {
            if (job->ended.wait (juce::jmax (0.0, deadline - juce::Time::getMillisecondCounterHiRes())))
            {
                takeFindings (*job);
                continue;
            }
            // A stopped scan kills its child within moments; one that does not stop holds no part
            // of the program, and is left to end with it.
            juce::Logger::writeToLog ("Plugin scan: the scan did not stop in time; it is left to end with the program.");
            forget (*job);
        }
    }

    bool isStopRequested (const PluginHost& scanner)
    {
        const std::lock_guard<std::mutex> lock (stopLock);
        return stoppingScanners.count (&scanner) > 0;
    }
}
