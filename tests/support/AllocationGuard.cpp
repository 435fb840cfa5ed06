/*
 * Counts the allocations and releases of threads marked as running the audio callback, makes a
 * chosen allocation fail on request, and tallies the bytes each thread holds. The replaced C++ and
 * C entry points report to shared helpers and get their memory from glibc's internal functions,
 * which keeps them from calling themselves. Marking, arming and the byte tally are per thread,
 * while the violation count and the first size are atomics shared by the process.
 * ScopedAudioThread compares that count at its start and end; ScopedAllocationFailure arms a
 * countdown that only the throwing forms of operator new consult.
 */
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

// glibc's own allocator entry points: the replacements below count and then delegate to them.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
    std::size_t malloc_usable_size (void*) noexcept;   // the size of a block as the allocator counts it
}

namespace
{
    // A depth rather than a flag, so the end of an inner scope leaves the outer one in force.
    // These thread-locals start from constants, so using them inside malloc runs no initialiser
    // that could allocate.
    thread_local int audioThreadDepth = 0;
    // Can go negative on a thread that releases blocks allocated elsewhere.
    thread_local long long bytesHeld = 0;   // allocated less released, on this thread
    std::atomic<long> violations { 0 };
    std::atomic<std::size_t> firstSize { 0 };

    // With BRINDLESTAVE_ABORT_ON_AUDIO_ALLOCATION set, a violation aborts so that a debugger shows
    // the allocating call.
    const bool abortOnViolation = std::getenv ("BRINDLESTAVE_ABORT_ON_AUDIO_ALLOCATION") != nullptr;

    /** The memory a block takes, as the allocator counts it. */
    void noteHeld (void* memory, bool released) noexcept
    {
        // The usable size is used because a release knows only the pointer, not the size once
        // requested. Both directions read the same figure, so a block allocated and released on
        // one thread nets to zero. The block must still be alive here.
        if (memory != nullptr)
            bytesHeld += (released ? -1 : 1) * (long long) malloc_usable_size (memory);
    }

    void noteViolation (std::size_t size) noexcept
    {
        if (audioThreadDepth == 0)
            return;

        // fetch_add returns the previous count, so only the first violation of the process stores
        // its size. Releases pass 0.
        if (violations.fetch_add (1) == 0)
            firstSize.store (size);

        if (abortOnViolation)
            std::abort();
    }

    // The armed allocation failure of this thread: 0 when none is armed.
    thread_local long allocationsUntilFailure = 0;
    thread_local long allocationsSeenArmed = 0;
    thread_local bool armedFailureCame = false;

    void failWhenArmed()
    {
        if (allocationsUntilFailure <= 0)
            return;
        ++allocationsSeenArmed;
        // With failAt 3, two allocations take the countdown to 2 and 1 and succeed; the third
        // reaches 0 and throws. Later ones return at the check above, so allocationsSeenArmed
        // stops at 3.
        if (--allocationsUntilFailure == 0)
        {
            armedFailureCame = true;
            throw std::bad_alloc();
        }
    }

    void* newOrThrow (std::size_t size)
    {
        // Comes before the armed failure, so an allocation chosen to fail still counts as a
        // violation.
        noteViolation (size);
        failWhenArmed();

        for (;;)
        {
            // operator new must return a non-null pointer even for size 0, hence the request for
            // one byte.
            if (auto* memory = __libc_malloc (size == 0 ? 1 : size))
            {
                noteHeld (memory, false);
                return memory;
            }

            // The standard's retry rule: an installed handler may free memory, after which the
            // loop tries again; without a handler the failure is final.
            if (auto handler = std::get_new_handler())
                handler();
            else
                throw std::bad_alloc();
        }
    }

    void* newAligned (std::size_t size, std::align_val_t alignment)
    {
        noteViolation (size);
        failWhenArmed();

        if (auto* memory = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        {
            noteHeld (memory, false);
            return memory;
        }

        throw std::bad_alloc();
    }

    void release (void* memory) noexcept
    {
        // Deleting or freeing null releases nothing, so it must not count as a violation.
        if (memory == nullptr)
            return;

        noteViolation (0);
        // Has to precede the free, since the size is read from the block.
        noteHeld (memory, true);
        __libc_free (memory);
    }
}

namespace AllocationGuard
{
    ScopedAudioThread::ScopedAudioThread()
        : violationsAtStart (violations.load())
    {
        ++audioThreadDepth;
    }

    ScopedAudioThread::~ScopedAudioThread()
    {
        // Lowered before reporting: building the failure message allocates, and would itself count
        // as a violation on a thread still marked.
        --audioThreadDepth;

        const auto added = violations.load() - violationsAtStart;
        // Only the outermost scope reports. It started before the nested ones, so its difference
        // includes their violations and they are reported once.
        if (audioThreadDepth == 0 && added > 0)
            ADD_FAILURE() << added << " allocations or releases on a thread marked as in the audio"
                          << " callback (first allocation size " << firstSize.load() << " bytes)";
    }

    ScopedAllocationFailure::ScopedAllocationFailure (long failAt)
    {
        allocationsSeenArmed = 0;
        armedFailureCame = false;
        // Arming comes last, after the results of an earlier scope are cleared. Values below 1
        // become 1, because 0 means unarmed; a sanitizer build stays at 0.
        allocationsUntilFailure = isCounting() ? std::max (1L, failAt) : 0;
    }

    // Disarms a countdown that was never reached, which would otherwise throw somewhere later on
    // this thread. The two results stay readable until the next arming, but only on the thread
    // that armed.
    ScopedAllocationFailure::~ScopedAllocationFailure()   { allocationsUntilFailure = 0; }
    long ScopedAllocationFailure::allocationsSeen() const { return allocationsSeenArmed; }
    bool ScopedAllocationFailure::failed() const          { return armedFailureCame; }

    long violationCount() { return violations.load(); }
    std::size_t firstViolationSize() { return firstSize.load(); }
    long long bytesHeldByThisThread() { return bytesHeld; }
}

// A sanitizer brings its own allocator, which these replacements would bypass: there the guard
// counts nothing, and the tests that use it run for the sanitizer's sake.
#if ! BRINDLESTAVE_SANITIZER_BUILD

// C++ allocation: JUCE's objects and the standard containers.
void* operator new (std::size_t size)                                    { return newOrThrow (size); }
void* operator new[] (std::size_t size)                                  { return newOrThrow (size); }
void* operator new (std::size_t size, std::align_val_t alignment)        { return newAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment)      { return newAligned (size, alignment); }

// The nothrow forms skip the armed failure and the handler loop: they report, try once and hand a
// null result to the caller. noteHeld ignores null.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteViolation (size);
    auto* memory = __libc_malloc (size == 0 ? 1 : size);
    noteHeld (memory, false);
    return memory;
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteViolation (size);
    auto* memory = __libc_malloc (size == 0 ? 1 : size);
    noteHeld (memory, false);
    return memory;
}

void operator delete (void* memory) noexcept                             { release (memory); }
void operator delete[] (void* memory) noexcept                           { release (memory); }
void operator delete (void* memory, std::size_t) noexcept                { release (memory); }
void operator delete[] (void* memory, std::size_t) noexcept              { release (memory); }
void operator delete (void* memory, const std::nothrow_t&) noexcept      { release (memory); }
void operator delete[] (void* memory, const std::nothrow_t&) noexcept    { release (memory); }
// Size and alignment can be ignored in these forms, because glibc frees a memalign block from its
// pointer alone, like any other.
void operator delete (void* memory, std::align_val_t) noexcept           { release (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept         { release (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept   { release (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { release (memory); }

// C allocation: JUCE's HeapBlock (behind Array, MidiBuffer and AudioBuffer) uses malloc directly.
extern "C"
{
    void* malloc (std::size_t size)
    {
        noteViolation (size);
        auto* memory = __libc_malloc (size);
        noteHeld (memory, false);
        return memory;
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        // The product only feeds the report; glibc receives both factors and checks their overflow
        // itself.
        noteViolation (count * size);
        auto* memory = __libc_calloc (count, size);
        noteHeld (memory, false);
        return memory;
    }

    void* realloc (void* memory, std::size_t size)
    {
        noteViolation (size);
        // The old block is taken off first, as its size cannot be read once realloc has moved or
        // freed it. Growing a block of 24 usable bytes to one of 104 gives -24 + 104 = +80. On
        // failure the old block is added back, for a net 0; with size 0 and a null result, it
        // stays taken off.
        noteHeld (memory, true);
        auto* moved = __libc_realloc (memory, size);
        // A failed realloc keeps the old block.
        noteHeld (moved != nullptr || size == 0 ? moved : memory, false);
        return moved;
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        noteViolation (size);
        auto* memory = __libc_memalign (alignment, size);
        noteHeld (memory, false);
        return memory;
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteViolation (size);
        auto* memory = __libc_memalign (alignment, size);
        noteHeld (memory, false);
        return memory;
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept   // as the C library declares it
    {
        noteViolation (size);
        *result = __libc_memalign (alignment, size);
        noteHeld (*result, false);
        return *result != nullptr ? 0 : ENOMEM;
    }

    void free (void* memory)
    {
        release (memory);
    }
}

#endif
