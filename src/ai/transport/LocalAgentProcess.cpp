#include "ai/transport/LocalAgentProcess.h"

#include "ai/transport/StreamLineReader.h"
#include "app/foundation/AppBrand.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace LocalAgentProcess
{
    namespace
    {
        constexpr int kReadChunkBytes = 8192;
        constexpr int kExitWaitMs = 2000;
        constexpr int kMaxModelNameLength = 128;
        constexpr int kMaxNameAttempts = 16;

        struct LockedCache
        {
            std::mutex lock;
            CliAvailabilityCache cache;
        };

        // Created on first use by whichever thread gets there first, destroyed at exit.
        LockedCache& cliAvailabilityCache()
        {
            static LockedCache instance;
            return instance;
        }

        /** The cache's entry of one agent. */
        struct CacheEntry
        {
            bool& checked;
            bool& available;
            juce::String& path;
        };

        CacheEntry entryOf (CliAvailabilityCache& cache, Agent agent)
        {
            switch (agent)
            {
                case Agent::claude: return { cache.claudeChecked, cache.claudeAvailable, cache.claudePath };
                case Agent::cursor: return { cache.cursorChecked, cache.cursorAvailable, cache.cursorPath };
                case Agent::codex:  break;
            }
            return { cache.codexChecked, cache.codexAvailable, cache.codexPath };
        }

        const char* programOf (Agent agent)
        {
            switch (agent)
            {
                case Agent::claude: return "claude";
                case Agent::cursor: return "cursor-agent";
                case Agent::codex:  break;
            }
            return "codex";
        }

        bool isRunnableFile (const juce::File& file)
        {
            return file.existsAsFile() && ::access (file.getFullPathName().toRawUTF8(), X_OK) == 0;
        }
    }

    juce::String quoteForShell (const juce::String& text)
    {
        return "'" + text.replace ("'", "'\\''") + "'";
    }

    CliAvailabilityCache availabilitySnapshot()
    {
        auto& shared = cliAvailabilityCache();
        const std::lock_guard<std::mutex> guard (shared.lock);
        return shared.cache;
    }

    juce::String lookUpAgent (Agent agent, bool forceRefresh)
    {
        auto& shared = cliAvailabilityCache();
        {
            const std::lock_guard<std::mutex> guard (shared.lock);
            const auto entry = entryOf (shared.cache, agent);
            if (! forceRefresh && entry.checked)
                return entry.path;
        }

        const auto path = resolveCliExecutable (programOf (agent));

        const std::lock_guard<std::mutex> guard (shared.lock);
        const auto entry = entryOf (shared.cache, agent);
        entry.path = path;
        entry.available = path.isNotEmpty();
        entry.checked = true;
        return path;
    }

    juce::String resolveCliExecutable (const juce::String& name)
    {
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        const juce::File candidates[] = { juce::File ("/usr/local/bin").getChildFile (name),
                                          juce::File ("/opt/homebrew/bin").getChildFile (name),
                                          home.getChildFile (".local/bin").getChildFile (name),
                                          home.getChildFile (".cursor/bin").getChildFile (name) };
        for (const auto& candidate : candidates)
            if (isRunnableFile (candidate))
                return candidate.getFullPathName();

        // The search path as `which` reads it: the first folder holding a runnable file of that
        // name (an empty entry is the working folder) answers. Searched here rather than by running
        // `which`, which cost two processes for each search of each request.
        const auto searchPath = juce::SystemStats::getEnvironmentVariable ("PATH", {}).toStdString();
        juce::String found;
        for (size_t start = 0; found.isEmpty() && start <= searchPath.size() && ! searchPath.empty();)
        {
            const auto end = std::min (searchPath.find (':', start), searchPath.size());
            const auto folder = end > start ? searchPath.substr (start, end - start) : std::string (".");
            const auto candidate = folder + "/" + name.toStdString();
            struct stat info {};
            if (::stat (candidate.c_str(), &info) == 0 && S_ISREG (info.st_mode) && ::access (candidate.c_str(), X_OK) == 0)
                found = juce::String::fromUTF8 (candidate.c_str());
            start = end + 1;
        }
        // The agent is started through a login shell, which may replace the search path that found
        // it here: hand over the full path.
        return juce::File::isAbsolutePath (found) && isRunnableFile (juce::File (found)) ? found : juce::String();
    }

    juce::String acceptedClaudeEffort (const juce::String& effort)
    {
        const auto word = effort.trim().toLowerCase();
        return juce::StringArray { "low", "medium", "high", "xhigh", "max" }.contains (word) ? word : juce::String();
    }

    juce::String acceptedModelName (const juce::String& model)
    {
        const auto name = model.trim();
        if (name.isEmpty() || name.length() > kMaxModelNameLength)
            return {};
        for (auto c : name)
            if (! (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
                && juce::String (".:_/@-").indexOfChar (c) < 0)
                return {};
        return name;
    }

    juce::String buildCommandLine (const juce::File& workingDir, const juce::String& executable,
                                   const juce::String& modelOverride, const juce::File& promptFile,
                                   const juce::String& reasoningEffort, const juce::File& stderrFile)
    {
        auto command = "cd " + quoteForShell (workingDir.getFullPathName()) + " && "
                     + quoteForShell (executable) + " -p --output-format text";
        if (const auto model = acceptedModelName (modelOverride); model.isNotEmpty())
            command << " --model " << quoteForShell (model);
        if (const auto effort = acceptedClaudeEffort (reasoningEffort); effort.isNotEmpty())
            command << " --effort " << quoteForShell (effort);
        command << " < " << quoteForShell (promptFile.getFullPathName());
        if (stderrFile != juce::File())
            command << " 2> " << quoteForShell (stderrFile.getFullPathName());
        return command;
    }

    bool startLocalCliProcess (ChildProcessGroup& process, const juce::File& workingDir,
                               const juce::String& executable, const juce::String& modelOverride,
                               const juce::File& promptFile, const juce::String& reasoningEffort,
                               const juce::File& stderrFile)
    {
        const auto command = buildCommandLine (workingDir, executable, modelOverride, promptFile,
                                               reasoningEffort, stderrFile);
        return process.start ({ "/bin/bash", "-lc", command }, ChildProcessGroup::Output::standardOutput);
    }

    juce::File writeNewPrivateFile (const juce::File& folder, const juce::String& stem,
                                    const juce::String& extension, const juce::String& text)
    {
        if (folder == juce::File() || ! folder.isDirectory())
            return {};

        // Another request may take the name between the choice and the exclusive create: try again.
        for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt)
        {
            const auto file = folder.getNonexistentChildFile (stem, extension, false);
            if (AppBrand::writePrivateFile (file, text))
                return file;
            if (! file.exists())
                return {};
        }
        return {};
    }

    Watchdog::Watchdog (std::function<bool()> poll, int timeout)
        : cancelPoll (std::move (poll)), timeoutMs (timeout), startMs (juce::Time::getMillisecondCounter())
    {
    }

    bool Watchdog::shouldStop()
    {
        if (stopReason != none)
            return true;
        if (cancelPoll && cancelPoll())
            stopReason = cancelled;
        else if ((juce::int32) (juce::Time::getMillisecondCounter() - startMs) > timeoutMs)
            stopReason = timedOut;
        return stopReason != none;
    }

    ReadOutcome readLocalCliProcessOutput (ChildProcessGroup& process,
                                           const std::function<void (const juce::String&)>& onOutput,
                                           const std::function<bool()>& cancelPoll, int timeoutMs)
    {
        Watchdog watchdog (cancelPoll, timeoutMs);
        juce::MemoryOutputStream whole;
        Utf8StreamDecoder decoder;

        process.pumpOutput (kReadChunkBytes, kWatchdogSliceMs,
                            [&] (const char* data, size_t size)
                            {
                                whole.write (data, size);
                                if (onOutput)
                                    if (const auto text = decoder.decode (data, size); text.isNotEmpty())
                                        onOutput (text);
                            },
                            [&] { return watchdog.shouldStop(); });

        if (! process.waitForExit (kExitWaitMs))
        {
            process.killGroup();
            process.waitForExit (kExitWaitMs);
        }

        ReadOutcome outcome;
        outcome.output = whole.toUTF8();
        outcome.timedOut = watchdog.reason() == Watchdog::timedOut;
        outcome.cancelled = watchdog.reason() == Watchdog::cancelled;
        return outcome;
    }
}
