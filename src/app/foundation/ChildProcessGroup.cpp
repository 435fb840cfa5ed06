#include "app/foundation/ChildProcessGroup.h"

#include "app/foundation/ArgumentVector.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace
{
    int decodeStatus (int status)
    {
        if (WIFEXITED (status))
            return WEXITSTATUS (status);
        if (WIFSIGNALED (status))
            return 128 + WTERMSIG (status);
        return -1;
    }

    // The guard's whole work: wait for the end of its standard input, the read end of a pipe whose
    // write end only the starting object holds (close-on-exec, so no other child inherits it),
    // then kill its group. The pipe ends when that object goes or when the program dies.
    constexpr const char* kGuardScript = "read line; kill -9 0";

    /** Starts `arguments` (searched on PATH when arguments[0] holds no "/") in process group
        `group` (0: a new group it leads), standard input from `input` (or /dev/null), standard
        output into `output` (or /dev/null), standard error too when `withError` (else /dev/null).
        It inherits no other descriptor. The child's id, or -1. */
    pid_t spawnInGroup (const juce::StringArray& arguments, int input, int output, bool withError, pid_t group)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        if (input >= 0)
            posix_spawn_file_actions_adddup2 (&actions, input, 0);
        else
            posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        if (output >= 0)
            posix_spawn_file_actions_adddup2 (&actions, output, 1);
        else
            posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        if (output >= 0 && withError)
            posix_spawn_file_actions_adddup2 (&actions, output, 2);
        else
            posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        // Nothing else of this program reaches the child: not its files, not the audio server's or the
        // display's sockets, not descriptors a library opened without close-on-exec.
        posix_spawn_file_actions_addclosefrom_np (&actions, 3);

        // Default signal handling, so that a SIGPIPE ignored by this program is not ignored by the agent.
        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        sigset_t all, none;
        sigfillset (&all);
        sigemptyset (&none);
        posix_spawnattr_setsigdefault (&attributes, &all);
        posix_spawnattr_setsigmask (&attributes, &none);
        posix_spawnattr_setpgroup (&attributes, group);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

        const ArgumentVector argv (arguments);
        pid_t child = -1;
        const int rc = ::posix_spawnp (&child, argv.program(), &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        posix_spawnattr_destroy (&attributes);
        return rc == 0 ? child : -1;
    }

    void waitFor (pid_t process, int& status)
    {
        while (::waitpid (process, &status, 0) < 0 && errno == EINTR) {}
    }
}

ChildProcessGroup::~ChildProcessGroup()
{
    endGroup();
    closePipe();
}

bool ChildProcessGroup::start (const juce::StringArray& arguments, Output output)
{
    jassert (pid < 0);
    if (arguments.isEmpty())
        return false;

    // The guard first: a program that dies before its child starts leaves nothing behind, since
    // the guard then finds its pipe closed and ends its group, itself with it.
    int lifeline[2];
    if (::pipe2 (lifeline, O_CLOEXEC) != 0)
        return false;
    guardPid = spawnInGroup ({ "/bin/sh", "-c", kGuardScript }, lifeline[0], -1, false, 0);
    ::close (lifeline[0]);
    lifelineFd = lifeline[1];
    if (guardPid < 0)
    {
        endGroup();
        return false;
    }

    int fds[2];
    if (::pipe2 (fds, O_CLOEXEC) != 0)
    {
        endGroup();
        return false;
    }
    const auto child = spawnInGroup (arguments, -1, fds[1], output == Output::standardOutputAndError, guardPid);
    ::close (fds[1]);
    if (child < 0)
    {
        ::close (fds[0]);
        endGroup();
        return false;
    }

    pid = child;
    reaped = false;
    exitStatus = -1;
    readFd = fds[0];
    ::fcntl (readFd, F_SETFL, ::fcntl (readFd, F_GETFL) | O_NONBLOCK);
    return true;
}

bool ChildProcessGroup::pumpOutput (size_t chunkBytes, int sliceMs,
                                    const std::function<void (const char*, size_t)>& onChunk,
                                    const std::function<bool()>& shouldStop)
{
    std::vector<char> buffer (juce::jmax ((size_t) 1, chunkBytes));

    while (readFd >= 0)
    {
        pollfd entry { readFd, POLLIN, 0 };
        const int ready = ::poll (&entry, 1, sliceMs);
        if (ready > 0)
        {
            const auto n = ::read (readFd, buffer.data(), buffer.size());
            if (n > 0)
                onChunk (buffer.data(), (size_t) n);
            else if (n == 0)
                break;   // every writer has closed the pipe
            else if (errno != EAGAIN && errno != EINTR)
                break;
        }
        else if (ready < 0 && errno != EINTR)
        {
            break;
        }

        if (shouldStop && shouldStop())
        {
            killGroup();
            return true;
        }

        if (! isRunning())
        {
            drainPipe (buffer.size(), onChunk);
            break;
        }
    }
    return false;
}

void ChildProcessGroup::drainPipe (size_t chunkBytes, const std::function<void (const char*, size_t)>& onChunk)
{
    // The child has gone and the rest of its group was killed; only what already sits in the pipe
    // is left. A writer that escaped the group must not keep us here, so stop at the first empty read.
    std::vector<char> buffer (chunkBytes);
    while (readFd >= 0)
    {
        const auto n = ::read (readFd, buffer.data(), buffer.size());
        if (n > 0)
            onChunk (buffer.data(), (size_t) n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
}

bool ChildProcessGroup::isRunning()
{
    if (reaped)
        return false;

    siginfo_t info {};
    if (::waitid (P_PID, (id_t) pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
        return true;

    endGroup();
    return false;
}

bool ChildProcessGroup::waitForExit (int timeoutMs)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (isRunning())
    {
        if ((juce::int32) (juce::Time::getMillisecondCounter() - start) >= timeoutMs)
            return false;
        juce::Thread::sleep (10);
    }
    return true;
}

void ChildProcessGroup::killGroup()
{
    // The guard leads the group and is reaped last (endGroup): until then its id cannot be
    // reused, so this kill cannot reach anyone else.
    if (guardPid > 0)
        ::kill (-guardPid, SIGKILL);
}

void ChildProcessGroup::endGroup()
{
    killGroup();
    if (! reaped)
    {
        int status = 0;
        waitFor (pid, status);
        exitStatus = decodeStatus (status);
        reaped = true;
    }
    if (guardPid > 0)
    {
        int status = 0;
        waitFor (guardPid, status);
        guardPid = -1;
    }
    if (lifelineFd >= 0)
        ::close (lifelineFd);
    lifelineFd = -1;
}

void ChildProcessGroup::closePipe()
{
    if (readFd >= 0)
        ::close (readFd);
    readFd = -1;
}
