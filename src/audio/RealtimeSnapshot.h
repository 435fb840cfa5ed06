#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

/** A value published by other threads and read by the audio thread without a lock or a wait.

    Three slots: writers fill a slot that is neither the current one nor the one the reader holds,
    then make it current; the reader marks the slot it takes and checks that it is still current,
    so a writer never touches a slot while the reader uses it. Old values are destroyed by writers,
    never by the reader. There is one reader (the audio thread); writers are serialised. */
template <typename T>
class RealtimeSnapshot
{
public:
    /** Writer: fill (T& slot, const T* current) writes the next value into a free slot (current is
        the value published last, or null), which then becomes current. */
    template <typename Fill>
    void publish (Fill&& fill)
    {
        const std::lock_guard<std::mutex> guard (writerMutex);
        const auto current = active.load();
        const auto slot = freeSlot (current, held.load());
        fill (slots[(size_t) slot], current >= 0 ? &slots[(size_t) current] : nullptr);
        active.store (slot);
    }

    /** Writer: the value published last (null before the first), for reading under the writer
        lock; the reader may be reading it at the same time. */
    template <typename Read>
    void readCurrent (Read&& read) const
    {
        const std::lock_guard<std::mutex> guard (writerMutex);
        const auto current = active.load();
        read (current >= 0 ? &slots[(size_t) current] : nullptr);
    }

    /** Writer: waits until the reader has let go of every value but the current one, then calls
        clear (T&) on each of those slots, so their contents end on this thread. */
    template <typename Clear>
    void clearStaleSlots (Clear&& clear)
    {
        const std::lock_guard<std::mutex> guard (writerMutex);
        const auto current = active.load();

        // The reader only ever takes the current slot, so once it holds no other one it never will.
        for (auto h = held.load(); h >= 0 && h != current; h = held.load())
            std::this_thread::sleep_for (std::chrono::microseconds (200));

        for (int i = 0; i < numSlots; ++i)
            if (i != current)
                clear (slots[(size_t) i]);
    }

    bool hasValue() const { return active.load() >= 0; }

    /** Reader (audio thread): the current value for the lifetime of the scope, null before the
        first publication. Never waits. */
    class ReadScope
    {
    public:
        explicit ReadScope (RealtimeSnapshot& source) : owner (source)
        {
            for (;;)
            {
                const auto slot = owner.active.load();
                if (slot < 0)
                    return;

                owner.held.store (slot);
                if (owner.active.load() == slot)
                {
                    value = &owner.slots[(size_t) slot];
                    return;
                }
            }
        }

        ~ReadScope() { owner.held.store (-1); }

        ReadScope (const ReadScope&) = delete;
        ReadScope& operator= (const ReadScope&) = delete;

        T* get() const noexcept         { return value; }
        T* operator->() const noexcept  { return value; }
        explicit operator bool() const noexcept { return value != nullptr; }

    private:
        RealtimeSnapshot& owner;
        T* value = nullptr;
    };

private:
    static constexpr int numSlots = 3;

    static int freeSlot (int current, int heldSlot)
    {
        for (int i = 0; i < numSlots; ++i)
            if (i != current && i != heldSlot)
                return i;
        return 0;   // unreachable: at most two of three slots are taken
    }

    std::array<T, numSlots> slots {};
    std::atomic<int> active { -1 };
    std::atomic<int> held { -1 };
    mutable std::mutex writerMutex;
};
