#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <sys/types.h>

/** A child program in a process group of its own, its output read through a pipe with poll().
    Stopping it kills the whole group, so helpers the child started end with it; a helper that
    keeps the pipe open after the child has exited does not keep the reader waiting. The object
    kills whatever is left of the group when it goes, and so does the program's end, however the
    program ends (a kill, a crash): a guard in the group waits on a pipe whose only writer is this
    object, and kills the group when that pipe closes. Every child this program waits for is
    started here. Used by one thread at a time. */
class ChildProcessGroup
{
public:
    enum class Output { standardOutput, standardOutputAndError };

    ChildProcessGroup() = default;
    ~ChildProcessGroup();

    /** Starts arguments[0] (searched on PATH when it holds no "/") with standard input from
        /dev/null and the chosen streams on the pipe (an uncaptured standard error goes to
        /dev/null); it inherits no other descriptor. False when the program cannot be started. */
    bool start (const juce::StringArray& arguments, Output output);

    /** Hands the output to `onChunk` in pieces of at most `chunkBytes` until it ends, or the child
        has exited and what it wrote has been read, or `shouldStop` returns true (checked at least
        every `sliceMs`), which kills the group. Returns true when `shouldStop` ended it. */
    bool pumpOutput (size_t chunkBytes, int sliceMs,
                     const std::function<void (const char* data, size_t size)>& onChunk,
                     const std::function<bool()>& shouldStop);

    /** True until the child has exited. */
    bool isRunning();

    /** Waits at most `timeoutMs` for the child to exit; true when it has. */
    bool waitForExit (int timeoutMs);

    /** Kills every process of the group. */
    void killGroup();

    /** The child's exit status once it has exited, 128 + the signal number when a signal ended
        it, -1 while it runs or when it never started. */
    int exitCode() const { return exitStatus; }

private:
    void closePipe();
    void drainPipe (size_t chunkBytes, const std::function<void (const char*, size_t)>& onChunk);
    void endGroup();   // kills what is left of the group, reaps the child and the guard

    pid_t pid = -1;
    pid_t guardPid = -1;   // the group's leader: its id is the group's
    int lifelineFd = -1;   // the guard's pipe, written by nobody
    int readFd = -1;
    bool reaped = true;
    int exitStatus = -1;

    JUCE_DECLARE_NON_COPYABLE (ChildProcessGroup)
};
