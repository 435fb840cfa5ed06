#include "app/foundation/DetachedProcess.h"

#include "app/foundation/ArgumentVector.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>


namespace
{
    // Closes every descriptor from 3 up except `keep`. Runs between fork and exec, so it uses
    // only system calls (the limit is worked out before the fork).
    void closeInheritedFiles (int keep, int limit)
    {
        if ((keep <= 3 || ::close_range (3, (unsigned) keep - 1, 0) == 0)
            && ::close_range ((unsigned) keep + 1, ~0u, 0) == 0)
            return;
        for (int fd = 3; fd < limit; ++fd)
            if (fd != keep)
                ::close (fd);
    }
}

namespace DetachedProcess
{
    bool start (const juce::StringArray& arguments)
    {
        if (arguments.isEmpty() || ! juce::File::isAbsolutePath (arguments[0]))
            return false;

        // Everything the children need is built here: after fork() only async-signal-safe calls
        // are allowed, since other threads of this process may hold the allocator's locks.
        const ArgumentVector argv (arguments);
        const int descriptorLimit = (int) juce::jlimit (256L, 65536L, ::sysconf (_SC_OPEN_MAX));

        // The grandchild reports a failed exec through this pipe; a successful one closes it.
        int report[2];
        if (::pipe2 (report, O_CLOEXEC) != 0)
            return false;

        const pid_t middle = ::fork();
        if (middle < 0)
        {
            ::close (report[0]);
            ::close (report[1]);
            return false;
        }

        if (middle == 0)
        {
            ::close (report[0]);
            ::setsid();
            const pid_t child = ::fork();
            if (child != 0)
                ::_exit (child < 0 ? 1 : 0);   // the grandchild is adopted by init, never a zombie of ours

            const int devNull = ::open ("/dev/null", O_RDWR);
            if (devNull >= 0)
            {
                ::dup2 (devNull, 0);
                ::dup2 (devNull, 1);
                ::dup2 (devNull, 2);
            }
            closeInheritedFiles (report[1], descriptorLimit);

            // Ignored signals (this program ignores SIGPIPE) would stay ignored across exec.
            struct sigaction defaultAction {};
            defaultAction.sa_handler = SIG_DFL;
            for (int number = 1; number < NSIG; ++number)
                ::sigaction (number, &defaultAction, nullptr);
            sigset_t none;
            sigemptyset (&none);
            ::sigprocmask (SIG_SETMASK, &none, nullptr);

            ::execv (argv.program(), argv.data());
            const int error = errno;
            [[maybe_unused]] const auto written = ::write (report[1], &error, sizeof (error));
            ::_exit (127);
        }

        ::close (report[1]);
        int status = 0;
        while (::waitpid (middle, &status, 0) < 0 && errno == EINTR) {}

        int execError = 0;
        ssize_t n = 0;
        do
            n = ::read (report[0], &execError, sizeof (execError));
        while (n < 0 && errno == EINTR);
        ::close (report[0]);

        return WIFEXITED (status) && WEXITSTATUS (status) == 0 && n == 0;
    }
}
