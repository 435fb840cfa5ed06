/*
 * Runs destructors on one worker thread fed by a locked queue. post appends a piece and signals;
 * run takes one piece at a time and destroys it with the lock released. The destructor sets
 * stopping and joins, and run returns only once the queue is empty.
 */
#include "app/foundation/Reaper.h"

// worker is declared last, so the lock, queue and flags exist before run starts.
Reaper::Reaper()
    : worker ([this] { run(); })
{
}

Reaper::~Reaper()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }
    changed.notify_all();
    worker.join();
}

void Reaper::post (std::unique_ptr<Piece> piece)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        waiting.push_back (std::move (piece));
    }
    // waitUntilIdle callers wait on the same condition variable, so waking just one thread could
    // miss the worker.
    changed.notify_all();
}

void Reaper::waitUntilIdle()
{
    std::unique_lock<std::mutex> guard (lock);
    changed.wait (guard, [this] { return waiting.empty() && ! busy; });
}

void Reaper::run()
{
    juce::Thread::setCurrentThreadName ("Reaper");
    std::unique_lock<std::mutex> guard (lock);
    for (;;)
    {
        changed.wait (guard, [this] { return stopping || ! waiting.empty(); });
        if (waiting.empty())
            return;   // stopping, with nothing left

        auto piece = std::move (waiting.front());
        waiting.pop_front();
        // Marks the piece that has left the queue but still lives, so waitUntilIdle cannot return
        // early.
        busy = true;
        guard.unlock();
        piece.reset();
        guard.lock();
        busy = false;
        changed.notify_all();
    }
}
