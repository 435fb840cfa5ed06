// AudioEngine: building every track's channel strip with its instrument and effect plug-ins,
// reusing live instrument instances, and the master effect chain.
#include "audio/AudioEngine.h"

#include "audio/EffectSlotLoad.h"
#include "audio/PluginHost.h"

#include <optional>

namespace
{
    struct LoadedChain
    {
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;
        std::vector<bool> bypass;
    };

    void log (const juce::String& message)
    {
        juce::Logger::writeToLog (message);
    }

    bool isPluginKind (const juce::String& kind)
    {
        return kind == "vst3" || kind == "vst";
    }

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

    /** The plug-ins of a chain of effect slots, one place per slot (empty where a plug-in is
        missing or failed, so later slots keep their positions). A slot whose plug-in throws is
        left empty and logged; the others load. Slot ids become the plug-ins' identifier strings. */
    LoadedChain loadEffectSlots (PluginHost& host, std::vector<TrackFxSlot>& slots, double sampleRate, int blockSize,
                                 const std::optional<juce::String>& trackName)
    {
        using Outcome = EffectSlotLoad::Outcome;
        LoadedChain chain;
        for (size_t i = 0; i < slots.size(); ++i)
        {
            auto& slot = slots[i];
            auto loaded = EffectSlotLoad::load (host, slot, sampleRate, blockSize);
            if (loaded.identifier.isNotEmpty())
                slot.pluginId = loaded.identifier;

            if (loaded.outcome == Outcome::notFound)
            {
                log (trackName.has_value()
                         ? "FX plugin not found for track '" + *trackName + "' (pluginId: " + slot.pluginId + ")."
                         : "Master FX plugin not found (pluginId: " + slot.pluginId + ").");
            }
            else if (loaded.outcome == Outcome::stateNotRestored || loaded.outcome == Outcome::threw)
            {
                loaded.instance.reset();
                log ((trackName.has_value() ? "Failed to load FX plugin for track '" + *trackName + "'"
                                            : juce::String ("Failed to load master FX plugin"))
                     + " in slot " + juce::String ((int) i)
                     + (loaded.detail.isNotEmpty() ? ": " + loaded.detail : juce::String (" (unknown error).")));
            }

            chain.plugins.push_back (std::move (loaded.instance));
            chain.bypass.push_back (slot.bypass);
        }
        return chain;
    }
}

//==============================================================================
void AudioEngine::resetTrackToBuiltinSynth (MusicTrack& track)
{
    auto& instrument = track.instrument;
    instrument.kind = "builtin_synth";
    instrument.preset = "Built-in Synth";
    instrument.pluginId.clear();
    instrument.pluginProgramName.clear();
    instrument.pluginProgramIndex = -1;
    instrument.state.reset();
}

void AudioEngine::rebuildTrackProcessors (MusicProject& project)
{
    publishSnapshot (project);

    const auto hosting = pluginHostingEnabled.load() && pluginHost != nullptr;
    StripList built;
    for (size_t i = 0; i < project.tracks.size(); ++i)
    {
        auto& track = project.tracks[i];
        auto strip = std::make_unique<TrackProcessor>();
        strip->prepareToPlay (sampleRate.load(), deviceBlockSize);
        strip->setMuted (track.muted);
        strip->setSoloed (track.solo);
        strip->setMixSettings (track);

        if (hosting && isPluginKind (track.instrument.kind) && track.instrument.pluginId.isNotEmpty())
            loadTrackInstrument (*strip, track);

        // Chosen after the plug-in, so a track that fell back plays the built-in program it now has.
        strip->setBuiltInSynthProgramFor (track);

        if (hosting && ! track.fxChain.empty())
        {
            auto chain = loadEffectSlots (*pluginHost, track.fxChain, sampleRate.load(), deviceBlockSize, track.name);
            strip->setFxChain (std::move (chain.plugins), chain.bypass);
        }

        strip->builtForTrackId = track.id;
        strip->onRuntimeFallback = [this, index = (int) i] (const juce::String& message)
        {
            if (onTrackPluginFallback)
                onTrackPluginFallback (index, message);
        };
        built.push_back (std::move (strip));
    }

    strips.publish ([&] (StripList& slot, const StripList*) { slot = std::move (built); });

    // The old strips are released here, once the audio thread has let go of them, and destroyed
    // after the master chain is rebuilt.
    StripList old;
    strips.clearStaleSlots ([&] (StripList& slot)
    {
        for (auto& strip : slot)
            old.push_back (std::move (strip));
        slot.clear();
    });

    for (auto& strip : old)
        strip->releaseResources();

    rebuildMasterFxChain (project);
}

void AudioEngine::loadTrackInstrument (TrackProcessor& strip, MusicTrack& track)
{
    auto& instrument = track.instrument;
    const auto id = instrument.pluginId.trim();

    // A live instance built for this track and this plug-in moves over with its unsaved state;
    // the old strip plays its built-in synthesiser until it is discarded.
    std::unique_ptr<juce::AudioPluginInstance> reused;
    auto builtForAnotherPlugin = false;
    strips.readCurrent ([&] (const StripList* list)
    {
        if (list == nullptr)
            return;
        for (const auto& old : *list)
        {
            if (old->builtForTrackId != track.id)
                continue;
            const auto samePlugin = old->loadedPluginId.equalsIgnoreCase (id);
            if (samePlugin && old->hasInstrumentPlugin())
            {
                reused = old->takeInstrumentPlugin();
                return;
            }
            builtForAnotherPlugin = builtForAnotherPlugin || (! samePlugin && old->loadedPluginId.isNotEmpty());
        }
    });

    try
    {
        if (reused != nullptr)
        {
            if (namesProgram (instrument) && ! isCurrentProgram (*reused, instrument))
                selectStoredProgram (*pluginHost, *reused, instrument);
            strip.setInstrumentPlugin (std::move (reused));
            strip.loadedPluginId = id;
            strip.builtForTrackId = track.id;
            return;
        }

        // Only an instrument can play the track: an effect named here counts as not found.
        juce::PluginDescription description;
        bool scannedFile = false;
        const auto found = pluginHost->resolveInstrumentDescription (id, instrument.kind, description, scannedFile);
        if (scannedFile)
        {
            const auto identifier = description.createIdentifierString().trim();
            instrument.pluginId = identifier.isNotEmpty() ? identifier : description.fileOrIdentifier;
        }

        if (! found)
        {
            log ("Plugin not found for track '" + track.name + "' (pluginId: " + id + ")"
                 + juce::String::fromUTF8 (" — falling back to Built-in Synth."));
            resetTrackToBuiltinSynth (track);
            return;
        }

        juce::String error;
        auto instance = pluginHost->loadPlugin (description, sampleRate.load(), deviceBlockSize, error);
        if (instance == nullptr)
        {
            log ("Failed to load plugin for track '" + track.name + "': " + error);
            resetTrackToBuiltinSynth (track);
            return;
        }

        // A state saved from the plug-in this track had before is not this plug-in's to read.
        if (builtForAnotherPlugin && instrument.state.getSize() > 0)
        {
            log ("Saved plugin state for track '" + track.name + "' belongs to its previous plugin - not restored.");
            instrument.state.reset();
        }

        if (instrument.state.getSize() > 0)
        {
            try
            {
                instance->setStateInformation (instrument.state.getData(), (int) instrument.state.getSize());
            }
            catch (const std::exception& e)
            {
                log ("Failed to restore plugin state for track '" + track.name + "': " + e.what());
            }
            catch (...)
            {
                log ("Failed to restore plugin state for track '" + track.name + "' (unknown error).");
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

        strip.setInstrumentPlugin (std::move (instance));
        strip.loadedPluginId = instrument.pluginId.trim();
        strip.builtForTrackId = track.id;
    }
    catch (const std::exception& e)
    {
        log ("Exception while loading plugin for track '" + track.name + "': " + e.what());
        resetTrackToBuiltinSynth (track);
    }
    catch (...)
    {
        log ("Unknown exception while loading plugin for track '" + track.name + "'.");
        resetTrackToBuiltinSynth (track);
    }
}

//==============================================================================
void AudioEngine::rebuildMasterFxChain (MusicProject& project)
{
    LoadedChain chain;
    if (pluginHostingEnabled.load() && pluginHost != nullptr)
        chain = loadEffectSlots (*pluginHost, project.masterFxChain, sampleRate.load(), deviceBlockSize, std::nullopt);
    masterFxProcessor.setFxChain (std::move (chain.plugins), chain.bypass);
}

void AudioEngine::captureMasterFxState (MusicProject& project)
{
    for (size_t i = 0; i < project.masterFxChain.size(); ++i)
    {
        auto* plugin = masterFxProcessor.getFxPlugin ((int) i);
        if (plugin == nullptr)
            continue;

        try
        {
            juce::MemoryBlock state;
            plugin->getStateInformation (state);
            project.masterFxChain[i].state = std::move (state);
        }
        catch (const std::exception& e)
        {
            log ("Failed to capture master FX state for slot " + juce::String ((int) i) + ": " + e.what());
        }
        catch (...)
        {
            log ("Failed to capture master FX state for slot " + juce::String ((int) i) + " (unknown error).");
        }
    }
}
