#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <string>

// Shared helpers of the test binary. Every test process runs with HOME, XDG_*, TMPDIR and
// BRINDLESTAVE_APPDATA pointing into its own temporary folder, never at the real user's files.
namespace TestSupport
{
    /** The temporary folder of this test process (removed when the process ends). */
    juce::File processRoot();

    /** A new empty folder under processRoot(). */
    juce::File freshFolder (const juce::String& name);

    /** Sets the environment of this process to folders under `root`: HOME, XDG_CONFIG_HOME,
        XDG_DATA_HOME, XDG_RUNTIME_DIR (mode 0700), TMPDIR and BRINDLESTAVE_APPDATA (root/appdata);
        BRINDLESTAVE_SERVICE_URL and BRINDLESTAVE_OPENROUTER_URL name a closed port on 127.0.0.1,
        so no test reaches the vendor or OpenRouter. */
    void pointEnvironmentAt (const juce::File& root);

    /** Sets (or, with an empty value and unset true, removes) one environment variable for the
        lifetime of the object. */
    class ScopedEnvironmentVariable
    {
    public:
        ScopedEnvironmentVariable (const char* name, const juce::String& value, bool unset = false);
        ~ScopedEnvironmentVariable();

    private:
        std::string name;
        std::string previous;
        bool hadPrevious = false;
    };

    struct ProcessResult
    {
        int exitCode = -1;
        bool timedOut = false;
        juce::String output;   // standard output and standard error together
    };

    /** Runs a program with arguments and environment changes (an empty value removes a variable),
        waits at most timeoutMs (then kills it) and collects its output. */
    ProcessResult runProcess (const juce::StringArray& arguments,
                              const std::map<std::string, std::string>& environmentChanges,
                              int timeoutMs);

    /** Ends this process with a failure message when it is still alive `timeoutMs` after the
        object was made and the object has not gone: for steps that, when broken, never return
        (a wait for a lock held by a plug-in stuck in the library loader), so that the test fails
        instead of hanging. */
    class HangGuard
    {
    public:
        HangGuard (const juce::String& step, int timeoutMs);
        ~HangGuard();

    private:
        struct Watch;
        std::shared_ptr<Watch> watch;
    };

    /** The ids of the living child processes of `parent` (0: this process) whose command line holds `part`. */
    juce::Array<int> childProcessesWith (const juce::String& part, int parent = 0);

    /** The descriptors of process `pid` from `first` on that share an open file (the same opening,
        not just the same path) with a descriptor of process `other`, each with its target
        ("socket:[123]", a file's path). */
    std::map<int, juce::String> descriptorsSharedWith (int pid, int other, int first);

    /** True while the process exists and has not ended (a zombie counts as ended). */
    bool isProcessAlive (int pid);

    /** A running child process that is killed when the object goes. Its standard output and
        standard error go to outputFile when one is given, else nowhere. */
    class BackgroundProcess
    {
    public:
        BackgroundProcess (const juce::StringArray& arguments,
                           const std::map<std::string, std::string>& environmentChanges,
                           const juce::File& outputFile = {});
        ~BackgroundProcess();

        bool isRunning();
        int pid() const { return processId; }

    private:
        int processId = -1;
    };

    /** The environment of a launch of the built program whose HOME and XDG folders lie under
        `root` (home, config, share, run); the data folder is root/data when ownDataFolder is set
        (which also lets the launch run beside another instance), else share/Brindlestave. */
    std::map<std::string, std::string> launchEnvironment (const juce::File& root, bool ownDataFolder);

    /** Writes the settings file a launch with launchEnvironment (root, ...) reads. */
    void writeLaunchSettings (const juce::File& root, const juce::StringPairArray& settings);

    /** Collects what is logged while it exists (it is the current logger meanwhile). Any thread. */
    class ScopedLogCapture : private juce::Logger
    {
    public:
        ScopedLogCapture();
        ~ScopedLogCapture() override;

        juce::String text() const;
        bool contains (const juce::String& part) const { return text().contains (part); }

    private:
        void logMessage (const juce::String& message) override;

        juce::Logger* previous = nullptr;
        juce::CriticalSection lock;
        juce::StringArray lines;
    };

    /** The built program. */
    juce::File appBinary();

    /** True when an X display is available (the test command runs everything under Xvfb). */
    bool hasDisplay();

    /** Lets this process open real windows: like the application, it then ignores the harmless X
        errors that JUCE's window set-up provokes (outside an application JUCE installs no handler,
        and Xlib's default one ends the process). False without a display. */
    bool enableInProcessWindows();

    /** How often `part` occurs in `text` (overlapping occurrences count). */
    int countOf (const juce::String& text, const juce::String& part);

    /** Polls `condition` every 20 ms until it holds or timeoutMs passed. */
    bool waitUntil (const std::function<bool()>& condition, int timeoutMs);

    /** Runs the message loop on this (the message) thread, delivering posted calls, until
        `condition` holds or timeoutMs passed. */
    bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs);

    /** Posts a call to this (the message) thread and runs the message loop until it has run: by
        then every call posted before it (callAsync, AsyncUpdater, posted messages) has been
        delivered, though not what those posted in turn, nor timers. For checking that something
        already posted did not happen, or that its effect is there; false after timeoutMs. */
    bool deliverPostedCalls (int timeoutMs = 20000);

    /** Starts a one-shot timer of delayMs and runs the message loop until it fired: by then every
        timer started before it whose delay was at most delayMs has fired too (timers fire in the
        order they fall due). For checking that a delayed call did nothing; false after timeoutMs. */
    bool fireTimersDueWithin (int delayMs, int timeoutMs = 20000);

    /** Runs the message loop for `ms`, so that calls posted meanwhile are delivered. */
    void pumpMessages (int ms);
}
