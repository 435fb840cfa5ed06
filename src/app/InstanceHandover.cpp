/*
 * Lets one process per folder hold a file lock and receive command lines from later launches over
 * a Unix socket. claim() takes the lock, then binds the socket and starts the thread; a process
 * that fails to claim can call sendToRunningInstance instead. The sender writes its line, closes
 * its writing side and waits for a short receipt. The thread serves one connection at a time and
 * posts each line to the message thread.
 */
#include "app/InstanceHandover.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
    constexpr size_t kMaxCommandLineBytes = 1 << 20;
    constexpr const char kReceipt[] = "ok";

    bool makeAddress (const juce::File& file, sockaddr_un& address)
    {
        const auto path = file.getFullPathName().toStdString();
        // A path as long as the field is refused too, because the terminating zero has to fit.
        if (path.size() >= sizeof (address.sun_path))
            return false;
        std::memset (&address, 0, sizeof (address));
        address.sun_family = AF_UNIX;
        std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
        return true;
    }

    // True can also mean a hang-up or an error on the descriptor; the call that follows finds out
    // which. A signal restarts the wait with the full timeout.
    bool waitFor (int fd, short events, int timeoutMs)
    {
        pollfd entry { fd, events, 0 };
        for (;;)
        {
            const int result = ::poll (&entry, 1, timeoutMs);
            if (result < 0 && errno == EINTR)
                continue;
            return result > 0;
        }
    }

    bool writeAll (int fd, const char* data, size_t size)
    {
        while (size > 0)
        {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished
            // peer into an error return instead of a SIGPIPE that would end the process.
            const auto n = ::send (fd, data, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= (size_t) n;
        }
        return true;
    }
}

InstanceHandover::InstanceHandover (const juce::File& folder)
    : juce::Thread ("Instance Hand-over"),
      lockFile (folder.getChildFile ("instance.lock")),
      socketFile (folder.getChildFile ("instance.sock"))
{
}

InstanceHandover::~InstanceHandover()
{
    stopThread (2000);
    // Only an instance that listened deletes the socket file; a launch that failed to claim would
    // otherwise remove the running instance's.
    if (listenFd >= 0)
    {
        ::close (listenFd);
        socketFile.deleteFile();
    }
    // Closing releases the lock, so it comes last: a new instance cannot claim and create its own
    // socket file while this one is still deleting.
    if (lockFd >= 0)
        ::close (lockFd);
}

bool InstanceHandover::claim()
{
    if (! lockFile.getParentDirectory().isDirectory())
        return false;

    lockFd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0)
        return false;

    // Does not wait: failure normally means another instance holds the lock. The lock lasts as
    // long as the descriptor stays open, so lockFd is kept until destruction.
    if (::flock (lockFd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (lockFd);
        lockFd = -1;
        return false;
    }

    // The lock is ours, so any socket file left behind belongs to a process that has ended.
    sockaddr_un address;
    // The claim still counts when the path is too long for a socket; later launches then cannot
    // hand over their lines.
    if (! makeAddress (socketFile, address))
        return true;

    // bind fails if the file already exists.
    socketFile.deleteFile();
    listenFd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd >= 0
        && (::bind (listenFd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
            || ::listen (listenFd, 8) != 0))
    {
        ::close (listenFd);
        listenFd = -1;
    }

    if (listenFd >= 0)
        startThread();
    return true;
}

bool InstanceHandover::sendToRunningInstance (const juce::String& commandLine, int timeoutMs)
{
    sockaddr_un address;
    if (! makeAddress (socketFile, address))
        return false;

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    const auto payload = commandLine.toStdString();

    // The running instance may still be starting up: retry the connection until the deadline.
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;

        // Only connecting is retried. Once connected, the outcome is final, so the line is not
        // sent twice.
        if (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0)
        {
            bool confirmed = false;
            // Closing the writing side marks the end of the line: serveConnection reads until recv
            // returns 0.
            if (writeAll (fd, payload.data(), payload.size()) && ::shutdown (fd, SHUT_WR) == 0)
            {
                // Past the deadline this is negative, for example -5, and the wait below becomes 1
                // ms.
                const auto remaining = (int) (deadline - juce::Time::getMillisecondCounter());
                // Three bytes, of which recv fills at most two, so the text stays zero-terminated
                // for strcmp.
                char reply[sizeof (kReceipt)] = {};
                confirmed = waitFor (fd, POLLIN, juce::jmax (1, remaining))
                            && ::recv (fd, reply, sizeof (reply) - 1, 0) == (ssize_t) (sizeof (kReceipt) - 1)
                            && std::strcmp (reply, kReceipt) == 0;
            }
            ::close (fd);
            return confirmed;
        }

        ::close (fd);
        juce::Thread::sleep (50);
    }
    return false;
}

void InstanceHandover::run()
{
    while (! threadShouldExit())
    {
        // Waking every 200 ms lets the thread notice a request to stop.
        if (! waitFor (listenFd, POLLIN, 200))
            continue;

        const int connection = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0)
        {
            serveConnection (connection);
            ::close (connection);
        }
    }
}

void InstanceHandover::serveConnection (int connection)
{
    std::string received;
    char buffer[4096];

    for (;;)
    {
        // The 2000 ms apply to each wait, not to the whole transfer. Leaving early sends no
        // receipt, so the sender reports failure.
        if (threadShouldExit() || ! waitFor (connection, POLLIN, 2000))
            return;
        const auto n = ::recv (connection, buffer, sizeof (buffer), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return;
        if (n == 0)
            break;
        received.append (buffer, (size_t) n);
        if (received.size() > kMaxCommandLineBytes)
            return;
    }

    // Confirms that the line arrived, not that it was handled.
    writeAll (connection, kReceipt, sizeof (kReceipt) - 1);

    auto line = juce::String::fromUTF8 (received.data(), (int) received.size());
    // The callback is copied here, on this thread, so the posted message does not need this object
    // any more.
    juce::MessageManager::callAsync ([callback = onCommandLine, line]
    {
        if (callback)
            callback (line);
    });
}
