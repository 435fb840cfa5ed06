#pragma once

#include "app/foundation/ChildProcessGroup.h"

#include <juce_core/juce_core.h>

#include <functional>

// What the local command-line agent routes share: finding the agents' programs, the shell
// command that runs one, and reading its output under a watchdog that stops it on cancel or
// time-out.
namespace LocalAgentProcess
{
    /** `text` as one POSIX shell word: in single quotes, each "'" inside written as "'\''". */
    juce::String quoteForShell (const juce::String& text);

    /** Where the agents' programs were last found; one per process. */
    struct CliAvailabilityCache
    {
        bool claudeChecked = false;
        bool cursorChecked = false;
        bool codexChecked = false;
        bool claudeAvailable = false;
        bool cursorAvailable = false;
        bool codexAvailable = false;
        juce::String claudePath;
        juce::String cursorPath;
        juce::String codexPath;
    };

    enum class Agent { claude, cursor, codex };

    /** A copy of the cache, taken under its lock. */
    CliAvailabilityCache availabilitySnapshot();

    /** The agent's program ("claude", "cursor-agent" or "codex") as the cache knows it, searched again
        when `forceRefresh` is set or the agent was never checked. Empty when it is not installed.
        The search runs outside the cache's lock, so a slow search never blocks other readers. */
    juce::String lookUpAgent (Agent agent, bool forceRefresh);

    /** The full path of a program: the first of a few usual install folders that holds it, else
        what `which` finds on the program's search path (an absolute path, since a login shell may
        set a search path of its own). Empty when it is not found within 3 s. */
    juce::String resolveCliExecutable (const juce::String& name);

    /** The reasoning-effort word the Claude Code CLI accepts, or empty: `effort` trimmed and
        lower-cased when it is "low", "medium", "high", "xhigh" or "max". */
    juce::String acceptedClaudeEffort (const juce::String& effort);

    /** The model name an agent may be given, or empty: `model` trimmed when it has 1 to 128
        characters, all ASCII letters, digits or ". _ : / @ -". */
    juce::String acceptedModelName (const juce::String& model);

    /** The shell command that runs an agent in `workingDir` with the prompt file on standard input
        and, when `stderrFile` is given, standard error in that file. `modelOverride` and
        `reasoningEffort` are passed only when accepted (above). */
    juce::String buildCommandLine (const juce::File& workingDir, const juce::String& executable,
                                   const juce::String& modelOverride, const juce::File& promptFile,
                                   const juce::String& reasoningEffort, const juce::File& stderrFile);

    /** Starts buildCommandLine(...) through "/bin/bash -lc", capturing standard output only. */
    bool startLocalCliProcess (ChildProcessGroup& process, const juce::File& workingDir,
                               const juce::String& executable, const juce::String& modelOverride,
                               const juce::File& promptFile, const juce::String& reasoningEffort,
                               const juce::File& stderrFile);

    /** A new file `stem` + `extension` (or, when that name is taken, `stem` with a number added)
        in the private folder `folder`, created exclusively with mode 0600 and holding `text`.
        An empty File when it cannot be written. */
    juce::File writeNewPrivateFile (const juce::File& folder, const juce::String& stem,
                                    const juce::String& extension, const juce::String& text);

    /** Stops an agent when the user cancels or its time runs out. */
    class Watchdog
    {
    public:
        enum StopReason { none = 0, timedOut = 1, cancelled = 2 };

        /** Starts the clock now. `cancelPoll` may be empty. */
        Watchdog (std::function<bool()> cancelPoll, int timeoutMs);

        /** True once the cancel poll returned true or more than the time-out has passed; the
            first reason found is kept. The clock is read as a signed 32-bit difference of the
            millisecond counter, so the counter wrapping around is harmless. */
        bool shouldStop();

        StopReason reason() const { return stopReason; }

    private:
        std::function<bool()> cancelPoll;
        int timeoutMs;
        juce::uint32 startMs;
        StopReason stopReason = none;
    };

    /** How often the watchdog looks while an agent runs. */
    inline constexpr int kWatchdogSliceMs = 200;

    struct ReadOutcome
    {
        juce::String output;      // the whole standard output as UTF-8
        bool timedOut = false;
        bool cancelled = false;
    };

    /** Reads the agent's output to its end in pieces of up to 8192 bytes, each handed as text to
        `onOutput` (may be empty), under a watchdog of `cancelPoll` and `timeoutMs`; a stopped
        agent's whole group is killed. Then waits at most 2000 ms for the agent to exit. */
    ReadOutcome readLocalCliProcessOutput (ChildProcessGroup& process,
                                           const std::function<void (const juce::String&)>& onOutput,
                                           const std::function<bool()>& cancelPoll, int timeoutMs);
}
