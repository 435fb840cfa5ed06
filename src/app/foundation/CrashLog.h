#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <ctime>

class CrashSaveCopy;

// What the program leaves behind when it dies of a fatal signal: a dated backtrace appended to
// "brindlestave-crash.log" in the data folder, then the registered copy of the open song. The
// handler runs inside the signal handler on the crashing thread, so everything it needs (paths, a
// pipe, the local time offset) is prepared beforehand and it only makes system calls.
namespace CrashLog
{
    inline constexpr const char* kCrashLogName = "brindlestave-crash.log";
    inline constexpr const char* kRecoveryFileName = "brindlestave-crash-recovery.tesk";

    /** The file the open song is written to when the program crashes (in the data folder). */
    juce::File recoveryFile();

    /** Prepares the handler and installs it as JUCE's application crash handler. Message thread, once. */
    void install();

    /** The crash handler (JUCE passes the signal number, which is ignored). Async-signal-safe. */
    void writeCrashBacktrace (void*);

    /** The copy a crash writes after its backtrace (the live one registers itself); null for none.
        Any thread. */
    void setEmergencySave (const CrashSaveCopy* copy) noexcept;
    /** Forgets `copy` if it is the registered one. */
    void clearEmergencySave (const CrashSaveCopy* copy) noexcept;

    /** Re-reads the local time offset the handler uses to date its block (daylight saving may have
        changed since install). Message thread. */
    void refreshLocalTimeOffset();

    /** Writes "==== Crash <day> <Mon> <year> <h>:<mm>:<ss>am|pm ====\r\n" for the instant
        utcSeconds shifted by offsetSeconds, in the form of JUCE's Time::toString (date, time and
        seconds on the 12-hour clock). Returns the length written (0 when the buffer is too small).
        Allocates nothing. */
    std::size_t formatCrashHeader (std::time_t utcSeconds, long offsetSeconds, char* buffer, std::size_t bufferSize) noexcept;
}
