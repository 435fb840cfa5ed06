#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

/** One worker thread that destroys what it is handed, in the order handed over, none dropped:
    freeing a large value (a song of millions of notes, its undo history) costs as many frees as it
    holds pieces, which the window's thread must not spend. Destruction waits until everything
    handed over is gone. A value handed over must be safe to destroy on another thread: nothing in
    it may still be reached by the thread that handed it over. Any thread may hand values over. */
class Reaper
{
public:
    Reaper();
    ~Reaper();

    /** Takes the value; it is destroyed on the worker, or here when there is no memory left to
        hand it over. */
    template <typename Value>
    void dispose (Value&& value) noexcept
    {
        try
        {
            post (std::make_unique<Held<std::decay_t<Value>>> (std::forward<Value> (value)));
        }
        catch (...)
        {
        }
    }

    /** Blocks until everything handed over so far is destroyed. */
    void waitUntilIdle();

private:
    struct Piece
    {
        virtual ~Piece() = default;
    };

    template <typename Value>
    struct Held final : Piece
    {
        explicit Held (Value&& v) : value (std::move (v)) {}
        Value value;
    };

    void post (std::unique_ptr<Piece> piece);
    void run();

    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::unique_ptr<Piece>> waiting;   // guarded by lock
    bool busy = false;                            // guarded by lock
    bool stopping = false;                        // guarded by lock
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE (Reaper)
};
