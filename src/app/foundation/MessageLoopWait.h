#pragma once

/** Turns of the message loop that sleep while there is nothing to deliver. The framework's own
    runDispatchLoopUntil looks again every millisecond, which costs a thread that waits in it
    several per cent of a processor and a thousand wake-ups a second on a busy machine. Message
    thread only. */
namespace MessageLoopWait
{
    /** Delivers what the message loop has ready; with nothing ready, sleeps until one of the
        loop's files (posted calls and timers, the X connection) has something and delivers that,
        or until maxWaitMs passed. True when something was delivered. Once the program was asked
        to quit, the loop delivers nothing more (as the framework's does) and this only sleeps. */
    bool runReadyOrWait (int maxWaitMs);

    /** Runs the message loop for `ms` as runReadyOrWait does. */
    void runFor (int ms);
}
