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
}

ChildProcessGroup::~ChildProcessGroup()
{
    if (! reaped)
    {
        killGroup();
        int status = 0;
        while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
    }
    closePipe();
}

bool ChildProcessGroup::start (const juce::StringArray& arguments, Output output)
{
    jassert (pid < 0);
    if (arguments.isEmpty())
        return false;

    int fds[2];
    if (::pipe2 (fds, O_CLOEXEC) != 0)
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], 1);
    if (output == Output::standardOutputAndError)
        posix_spawn_file_actions_adddup2 (&actions, fds[1], 2);
    else
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    // Nothing else of this program reaches the child: not its files, not the audio server's or the
    // display's sockets, not descriptors a library opened without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np (&actions, 3);

    // Its own group (so one kill reaches everything it starts) and default signal handling, so
    // that a SIGPIPE ignored by this program is not ignored by the agent.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t all, none;
    sigfillset (&all);
    sigemptyset (&none);
    posix_spawnattr_setsigdefault (&attributes, &all);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setpgroup (&attributes, 0);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const ArgumentVector argv (arguments);
    pid_t child = -1;
    const int rc = ::posix_spawnp (&child, argv.program(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);
    ::close (fds[1]);

    if (rc != 0)
    {
        ::close (fds[0]);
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

    // Look without reaping first: while the exited child stays a zombie its process-group id cannot
    // be reused, so the kill of what is left of its group cannot reach anyone else.
    siginfo_t info {};
    if (::waitid (P_PID, (id_t) pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
        return true;

    killGroup();
    int status = 0;
    while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
    exitStatus = decodeStatus (status);
    reaped = true;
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
    if (! reaped)
        ::kill (-pid, SIGKILL);
}

void ChildProcessGroup::closePipe()
{
    if (readFd >= 0)
        ::close (readFd);
    readFd = -1;
}
