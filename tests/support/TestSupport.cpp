/*
 * Gives the tests their own folders and environment, starts and watches other programs, captures
 * the log, runs the message loop for a limited time and reads process state from /proc.
 * pointEnvironmentAt sets the root that processRoot and freshFolder build on, so it has to run
 * before them. runProcess and BackgroundProcess both start children through spawn and, once a
 * child has been reaped, release the shared memory it created. The waits on the message loop come
 * down to pumpMessages, called in short slices until a condition holds or the time is up.
 */
#include "support/TestSupport.h"

#include "app/foundation/MessageLoopWait.h"
#include "app/foundation/X11ErrorHandler.h"
#include "app/foundation/X11EventReading.h"
#include "app/foundation/X11PointerReading.h"
#include "app/foundation/X11PropertyReading.h"
#include "app/foundation/X11WindowMapping.h"
#include "app/foundation/X11WindowStacking.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/kcmp.h>
#include <sys/syscall.h>
#include <poll.h>
#include <spawn.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace TestSupport
{
    namespace
    {
        // Holds the root folder behind a function, so that it is constructed on first use whatever
        // the order of static initialisation. It is an empty File until pointEnvironmentAt fills
        // it.
        juce::File& rootCell()
        {
            static juce::File root;
            return root;
        }

        // Builds the child's environment as NAME=value strings. Inherited variables named in
        // changes are left out first, so a changed one appears once and one with an empty value is
        // gone altogether.
        std::vector<std::string> buildEnvironment (const std::map<std::string, std::string>& changes)
        {
            std::vector<std::string> result;
            for (char** entry = environ; *entry != nullptr; ++entry)
            {
                std::string text (*entry);
                const auto name = text.substr (0, text.find ('='));
                if (changes.count (name) == 0)
                    result.push_back (text);
            }
            for (const auto& [name, value] : changes)
                if (! value.empty())
                    result.push_back (name + "=" + value);
            return result;
        }

        /** Removes the shared memory segments an ended child created. The windowing library shares
            each window's image with the X server and removes it only when the window goes, so a
            killed program leaves megabytes per window behind until the machine restarts. A segment
            the X server still holds goes once it lets go. */
        void releaseSharedMemoryOf (pid_t child)
        {
            shm_info info {};
            // SHM_INFO returns the highest index in use in the kernel's table, not a count. The
            // loop has to visit each index up to it, and unused ones in between make SHM_STAT
            // return a negative value.
            const int highestIndex = ::shmctl (0, SHM_INFO, reinterpret_cast<shmid_ds*> (&info));
            for (int index = 0; index <= highestIndex; ++index)
            {
                shmid_ds segment {};
                // SHM_STAT takes a table index but returns the segment's id, which is what
                // IPC_RMID needs.
                const int id = ::shmctl (index, SHM_STAT, &segment);
                if (id >= 0 && segment.shm_cpid == child)
                    ::shmctl (id, IPC_RMID, nullptr);
            }
        }

        // Starts a program and returns its process id, or -1 when it could not be started. With
        // outputFd below 0 the child keeps this process's standard output and error.
        int spawn (const juce::StringArray& arguments, const std::map<std::string, std::string>& changes,
                   int outputFd)
        {
            std::vector<std::string> args;
            for (const auto& a : arguments)
                args.push_back (a.toStdString());
            // argv holds pointers into the strings of args, so args must be complete before the
            // first pointer is taken and must outlive the spawn call. The same goes for env and
            // envp.
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back (a.data());
            argv.push_back (nullptr);

            auto env = buildEnvironment (changes);
            std::vector<char*> envp;
            for (auto& e : env)
                envp.push_back (e.data());
            envp.push_back (nullptr);

            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);
            if (outputFd >= 0)
            {
                // The callers open their descriptors close-on-exec. The duplicates made here do
                // not carry that flag, so the child keeps the output as 1 and 2 and loses the
                // original descriptor.
                posix_spawn_file_actions_adddup2 (&actions, outputFd, 1);
                posix_spawn_file_actions_adddup2 (&actions, outputFd, 2);
            }
            // Standard input is empty, so a child that reads it gets end of file instead of
            // waiting on the terminal.
            posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);

            pid_t pid = -1;
            // posix_spawnp returns its error code instead of setting errno, and it looks up a bare
            // program name in PATH.
            const int rc = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
            posix_spawn_file_actions_destroy (&actions);
            return rc == 0 ? pid : -1;
        }
    }

    // Only home and run are created here. The result is meant as the environment changes of a
    // launch: without ownDataFolder the empty BRINDLESTAVE_APPDATA makes buildEnvironment drop the
    // value that pointEnvironmentAt set in this process, which the child would otherwise inherit.
    std::map<std::string, std::string> launchEnvironment (const juce::File& root, bool ownDataFolder)
    {
        root.getChildFile ("home").createDirectory();   // also TMPDIR, which a user's system always has
        root.getChildFile ("run").createDirectory();
        ::chmod (root.getChildFile ("run").getFullPathName().toRawUTF8(), 0700);
        return {
            { "HOME", root.getChildFile ("home").getFullPathName().toStdString() },
            { "XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toStdString() },
            { "XDG_DATA_HOME", root.getChildFile ("share").getFullPathName().toStdString() },
            { "XDG_RUNTIME_DIR", root.getChildFile ("run").getFullPathName().toStdString() },
            { "TMPDIR", root.getChildFile ("home").getFullPathName().toStdString() },
            { "BRINDLESTAVE_APPDATA", ownDataFolder ? root.getChildFile ("data").getFullPathName().toStdString() : "" },
        };
    }

    void writeLaunchSettings (const juce::File& root, const juce::StringPairArray& settings)
    {
        // This is the XML layout that juce::PropertiesFile reads: one VALUE element with name and
        // val for each setting.
        juce::XmlElement properties ("PROPERTIES");
        for (const auto& key : settings.getAllKeys())
        {
            auto* value = properties.createNewChildElement ("VALUE");
            value->setAttribute ("name", key);
            value->setAttribute ("val", settings[key]);
        }
        // The config folder here must stay the one launchEnvironment hands out as XDG_CONFIG_HOME.
        const auto file = root.getChildFile ("config/Brindlestave/Brindlestave.settings");
        file.getParentDirectory().createDirectory();
        properties.writeTo (file);
    }

    juce::File processRoot()
    {
        return rootCell();
    }

    juce::File freshFolder (const juce::String& name)
    {
        auto folder = processRoot().getChildFile (name);
        // A second call with the same name empties the folder, so whatever an earlier caller left
        // there is lost.
        folder.deleteRecursively();
        folder.createDirectory();
        return folder;
    }

    // Changes the environment of the whole process, which other threads may be reading, so it
    // belongs at the start, before any are running. Its folders differ from those of
    // launchEnvironment: the settings lie in home/.config here and in config there.
    void pointEnvironmentAt (const juce::File& root)
    {
        rootCell() = root;
        auto set = [&] (const char* name, const juce::String& sub)
        {
            auto folder = root.getChildFile (sub);
            folder.createDirectory();
            ::setenv (name, folder.getFullPathName().toRawUTF8(), 1);
            return folder;
        };
        set ("HOME", "home");
        set ("XDG_CONFIG_HOME", "home/.config");
        set ("XDG_DATA_HOME", "home/.local/share");
        set ("TMPDIR", "tmp");
        set ("BRINDLESTAVE_APPDATA", "appdata");
        auto runtime = set ("XDG_RUNTIME_DIR", "run");
        ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);
        ::setenv ("BRINDLESTAVE_SERVICE_URL", "http://127.0.0.1:9", 1);
        ::setenv ("BRINDLESTAVE_OPENROUTER_URL", "http://127.0.0.1:9", 1);
    }

    ScopedEnvironmentVariable::ScopedEnvironmentVariable (const char* variable, const juce::String& value, bool unset)
        : name (variable)
    {
        // The old value is copied before the change, because setenv and unsetenv may invalidate
        // the pointer getenv returned. hadPrevious tells a variable that was set but empty from
        // one that was not set, which the destructor has to remove again.
        if (const char* old = std::getenv (variable))
        {
            hadPrevious = true;
            previous = old;
        }
        if (unset)
            ::unsetenv (variable);
        else
            ::setenv (variable, value.toRawUTF8(), 1);
    }

    // Objects for the same variable must go in the reverse order of their making, or an older
    // value ends up overwriting the restored one.
    ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
    {
        if (hadPrevious)
            ::setenv (name.c_str(), previous.c_str(), 1);
        else
            ::unsetenv (name.c_str());
    }

    ProcessResult runProcess (const juce::StringArray& arguments,
                              const std::map<std::string, std::string>& environmentChanges,
                              int timeoutMs)
    {
        ProcessResult result;
        int pipeFds[2];
        if (::pipe2 (pipeFds, O_CLOEXEC) != 0)
            return result;

        // Straight after the start this process closes its own write end. While it stayed open,
        // the read below would never see the end of the output.
        const int pid = spawn (arguments, environmentChanges, pipeFds[1]);
        ::close (pipeFds[1]);
        if (pid < 0)
        {
            ::close (pipeFds[0]);
            return result;
        }

        std::string output;
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        // Reads until the write end is closed everywhere, including in processes the child started
        // itself. Reading while the child runs also keeps it from blocking on a full pipe.
        for (;;)
        {
            const auto now = juce::Time::getMillisecondCounter();
            if (now >= deadline)
            {
                result.timedOut = true;
                ::kill (pid, SIGKILL);
                break;
            }
            pollfd entry { pipeFds[0], POLLIN, 0 };
            // Waits at most 100 ms at a time and never past the deadline: with 250 ms and a silent
            // child the slices are about 100, 100 and 50.
            if (::poll (&entry, 1, (int) juce::jmin<juce::uint32> (deadline - now, 100)) > 0)
            {
                char buffer[4096];
                const auto n = ::read (pipeFds[0], buffer, sizeof (buffer));
                if (n > 0)
                    output.append (buffer, (size_t) n);
                else if (n == 0)
                    break;
            }
        }
        ::close (pipeFds[0]);

        int status = 0;
        // A signal can interrupt the wait, so it is repeated. Reaping also applies after a kill,
        // as the child would otherwise stay behind as a zombie.
        while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
        releaseSharedMemoryOf (pid);
        // The exit code stays -1 when the time ran out or a signal ended the child.
        if (! result.timedOut && WIFEXITED (status))
            result.exitCode = WEXITSTATUS (status);
        // Decoded only once it is complete, since a character of several bytes may be split
        // between two reads.
        result.output = juce::String::fromUTF8 (output.data(), (int) output.size());
        return result;
    }

    BackgroundProcess::BackgroundProcess (const juce::StringArray& arguments,
                                          const std::map<std::string, std::string>& environmentChanges,
                                          const juce::File& outputFile)
    {
        const auto output = outputFile == juce::File() ? juce::String ("/dev/null") : outputFile.getFullPathName();
        const int fd = ::open (output.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        processId = spawn (arguments, environmentChanges, fd);
        ::close (fd);
    }

    BackgroundProcess::~BackgroundProcess()
    {
        // processId is -1 after a failed start or once isRunning has reaped the child. The check
        // matters because kill with -1 would signal every process this one may signal, and a
        // reaped id may already belong to another process.
        if (processId > 0)
        {
            ::kill (processId, SIGKILL);
            int status = 0;
            ::waitpid (processId, &status, 0);
            releaseSharedMemoryOf (processId);
        }
    }

    bool BackgroundProcess::isRunning()
    {
        if (processId <= 0)
            return false;
        int status = 0;
        // With WNOHANG this returns 0 at once while the child runs. When the child has ended, the
        // same call reaps it, so the shared memory must be released here, before the id is
        // forgotten.
        if (::waitpid (processId, &status, WNOHANG) == processId)
        {
            releaseSharedMemoryOf (processId);
            processId = -1;
            return false;
        }
        return true;
    }

    // The current logger is remembered before this object takes its place. Captures may be nested
    // as long as the inner one goes first.
    ScopedLogCapture::ScopedLogCapture() : previous (juce::Logger::getCurrentLogger())
    {
        juce::Logger::setCurrentLogger (this);
    }

    ScopedLogCapture::~ScopedLogCapture()
    {
        juce::Logger::setCurrentLogger (previous);
    }

    juce::String ScopedLogCapture::text() const
    {
        const juce::ScopedLock scope (lock);
        return lines.joinIntoString ("\n");
    }

    void ScopedLogCapture::logMessage (const juce::String& message)
    {
        // Messages may arrive from other threads while a test reads the text, so both sides take
        // the lock.
        const juce::ScopedLock scope (lock);
        lines.add (message);
    }

   #ifdef BRINDLESTAVE_APP_BINARY
    juce::File appBinary()
    {
        return juce::File (BRINDLESTAVE_APP_BINARY);
    }
   #endif

    bool hasDisplay()
    {
        // Looks only at the variable; no connection is tried.
        const char* display = std::getenv ("DISPLAY");
        return display != nullptr && *display != 0;
    }

    int countOf (const juce::String& text, const juce::String& part)
    {
        int count = 0;
        // Moves on by one character, not by the length of the part, so overlaps count: "aa" occurs
        // three times in "aaaa".
        for (int i = text.indexOf (part); i >= 0; i = text.indexOf (i + 1, part))
            ++count;
        return count;
    }

    bool enableInProcessWindows()
    {
        if (! hasDisplay())
            return false;

        // The set-up runs once per process, on the first call with a display, and later calls
        // reuse its result.
        static const bool ready = []
        {
            juce::Desktop::getInstance().getDisplays();   // opens the display and loads Xlib
            X11ErrorHandler::install();   // the framework installs one only in a whole application
            X11WindowStacking::install();   // as the program's start does
            X11WindowMapping::install();
            X11EventReading::install();
            X11PointerReading::install();
            X11PropertyReading::install();
            return true;
        }();
        return ready;
    }

    // Only sleeps between checks and delivers no messages, so on the message thread a condition
    // that depends on a posted call needs pumpMessagesUntil instead. The condition is tested
    // before the clock, so it is tried at least once even with a timeout of 0.
    bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() >= deadline)
                return false;
            juce::Thread::sleep (20);
        }
        return true;
    }

    bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition())
        {
            const auto now = juce::Time::getMillisecondCounter();
            if (now >= deadline)
                return false;
            // Slices of at most 10 ms keep the condition checked often; the last one is cut to the
            // time left, so 25 ms run as about 10, 10 and 5.
            pumpMessages ((int) juce::jmin<juce::uint32> (10, deadline - now));
        }
        return true;
    }

    bool deliverPostedCalls (int timeoutMs)
    {
        // The flag is shared with the posted call, which may still run after this function has
        // given up and returned.
        auto ran = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([ran] { ran->store (true); });
        return pumpMessagesUntil ([ran] { return ran->load(); }, timeoutMs);
    }

    bool fireTimersDueWithin (int delayMs, int timeoutMs)
    {
        auto fired = std::make_shared<std::atomic<bool>> (false);
        // One millisecond more than asked puts this timer behind those of exactly delayMs: for 500
        // it is due at 501, and with the default timeout the loop may run up to 20500 ms.
        juce::Timer::callAfterDelay (delayMs + 1, [fired] { fired->store (true); });
        return pumpMessagesUntil ([fired] { return fired->load(); }, delayMs + timeoutMs);
    }

    void pumpMessages (int ms)
    {
        MessageLoopWait::runFor (ms);
    }

    //==============================================================================
    struct HangGuard::Watch
    {
        std::mutex lock;
        std::condition_variable released;
        bool done = false;
    };

    HangGuard::HangGuard (const juce::String& step, int timeoutMs)
        : watch (std::make_shared<Watch>())
    {
        // The thread is detached, so it uses nothing of the guard itself, only its own copies of
        // the shared state and the step's text.
        std::thread ([watch = watch, text = step.toStdString(), timeoutMs]
        {
            std::unique_lock<std::mutex> held (watch->lock);
            // The predicate covers a guard that went before the wait began as well as spurious
            // wake-ups. The result is false only when the time passed with done still unset.
            if (watch->released.wait_for (held, std::chrono::milliseconds (timeoutMs), [&] { return watch->done; }))
                return;
            std::fprintf (stderr, "FAILED: %s did not return within %d ms; the test process ends here.\n", text.c_str(), timeoutMs);
            // _Exit runs no destructors or exit handlers, which could block on the very thing that
            // hangs. It need not write out buffered output either, so all streams are flushed
            // first.
            std::fflush (nullptr);
            std::_Exit (1);
        }).detach();
    }

    HangGuard::~HangGuard()
    {
        {
            const std::lock_guard<std::mutex> held (watch->lock);
            watch->done = true;
        }
        watch->released.notify_all();
    }

    juce::Array<int> childProcessesWith (const juce::String& part, int parent)
    {
        juce::Array<int> children;
        // Kept as text and compared with a whole field, so parent 4 does not match 45.
        const auto self = juce::String (parent > 0 ? parent : (int) ::getpid());
        for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
        {
            if (! entry.getFileName().containsOnly ("0123456789"))
                continue;
            // The fourth field of stat is the parent; the command's name may hold blanks, so count after its ")".
            const auto stat = entry.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false).trim();
            // For "123 (my app) S 45 ..." what remains is "S 45 ...", so field 0 is the state and
            // field 1 the parent.
            const auto fields = juce::StringArray::fromTokens (stat, " ", "");
            // A process that ended since the folder was listed gives no fields and is skipped, as
            // are zombies.
            if (fields.size() < 2 || fields[1] != self || fields[0] == "Z")
                continue;
            // The arguments are separated by NUL bytes.
            juce::MemoryBlock commandLine;
            entry.getChildFile ("cmdline").loadFileAsData (commandLine);
            auto* bytes = static_cast<char*> (commandLine.getData());
            // A string ends at its first NUL, so without this only the program's name would be
            // searched. With blanks, a part may also span several arguments.
            std::replace (bytes, bytes + commandLine.getSize(), '\0', ' ');
            if (commandLine.toString().contains (part))
                children.add (entry.getFileName().getIntValue());
        }
        return children;
    }

    // Compares each descriptor of pid from first on with all those of other, whatever their
    // numbers, as the same opening may have a different number in each process.
    std::map<int, juce::String> descriptorsSharedWith (int pid, int other, int first)
    {
        const auto descriptorsOf = [] (int process)
        {
            std::map<int, juce::String> open;
            const juce::File folder ("/proc/" + juce::String (process) + "/fd");
            for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            {
                char target[4096];
                // The link is read, not followed, since a target such as "socket:[123]" is no
                // path. readlink adds no terminating NUL, hence the explicit length.
                const auto length = ::readlink (entry.getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
                if (length > 0)
                    open[entry.getFileName().getIntValue()] = juce::String::fromUTF8 (target, (int) length);
            }
            return open;
        };

        std::map<int, juce::String> shared;
        const auto others = descriptorsOf (other);
        // kcmp with KCMP_FILE returns 0 only when both descriptors refer to the same open file
        // description. Two separate openings of one path therefore do not count.
        for (const auto& [number, target] : descriptorsOf (pid))
            for (const auto& held : others)
                if (number >= first && ::syscall (SYS_kcmp, pid, other, KCMP_FILE, number, held.first) == 0)
                    shared[number] = target;
        return shared;
    }

    bool isProcessAlive (int pid)
    {
        if (pid <= 0)
            return false;
        const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
        // The state letter follows the command name in parentheses.
        const auto state = stat.fromLastOccurrenceOf (")", false, false).trim().substring (0, 1);
        // A process that does not exist has no stat file, so the text is empty. Z is a zombie that
        // its parent has not reaped yet, X a dead process.
        return stat.isNotEmpty() && state != "Z" && state != "X";
    }
}
