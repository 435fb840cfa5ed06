/*
 * Turns an effect slot into a plug-in instance by resolving its id, creating the instance and
 * restoring its state. The outcome is moved along before or after each step, so whichever step
 * returns early or throws leaves the matching value behind.
 */
#include "audio/EffectSlotLoad.h"

#include "audio/PluginHost.h"

EffectSlotLoad EffectSlotLoad::load (PluginHost& host, const TrackFxSlot& slot, double sampleRate, int blockSize)
{
    EffectSlotLoad result;
    try
    {
        juce::PluginDescription description;
        // Returns with the default outcome, notFound, and without an identifier or name.
        if (! host.resolvePluginDescription (slot.pluginId, description, {}) || description.isInstrument)
            return result;

        result.identifier = description.createIdentifierString().trim();
        result.name = description.name;
        result.instance = host.loadPlugin (description, sampleRate, blockSize, result.detail);
        if (result.instance == nullptr)
        {
            result.outcome = Outcome::failedToLoad;
            return result;
        }

        result.outcome = Outcome::loaded;
        if (slot.state.getSize() > 0)
        {
            // Set ahead of the call so that, if it throws, the handlers below find this value,
            // leave it in place and the instance is kept.
            result.outcome = Outcome::stateNotRestored;
            result.instance->setStateInformation (slot.state.getData(), (int) slot.state.getSize());
            result.outcome = Outcome::loaded;
        }
    }
    catch (const std::exception& e)
    {
        result.detail = e.what();
        if (result.outcome != Outcome::stateNotRestored)
            result.outcome = Outcome::threw;
    }
    catch (...)
    {
        result.detail.clear();
        if (result.outcome != Outcome::stateNotRestored)
            result.outcome = Outcome::threw;
    }

    if (result.outcome == Outcome::threw)
        result.instance.reset();
    return result;
}
