/*
 * Appends a dated backtrace to the log on a fatal signal, then has the registered song copy
 * written. install() does the work that may allocate or lock (path, pipe, local time offset,
 * loading the unwinder) and leaves the results in the file-level variables, which
 * writeCrashBacktrace() then reads. The handler formats its header in a stack buffer, and passes
 * each frame through a pipe to turn line ends into CR LF.
 */
#include "app/foundation/CrashLog.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/CrashSaveCopy.h"

#include <atomic>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace CrashLog
{
    namespace
    {
        // Deeper stacks are cut here; the array of this size lies on the crashing thread's own
        // stack.
        constexpr int kMaxFrames = 128;

        // Everything the handler needs, prepared on the message thread before any crash.
        char crashLogPath[4096] = {};
        // Read end, then write end; -1 means no pipe, and the backtrace then goes straight to the
        // log.
        int framePipe[2] = { -1, -1 };
        // Atomic because the handler may read it on one thread while another refreshes it.
        std::atomic<long> localTimeOffsetSeconds { 0 };
        // Not owned: a copy must be cleared here before it is destroyed.
        std::atomic<const CrashSaveCopy*> emergencySave { nullptr };

        //==============================================================================
        // A small text buffer on the caller's stack: appends without allocating, and remembers
        // when something did not fit.
        struct FixedText
        {
            char* data;
            std::size_t capacity;
            std::size_t length = 0;
            bool overflowed = false;

            void add (const char* text) noexcept
            {
                while (*text != 0)
                    addChar (*text++);
            }

            void addChar (char c) noexcept
            {
                // One byte stays free for the terminating zero, so a capacity of 8 holds 7
                // characters.
                if (length + 1 < capacity)
                    data[length++] = c;
                else
                    overflowed = true;
            }

            // Collects the digits from the lowest up, pads with zeros, then emits them backwards:
            // 7 with two digits is stored as '7', '0' and comes out as "07".
            void addNumber (long value, int minimumDigits = 1) noexcept
            {
                char digits[24];
                int count = 0;
                auto magnitude = (unsigned long) (value < 0 ? -value : value);
                do
                {
                    digits[count++] = (char) ('0' + magnitude % 10);
                    magnitude /= 10;
                }
                while (magnitude > 0 && count < (int) sizeof (digits));

                while (count < minimumDigits && count < (int) sizeof (digits))
                    digits[count++] = '0';
                if (value < 0)
                    addChar ('-');
                while (count > 0)
                    addChar (digits[--count]);
            }
        };

        // write() may take fewer bytes than asked, so this goes on with the rest; a failure drops
        // what remains.
        void writeAll (int fd, const char* data, std::size_t size) noexcept
        {
            while (size > 0)
            {
                const auto written = ::write (fd, data, size);
                if (written <= 0)
                    return;
                data += written;
                size -= (std::size_t) written;
            }
        }

        // Copies what is waiting in the frame pipe to the log, each line ending in CR LF.
        void copyPipeWithCrLf (int logFd) noexcept
        {
            char chunk[1024];
            for (;;)
            {
                // The write end stays open in this process, so a blocking read of the drained pipe
                // would hang the handler; with O_NONBLOCK it returns -1 and ends the loop.
                const auto got = ::read (framePipe[0], chunk, sizeof (chunk));
                if (got <= 0)
                    return;

                std::size_t start = 0;
                for (std::size_t i = 0; i < (std::size_t) got; ++i)
                {
                    if (chunk[i] != '\n')
                        continue;
                    writeAll (logFd, chunk + start, i - start);
                    writeAll (logFd, "\r\n", 2);
                    start = i + 1;
                }
                // What follows the last LF goes out without a line end, as the next chunk may
                // continue that line.
                writeAll (logFd, chunk + start, (std::size_t) got - start);
            }
        }

        void writeBacktrace (int logFd) noexcept
        {
            void* frames[kMaxFrames];
            const auto count = ::backtrace (frames, kMaxFrames);

            if (framePipe[0] < 0)
            {
                ::backtrace_symbols_fd (frames, count, logFd);
                return;
            }

            // One frame at a time through the pipe, so that no line is lost to a full pipe.
            for (int i = 0; i < count; ++i)
            {
                ::backtrace_symbols_fd (frames + i, 1, framePipe[1]);
                copyPipeWithCrLf (logFd);
            }
        }

        long currentLocalTimeOffset()
        {
            const auto now = std::time (nullptr);
            std::tm local {};
            ::localtime_r (&now, &local);
            // Seconds east of UTC, daylight saving included: 3600 for UTC+1.
            return local.tm_gmtoff;
        }
    }

    //==============================================================================
    std::size_t formatCrashHeader (std::time_t utcSeconds, long offsetSeconds, char* buffer, std::size_t bufferSize) noexcept
    {
        static constexpr const char* kMonths[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

        const long long local = (long long) utcSeconds + offsetSeconds;
        long long days = local / 86400;
        long long secondsOfDay = local % 86400;
        // Division truncates towards zero, so -1 gives day 0 and second -1; this makes it day -1,
        // second 86399, which is 23:59:59 on 31 December 1969.
        if (secondsOfDay < 0)
        {
            secondsOfDay += 86400;
            --days;
        }

        // Civil date from a day count since 1970-01-01 (proleptic Gregorian calendar).
        const long long z = days + 719468;
        // Eras are 400 years of 146097 days, counted from 1 March of year 0; subtracting 146096
        // first rounds negative days down. Day 0 gives z = 719468, era 4 and dayOfEra 135080.
        const long long era = (z >= 0 ? z : z - 146096) / 146097;
        const long long dayOfEra = z - era * 146097;
        // Takes out the leap days before dividing by 365. The last term keeps the era's final day,
        // 146096, in year 399 instead of 400.
        const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        // Months count from March, which puts the leap day at the year's end. For day 0, dayOfYear
        // 306 gives shiftedMonth 10, so 1 January.
        const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
        const long long day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
        const long long month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
        // January and February belong to the year that began the March before, hence the added 1:
        // 369 + 1600 + 1 = 1970.
        const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

        const auto hours = (int) (secondsOfDay / 3600);
        const auto minutes = (int) (secondsOfDay / 60 % 60);
        const auto seconds = (int) (secondsOfDay % 60);
        // Hour 0 becomes 12 (am), 12 stays 12 (pm) and 13 becomes 1.
        const auto hours12 = hours == 0 ? 12 : (hours <= 12 ? hours : hours - 12);

        FixedText text { buffer, bufferSize };
        text.add ("==== Crash ");
        text.addNumber ((long) day);
        text.addChar (' ');
        text.add (kMonths[month - 1]);
        text.addChar (' ');
        text.addNumber ((long) year);
        text.addChar (' ');
        text.addNumber (hours12);
        text.addChar (':');
        text.addNumber (minutes, 2);
        text.addChar (':');
        text.addNumber (seconds, 2);
        text.add (hours >= 12 ? "pm" : "am");
        text.add (" ====\r\n");

        // A cut header is reported as length 0, so the handler writes none of it and goes on with
        // the backtrace.
        if (text.overflowed || bufferSize == 0)
            return 0;
        buffer[text.length] = 0;
        return text.length;
    }

    void refreshLocalTimeOffset()
    {
        localTimeOffsetSeconds = currentLocalTimeOffset();
    }

    void install()
    {
        const auto path = AppBrand::appDataRoot().getChildFile (kCrashLogName).getFullPathName();
        path.copyToUTF8 (crashLogPath, sizeof (crashLogPath));

        // A pipe from an earlier call is kept. O_CLOEXEC keeps both ends out of programs this
        // process starts.
        if (framePipe[0] < 0 && ::pipe2 (framePipe, O_NONBLOCK | O_CLOEXEC) != 0)
            framePipe[0] = framePipe[1] = -1;

        refreshLocalTimeOffset();

        // The first backtrace() loads the unwinder, which allocates: do it now, not in the handler.
        void* warmUp[4];
        ::backtrace (warmUp, 4);

        // Comes last, so that the handler's first run finds everything above in place.
        juce::SystemStats::setApplicationCrashHandler (writeCrashBacktrace);
    }

    void writeCrashBacktrace (void*)
    {
        if (crashLogPath[0] != 0)
        {
            const auto fd = ::open (crashLogPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (fd >= 0)
            {
                char header[96];
                const auto length = formatCrashHeader (std::time (nullptr), localTimeOffsetSeconds.load(), header, sizeof (header));
                writeAll (fd, header, length);
                writeBacktrace (fd);
                writeAll (fd, "\r\n", 2);
                ::close (fd);
            }
        }

        // Runs even if the log could not be opened, and after it, since writeNow() may wait
        // seconds for a promised copy.
        if (const auto* copy = emergencySave.load())
            copy->writeNow();
    }

    juce::File recoveryFile()
    {
        return AppBrand::appDataRoot().getChildFile (kRecoveryFileName);
    }

    void setEmergencySave (const CrashSaveCopy* copy) noexcept
    {
        emergencySave = copy;
    }

    void clearEmergencySave (const CrashSaveCopy* copy) noexcept
    {
        // Clears only on a match, so destroying an older copy leaves a newer registration
        // standing.
        emergencySave.compare_exchange_strong (copy, nullptr);
    }
}
