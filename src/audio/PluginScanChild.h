#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

/** Plug-in files are scanned in child processes, never in the program itself: a plug-in whose
    library crashes, or blocks while it loads (holding the library loader's lock, which every later
    load and unload of any plug-in would then wait for), can only take a child down.

    The child is the program's own executable started with a scan switch: it scans one file and
    writes what it found into a result file. The parent waits for it with a time limit; a child
    that crashes, or runs past its time and is killed, refuses the file. Like every child of the
    program, it ends with the program however the program ends (ChildProcessGroup). */
namespace PluginScanChild
{
    /** How long one file's scan may take before its child is killed. */
    inline constexpr int kDefaultTimeoutMs = 20000;

    /** When the command line asks for a scan child, scans the file, writes the result and ends the
        process (without unloading the plug-in); otherwise returns at once. Called first thing in
        main(), before anything else of the program starts. */
    void runIfRequested (int argc, char** argv);

    /** How one file's scan ended. */
    enum class Outcome
    {
        scanned,      // the descriptions found (perhaps none) are good
        crashed,      // the child ended without a result
        timedOut,     // the child ran past its time and was killed
        notScanned    // abandoned (the program is quitting) or no child could start: says nothing about the file
    };

    /** Scans `path` with `format` in a child process, checking `shouldStop` while it waits. A
        plug-in that throws while it is scanned gives no descriptions (logged) and counts as scanned. */
    Outcome scanFile (juce::AudioPluginFormat& format, const juce::String& path, int timeoutMs,
                      const std::function<bool()>& shouldStop, juce::OwnedArray<juce::PluginDescription>& found);

    /** The known list's scanner: every file the list scans (folder scans, the resolution of a path,
        the plug-in manager's scans) goes through scanFile. A file on the skip list is not scanned;
        a crashed or timed-out file is reported to `onRefused`. Neither gives a description. */
    class Scanner : public juce::KnownPluginList::CustomScanner
    {
    public:
        struct Hooks
        {
            std::function<bool()> shouldStop;
            std::function<bool (const juce::String& path)> isSkipped;
            std::function<void (const juce::String& path, Outcome why)> onRefused;
        };

        explicit Scanner (Hooks hooks);

        bool findPluginTypesFor (juce::AudioPluginFormat& format, juce::OwnedArray<juce::PluginDescription>& result,
                                 const juce::String& fileOrIdentifier) override;

        /** The time limit of each file's child. Any thread. */
        std::atomic<int> timeoutMs { kDefaultTimeoutMs };

    private:
        const Hooks hooks;
    };
}
