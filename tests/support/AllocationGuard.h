#pragma once

#include <cstddef>

/** The test binary replaces the global operator new and delete. While a thread is marked as
    running the audio callback, every allocation or release on it is counted as a violation, so a
    test fails when real-time code allocates. The program itself is not affected. In a sanitizer
    build (which has its own allocator) nothing is replaced and nothing is counted. */
namespace AllocationGuard
{
    /** Marks the calling thread as "in audio callback" for the lifetime of the object and fails
        the current test when that thread allocated or freed memory meanwhile. Nesting is allowed. */
    class ScopedAudioThread
    {
    public:
        ScopedAudioThread();
        ~ScopedAudioThread();

        ScopedAudioThread (const ScopedAudioThread&) = delete;
        ScopedAudioThread& operator= (const ScopedAudioThread&) = delete;

    private:
        long violationsAtStart;
    };

    /** While it exists, the `failAt`-th allocation of the calling thread (counting from 1) throws
        std::bad_alloc, once: a passing shortage of memory at a chosen point. Nothing fails in a
        sanitizer build. */
    class ScopedAllocationFailure
    {
    public:
        explicit ScopedAllocationFailure (long failAt);
        ~ScopedAllocationFailure();

        /** The allocations of this thread seen while armed, and whether the chosen one came. */
        long allocationsSeen() const;
        bool failed() const;

        ScopedAllocationFailure (const ScopedAllocationFailure&) = delete;
        ScopedAllocationFailure& operator= (const ScopedAllocationFailure&) = delete;
    };

    /** False in a sanitizer build, where nothing is counted. */
    constexpr bool isCounting()
    {
       #if BRINDLESTAVE_SANITIZER_BUILD
        return false;
       #else
        return true;
       #endif
    }

    /** Allocations and releases counted on marked threads since the process started. */
    long violationCount();

    /** Size of the first allocation counted as a violation (0 when none or a release). */
    std::size_t firstViolationSize();

    /** The bytes of the blocks the calling thread allocated less those it released, since it
        started (a block released on another thread stays counted here). */
    long long bytesHeldByThisThread();
}
