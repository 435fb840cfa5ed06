/*
 * Runs a row of effect plug-ins over an audio buffer and lets the message thread swap that row
 * while blocks run. setChain builds a complete new chain, preparing plug-ins where needed, and
 * only then publishes it. process reads the published chain in place, while the methods that
 * inspect or adjust slots work on a copy from current(). Such a copy shares its Slot objects with
 * the published chain, so a bypass flag set through it reaches the audio thread. prepare stores
 * the rate and block size that later setChain calls compare against.
 */
#include "audio/PluginChain.h"

#include <algorithm>

namespace
{
    constexpr double kTailSeconds = 4.0;

    void logPrepareFailure (const HostedPlugin& plugin, const juce::String& error)
    {
        juce::Logger::writeToLog ("TrackProcessor: FX prepareToPlay threw for " + plugin.getName() + " - disabling slot"
                                  + (error.isNotEmpty() ? ": " + error : juce::String (".")));
    }
}

PluginChain::PluginChain() = default;

PluginChain::~PluginChain() = default;

PluginChain::Slots PluginChain::current() const
{
    // Stays empty when nothing has been published yet. Copying the shared pointers keeps each slot
    // alive for the caller even if another chain is installed meanwhile.
    Slots chain;
    slots.readCurrent ([&] (const Slots* value) { if (value != nullptr) chain = *value; });
    return chain;
}

void PluginChain::prepare (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    for (const auto& slot : current())
    {
        if (slot->plugin == nullptr || slot->plugin->hasFailed())
            continue;
        juce::String error;
        if (! slot->plugin->prepare (sampleRate, blockSize, error))
            logPrepareFailure (*slot->plugin, error);
    }
}

void PluginChain::release()
{
    for (const auto& slot : current())
        if (slot->plugin != nullptr)
            slot->plugin->release();
}

void PluginChain::process (juce::AudioBuffer<float>& buffer)
{
    // The scope has to span the whole loop, since the slots are used here without a copy.
    const RealtimeSnapshot<Slots>::ReadScope chain (slots);
    if (! chain)
        return;

    for (const auto& slot : *chain.get())
        if (slot->plugin != nullptr && ! slot->bypassed.load())
            slot->plugin->processEffect (buffer);   // a plug-in that throws fails alone; the chain goes on
}

void PluginChain::setChain (std::vector<std::shared_ptr<HostedPlugin>> plugins, const std::vector<bool>& bypassFlags)
{
    Slots next;
    for (size_t i = 0; i < plugins.size(); ++i)
    {
        auto slot = std::make_shared<Slot>();
        slot->plugin = std::move (plugins[i]);
        // Flags may be fewer than plug-ins: with three plug-ins and the flags { true }, slot 0
        // starts bypassed and slots 1 and 2 active.
        slot->bypassed = i < bypassFlags.size() && bypassFlags[i];

        auto& plugin = slot->plugin;
        // A plug-in already prepared for this rate and block size is left alone, so one carried
        // over from the current chain is not prepared again while a block may be running it.
        if (plugin != nullptr && ! plugin->hasFailed()
             && (plugin->getPreparedRate() != sampleRate || plugin->getPreparedBlockSize() != blockSize))
        {
            configureFxPluginBuses (plugin->getInstance());
            juce::String error;
            if (! plugin->prepare (sampleRate, blockSize, error))
                logPrepareFailure (*plugin, error);
        }
        next.push_back (std::move (slot));
    }

    slots.publish ([&] (Slots& slot, const Slots*) { slot = std::move (next); });
    slots.clearStaleSlots ([] (Slots& slot) { slot.clear(); });
}

void PluginChain::setBypass (int index, bool bypassed)
{
    const auto chain = current();
    if (index >= 0 && index < (int) chain.size())
        chain[(size_t) index]->bypassed = bypassed;
}

std::shared_ptr<HostedPlugin> PluginChain::getSlot (int index) const
{
    const auto chain = current();
    return index >= 0 && index < (int) chain.size() ? chain[(size_t) index]->plugin : nullptr;
}

bool PluginChain::isBypassed (int index) const
{
    const auto chain = current();
    return index >= 0 && index < (int) chain.size() && chain[(size_t) index]->bypassed.load();
}

int PluginChain::getNumSlots() const
{
    return (int) current().size();
}

bool PluginChain::isSlotFailed (int index) const
{
    const auto plugin = getSlot (index);
    return plugin != nullptr && plugin->hasFailed();
}

void PluginChain::deliverFailureReports()
{
    juce::String what;
    for (const auto& slot : current())
        if (slot->plugin != nullptr && slot->plugin->takeFailure (what))
            juce::Logger::writeToLog ("TrackProcessor: FX plugin threw during processBlock - disabling slot: " + slot->plugin->getName()
                                      + (what.isNotEmpty() ? ": " + what : juce::String()));
}

double PluginChain::tailSecondsFor (int numSlots) noexcept
{
    // Not multiplied by the count: one slot and eight slots both give 4.0.
    return numSlots > 0 ? kTailSeconds : 0.0;
}
