// AudioEngine: giving every track its channel strip with its instrument and effect plug-ins,
// keeping what did not change playing, and the master effect chain.
#include "audio/AudioEngine.h"

#include "audio/EffectSlotLoad.h"
#include "audio/PluginHost.h"

#include <optional>

namespace
{
    struct Chain
    {
        std::vector<std::shared_ptr<HostedPlugin>> plugins;
        std::vector<bool> bypass;
    };

    bool namesProgram (const MusicInstrument& instrument)
    {
        return instrument.pluginProgramIndex >= 0 || instrument.pluginProgramName.isNotEmpty();
    }

    bool isCurrentProgram (juce::AudioPluginInstance& instance, const MusicInstrument& instrument)
    {
        const auto current = instance.getCurrentProgram();
        if (instrument.pluginProgramIndex >= 0)
            return current == instrument.pluginProgramIndex;

        const auto currentName = instance.getNumPrograms() > 0 ? instance.getProgramName (current).trim() : juce::String();
        return currentName.equalsIgnoreCase (instrument.pluginProgramName);
    }

    void selectStoredProgram (PluginHost& host, juce::AudioPluginInstance& instance, MusicInstrument& instrument)
    {
        int appliedIndex = -1;
        juce::String appliedName, error;
        host.applyProgramSelection (instance, instrument.pluginProgramIndex, instrument.pluginProgramName,
                                    appliedIndex, appliedName, error);
        if (appliedIndex >= 0)
        {
            instrument.pluginProgramIndex = appliedIndex;
            instrument.pluginProgramName = appliedName;
        }
    }

    /** The plug-in a strip may keep for a record: the same plug-in, loaded from the same saved state. */
    bool loadedFrom (const HostedPlugin& plugin, const juce::String& identifier, const juce::MemoryBlock& state)
    {
        return plugin.getIdentifier().equalsIgnoreCase (identifier) && plugin.getSavedState() == state;
    }

    /** The plug-ins of a chain of effect slots, one place per slot (empty where a plug-in is
        missing or failed, so later slots keep their positions). A slot keeps the running instance
        of the same plug-in and saved state from `running` (each instance once); the others load.
        A slot whose plug-in throws is left empty and logged. Slot ids become the plug-ins'
        identifier strings. */
    Chain loadEffectSlots (PluginHost& host, std::vector<TrackFxSlot>& slots, const PluginChain& running,
                           double sampleRate, int blockSize, const std::optional<juce::String>& trackName)
    {
        using Outcome = EffectSlotLoad::Outcome;
        std::vector<std::shared_ptr<HostedPlugin>> available;
        for (int i = 0; i < running.getNumSlots(); ++i)
            available.push_back (running.getSlot (i));

        Chain chain;
        for (size_t i = 0; i < slots.size(); ++i)
        {
            auto& slot = slots[i];
            chain.bypass.push_back (slot.bypass);

            const auto kept = std::find_if (available.begin(), available.end(), [&] (const auto& plugin)
            {
                return plugin != nullptr && loadedFrom (*plugin, slot.pluginId.trim(), slot.state);
            });
            if (kept != available.end())
            {
                chain.plugins.push_back (std::move (*kept));
                continue;
            }

            auto loaded = EffectSlotLoad::load (host, slot, sampleRate, blockSize);
            if (loaded.identifier.isNotEmpty())
                slot.pluginId = loaded.identifier;

            if (loaded.outcome == Outcome::notFound)
            {
                juce::Logger::writeToLog (trackName.has_value()
                         ? "FX plugin not found for track '" + *trackName + "' (pluginId: " + slot.pluginId + ")."
                         : "Master FX plugin not found (pluginId: " + slot.pluginId + ").");
            }
            else if (loaded.outcome == Outcome::stateNotRestored || loaded.outcome == Outcome::threw)
            {
                loaded.instance.reset();
                juce::Logger::writeToLog ((trackName.has_value() ? "Failed to load FX plugin for track '" + *trackName + "'"
                                            : juce::String ("Failed to load master FX plugin"))
                     + " in slot " + juce::String ((int) i)
                     + (loaded.detail.isNotEmpty() ? ": " + loaded.detail : juce::String (" (unknown error).")));
            }

            chain.plugins.push_back (loaded.instance != nullptr
                                         ? std::make_shared<HostedPlugin> (std::move (loaded.instance), slot.pluginId.trim(), slot.state)
                                         : nullptr);
        }
        return chain;
    }

    /** Installs the chain unless the strip already runs exactly these plug-ins; then only the
        bypass flags follow. */
    void installChain (PluginChain& target, Chain chain)
    {
        bool same = target.getNumSlots() == (int) chain.plugins.size();
        for (int i = 0; same && i < target.getNumSlots(); ++i)
            same = target.getSlot (i) == chain.plugins[(size_t) i];

        if (! same)
        {
            target.setChain (std::move (chain.plugins), chain.bypass);
            return;
        }
        for (size_t i = 0; i < chain.bypass.size(); ++i)
            target.setBypass ((int) i, chain.bypass[i]);
    }
}

//==============================================================================
void AudioEngine::offerStrips (std::vector<std::shared_ptr<TrackProcessor>> built, double rate, int blockSize)
{
    offeredStrips = std::move (built);
    offeredStripsRate = rate;
    offeredStripsBlockSize = blockSize;
}

void AudioEngine::rebuildTrackProcessors (MusicProject& project)
{
    updateProjectSnapshot (project);
    // Until this rebuild is done the strips hold plug-ins of no one song.
    stripsBuiltFor = 0;

    const auto hosting = pluginHostingEnabled.load() && pluginHost != nullptr;
    const auto rate = sampleRate.load();
    auto previous = currentStrips();
    StripList next;

    for (size_t i = 0; i < project.tracks.size(); ++i)
    {
        auto& track = project.tracks[i];

        // A track keeps its strip: its instrument, its voices and its effects' tails play on.
        std::shared_ptr<TrackProcessor> strip;
        const auto servesTrack = [&track] (const auto& candidate) { return candidate != nullptr && candidate->getTrackId() == track.id; };
        if (const auto kept = std::find_if (previous.begin(), previous.end(), servesTrack); kept != previous.end())
        {
            strip = std::move (*kept);
        }
        else if (const auto offered = std::find_if (offeredStrips.begin(), offeredStrips.end(), servesTrack);
                 offered != offeredStrips.end() && offeredStripsRate == rate && offeredStripsBlockSize == deviceBlockSize)
        {
            strip = std::move (*offered);
        }
        else
        {
            strip = std::make_shared<TrackProcessor> (track.id);
            strip->prepareToPlay (rate, deviceBlockSize);
        }

        strip->setMuted (track.muted);
        strip->setSoloed (track.solo);
        strip->setMixSettings (track);
        strip->setWantsPlugin (track.instrument.isPlugin());

        if (hosting && track.instrument.namesPlugin())
        {
            updateInstrument (*strip, track);
        }
        else
        {
            if (hosting && track.instrument.isPlugin())
                juce::Logger::writeToLog ("Plugin not found for track '" + track.name + "' (pluginId: " + track.instrument.pluginId.trim() + ")"
                                          + juce::String::fromUTF8 (" — falling back to Built-in Synth."));
            if (strip->getInstrument().hasPlugin())
                strip->getInstrument().setPlugin (nullptr);
        }

        strip->setBuiltInSynthProgramFor (track);

        if (hosting)
            installChain (strip->getPluginChain(), loadEffectSlots (*pluginHost, track.fxChain, strip->getPluginChain(),
                                                                    rate, deviceBlockSize, track.name));
        else if (strip->getPluginChain().getNumSlots() > 0)
            strip->getPluginChain().clear();

        strip->onRuntimeFallback = [this, index = (int) i] (const juce::String& message)
        {
            if (onTrackPluginFallback)
                onTrackPluginFallback (index, message);
        };
        next.push_back (std::move (strip));
    }

    offeredStrips.clear();   // offered for this rebuild only
    strips.publish ([&] (StripList& slot, const StripList*) { slot = std::move (next); });
    songOfStrips.store (project.getIdentity());
    // Once the audio thread has let go of the earlier lists, the strips of tracks that left end
    // here, on this thread.
    strips.clearStaleSlots ([] (StripList& slot) { slot.clear(); });

    for (auto& left : previous)
        if (left != nullptr)
            left->releaseResources();
    previous.clear();
    stripsBuiltFor = project.getIdentity();

    rebuildMasterFxChain (project);
}

void AudioEngine::updateInstrument (TrackProcessor& strip, MusicTrack& track)
{
    auto& instrument = track.instrument;
    auto& slot = strip.getInstrument();
    const auto id = instrument.pluginId.trim();

    // The plug-in the strip plays stays, with its unsaved state, while the song names the same
    // plug-in and saved state; only a program that differs is selected again.
    if (const auto running = slot.getPlugin(); running != nullptr && loadedFrom (*running, id, instrument.state))
    {
        if (namesProgram (instrument))
            running->withExclusiveAccess ([&] (juce::AudioPluginInstance& instance)
            {
                if (! isCurrentProgram (instance, instrument))
                    selectStoredProgram (*pluginHost, instance, instrument);
            });
        return;
    }

    // What cannot be found or loaded leaves the song's instrument as it is: the strip plays the
    // built-in program in its place, and the plug-in loads again once it is there.
    std::shared_ptr<HostedPlugin> loaded;
    try
    {
        // Only an instrument can play the track: an effect named here counts as not found.
        juce::PluginDescription description;
        bool scannedFile = false;
        const auto found = pluginHost->resolveInstrumentDescription (id, instrument.kind, description, scannedFile);
        if (scannedFile)
        {
            const auto identifier = description.createIdentifierString().trim();
            instrument.pluginId = identifier.isNotEmpty() ? identifier : description.fileOrIdentifier;
        }

        juce::String error;
        auto instance = found ? pluginHost->loadPlugin (description, sampleRate.load(), deviceBlockSize, error) : nullptr;
        if (! found)
            juce::Logger::writeToLog ("Plugin not found for track '" + track.name + "' (pluginId: " + id + ")"
                                      + juce::String::fromUTF8 (" — falling back to Built-in Synth."));
        else if (instance == nullptr)
            juce::Logger::writeToLog ("Failed to load plugin for track '" + track.name + "': " + error);

        if (instance != nullptr)
        {
            if (instrument.state.getSize() > 0)
            {
                try
                {
                    instance->setStateInformation (instrument.state.getData(), (int) instrument.state.getSize());
                }
                catch (const std::exception& e)
                {
                    juce::Logger::writeToLog ("Failed to restore plugin state for track '" + track.name + "': " + e.what());
                }
                catch (...)
                {
                    juce::Logger::writeToLog ("Failed to restore plugin state for track '" + track.name + "' (unknown error).");
                }
            }
            else if (! namesProgram (instrument))
            {
                if (instance->getNumPrograms() > 0)
                {
                    instrument.pluginProgramIndex = instance->getCurrentProgram();
                    instrument.pluginProgramName = instance->getProgramName (instrument.pluginProgramIndex).trim();
                }
            }
            else
            {
                selectStoredProgram (*pluginHost, *instance, instrument);
            }

            loaded = std::make_shared<HostedPlugin> (std::move (instance), instrument.pluginId.trim(), instrument.state);
        }
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("Exception while loading plugin for track '" + track.name + "': " + e.what());
        loaded.reset();
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Unknown exception while loading plugin for track '" + track.name + "'.");
        loaded.reset();
    }

    if (! slot.setPlugin (std::move (loaded)))
        slot.setPlugin (nullptr);
}

//==============================================================================
void AudioEngine::releasePluginInstances()
{
    forEachStrip ([] (TrackProcessor& strip, int)
    {
        if (strip.getInstrument().hasPlugin())
            strip.getInstrument().setPlugin (nullptr);
        if (strip.getPluginChain().getNumSlots() > 0)
            strip.getPluginChain().clear();
    });
    if (masterFxProcessor.getPluginChain().getNumSlots() > 0)
        masterFxProcessor.getPluginChain().clear();
}

void AudioEngine::rebuildMasterFxChain (MusicProject& project)
{
    masterChainBuiltFor = 0;
    auto& chain = masterFxProcessor.getPluginChain();
    if (pluginHostingEnabled.load() && pluginHost != nullptr)
        installChain (chain, loadEffectSlots (*pluginHost, project.masterFxChain, chain, sampleRate.load(), deviceBlockSize,
                                              std::nullopt));
    else if (chain.getNumSlots() > 0)
        chain.clear();
    masterChainBuiltFor = project.getIdentity();
}
