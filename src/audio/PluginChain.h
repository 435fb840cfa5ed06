#pragma once

#include "audio/HostedPlugin.h"
#include "audio/RealtimeSnapshot.h"

#include <atomic>
#include <memory>
#include <vector>

/** The effect-plug-in stage of a channel strip (and of the master bus): a chain of slots, each an
    effect plug-in or an empty place that keeps the later slots in position.

    The chain reaches the audio thread as a published value (see RealtimeSnapshot): installing a
    new chain never makes a block wait or skip the chain, and the old chain is let go on the
    message thread once the audio thread has left it. Failures are flagged by each plug-in (see
    HostedPlugin) and reported on the message thread; a slot whose plug-in failed is skipped from
    then on. Bypass is a flag of each slot that takes effect from the next block. */
class PluginChain
{
public:
    PluginChain();
    ~PluginChain();

    /** No block running: prepares every plug-in for the rate and block size (one that throws is
        failed and logged). */
    void prepare (double sampleRate, int blockSize);
    void release();

    /** Audio thread: every slot in order that has a plug-in and is neither bypassed nor failed. */
    void process (juce::AudioBuffer<float>& buffer);

    /** Message thread: installs a chain, one slot per plug-in (null for an empty place), bypassed
        as the flags say (false past their end). Plug-ins not yet prepared for the chain's rate are
        given their buses and prepared first; one that throws there stays in its slot, failed. */
    void setChain (std::vector<std::shared_ptr<HostedPlugin>> plugins, const std::vector<bool>& bypassFlags);
    void clear()                                    { setChain ({}, {}); }

    /** Message thread. Out-of-range indices change nothing and read as absent. */
    void setBypass (int index, bool bypassed);
    std::shared_ptr<HostedPlugin> getSlot (int index) const;
    bool isBypassed (int index) const;
    int getNumSlots() const;
    bool isSlotFailed (int index) const;

    /** Message thread: logs the failures flagged since the last call. */
    void deliverFailureReports();

    /** See tailSecondsFor. */
    double getTailSeconds() const                   { return tailSecondsFor (getNumSlots()); }
    /** 4 s for a chain of any slots (bypassed or not, loaded or not), 0 for none: effect plug-ins
        do not tell reliably how long they ring. */
    static double tailSecondsFor (int numSlots) noexcept;

private:
    struct Slot
    {
        std::shared_ptr<HostedPlugin> plugin;
        std::atomic<bool> bypassed { false };
    };
    using Slots = std::vector<std::shared_ptr<Slot>>;

    /** The published chain for reading on the message thread. */
    Slots current() const;

    RealtimeSnapshot<Slots> slots;
    double sampleRate = 44100.0;
    int blockSize = 512;

    JUCE_DECLARE_NON_COPYABLE (PluginChain)
};
