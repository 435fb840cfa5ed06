#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Keeps one windowed instance per user on Linux, where JUCE's own mechanism drops the command
    line of a second launch. The first process takes a lock file and listens on a Unix-domain socket
    in the private runtime folder; a later launch finds the lock taken, sends its command line over
    the socket and ends. */
class InstanceHandover : private juce::Thread
{
public:
    /** `folder` holds the lock file and the socket; it should be private to the user. */
    explicit InstanceHandover (const juce::File& folder);
    ~InstanceHandover() override;

    /** Tries to become the running instance. True: this process holds the lock and listens.
        False: another process holds it (or the folder is unusable). */
    bool claim();

    /** Sends a command line to the running instance and waits for its receipt; false when no
        instance confirmed within the time limit. */
    bool sendToRunningInstance (const juce::String& commandLine, int timeoutMs);

    /** Called on the message thread with every command line that a later launch handed over. */
    std::function<void (const juce::String&)> onCommandLine;

private:
    void run() override;
    void serveConnection (int connection);

    juce::File lockFile, socketFile;
    int lockFd = -1;
    int listenFd = -1;

    JUCE_DECLARE_NON_COPYABLE (InstanceHandover)
};
