#pragma once

#include <atomic>
#include <thread>
#include <sys/types.h>

/** Starves the window manager of the test's own display (the openbox that support/own-display.sh
    starts) as a busy machine does, by stopping its process: while it is stopped, every request
    the program sends it (to take in, place or size a window) waits, and it carries them out
    together once it runs again. It runs again when this ends. */
class StarvedWindowManager
{
public:
    /** Finds the display's window manager; isFound() is false without one. */
    StarvedWindowManager();
    ~StarvedWindowManager();

    bool isFound() const { return process > 0; }

    /** Stops it until resume(). */
    void stop();
    void resume();

    /** Stops it and lets it run again in turns on a thread of its own, each `stoppedMs` stopped
        and `runningMs` running, until resume(). */
    void starve (int stoppedMs, int runningMs);

private:
    void endTurns();

    pid_t process = 0;
    std::atomic<bool> turning { false };
    std::thread turns;
};
