// AudioEngine: reading the running plug-ins' states into the song they were built for, and only
// into that song: between a song's replacement and its rebuild the strips hold the previous
// song's plug-ins, whose states the new song must never take.
#include "audio/AudioEngine.h"

#include "audio/PluginHost.h"

#include <utility>

namespace
{
    /** Whether the running plug-in is the one `id` names (by the identifier it was loaded with,
        or as the same known plug-in under another of its names). */
    bool runsPlugin (const PluginHost* host, const HostedPlugin& plugin, const juce::String& id)
    {
        const auto named = id.trim();
        if (plugin.getIdentifier().equalsIgnoreCase (named))
            return true;
        juce::PluginDescription known;
        return host != nullptr && host->findKnownPluginDescription (named, known)
            && known.createIdentifierString() == plugin.getInstance().getPluginDescription().createIdentifierString();
    }

    /** Reads the plug-in's state into `state` and makes it the instance's saved state (the next
        rebuild keeps the instance); false, with the reason logged, when the plug-in threw. */
    bool readState (HostedPlugin& plugin, juce::MemoryBlock& state, const juce::String& where)
    {
        try
        {
            juce::MemoryBlock read;
            plugin.getInstance().getStateInformation (read);
            state = read;
            plugin.setSavedState (std::move (read));
            return true;
        }
        catch (const std::exception& e)
        {
            juce::Logger::writeToLog ("Failed to capture " + where + ": " + e.what());
        }
        catch (...)
        {
            juce::Logger::writeToLog ("Failed to capture " + where + " (unknown error).");
        }
        return false;
    }

    /** The states of a chain's plug-ins into their slots: each slot only from the plug-in it names. */
    bool captureChain (const PluginHost* host, PluginChain& chain, std::vector<TrackFxSlot>& slots, bool onlyChanged,
                       const juce::String& where)
    {
        bool captured = false;
        for (size_t i = 0; i < slots.size(); ++i)
        {
            auto plugin = chain.getSlot ((int) i);
            if (plugin == nullptr || ! runsPlugin (host, *plugin, slots[i].pluginId)
                || (! plugin->takeStateChange() && onlyChanged))
                continue;
            captured = true;
            readState (*plugin, slots[i].state, where + " slot " + juce::String ((int) i));
        }
        return captured;
    }
}

bool AudioEngine::captureTrackPluginStates (MusicProject& project, bool onlyChanged)
{
    if (stripsBuiltFor != project.getIdentity())
        return false;

    // Reading a plug-in's state can cost megabytes: an edit reads only those that said they changed.
    bool captured = false;
    const auto list = currentStrips();
    const auto count = std::min (project.tracks.size(), list.size());
    // Read through the const list; a track is reached for writing only when it has a state to
    // take: a track so reached is one the next edit's end compares (SongTracks).
    const auto& readOnly = std::as_const (project.tracks);
    for (size_t i = 0; i < count; ++i)
    {
        auto& strip = *list[i];
        const auto& track = readOnly[i];
        // A strip built for another track (a track was added or removed and the rebuild is still
        // to come) has nothing of this track's.
        if (strip.getTrackId() != track.id)
            continue;

        // A plug-in other than the track's (its instrument was changed and the rebuild is still
        // to come) holds no state of the track's instrument.
        auto instrument = track.instrument.namesPlugin() ? strip.getInstrument().getPlugin() : nullptr;
        if (instrument != nullptr && runsPlugin (pluginHost, *instrument, track.instrument.pluginId)
            && (instrument->takeStateChange() || ! onlyChanged))
        {
            captured = true;
            auto& written = project.tracks[i].instrument;
            readState (*instrument, written.state, "plugin state for track '" + track.name + "'");

            auto& instance = instrument->getInstance();
            if (instance.getNumPrograms() > 0)
            {
                written.pluginProgramIndex = instance.getCurrentProgram();
                const auto name = instance.getProgramName (written.pluginProgramIndex).trim();
                if (name.isNotEmpty())
                    written.pluginProgramName = name;
            }
        }

        if (! track.fxChain.empty())
            captured = captureChain (pluginHost, strip.getPluginChain(), project.tracks[i].fxChain, onlyChanged,
                                     "FX state for track '" + track.name + "'")
                    || captured;
    }
    return captured;
}

bool AudioEngine::captureMasterFxState (MusicProject& project)
{
    if (masterChainBuiltFor != project.getIdentity())
        return false;
    return captureChain (pluginHost, masterFxProcessor.getPluginChain(), project.masterFxChain, false, "master FX state");
}

TrackProcessor* AudioEngine::stripOf (const MusicProject& project, int trackIndex) const
{
    if (stripsBuiltFor != project.getIdentity() || ! juce::isPositiveAndBelow (trackIndex, (int) project.tracks.size()))
        return nullptr;
    auto* strip = getTrackProcessor (trackIndex);
    return strip != nullptr && strip->getTrackId() == project.tracks[(size_t) trackIndex].id ? strip : nullptr;
}

TrackProcessor* AudioEngine::masterStripOf (const MusicProject& project)
{
    return masterChainBuiltFor == project.getIdentity() ? &masterFxProcessor : nullptr;
}

std::shared_ptr<HostedPlugin> AudioEngine::runningInstrumentOf (const MusicProject& project, int trackIndex) const
{
    auto* strip = stripOf (project, trackIndex);
    return strip != nullptr ? strip->getInstrument().getPlugin() : nullptr;
}

std::shared_ptr<HostedPlugin> AudioEngine::runningInsertOf (const MusicProject& project, int trackIndex, int slot)
{
    auto* strip = trackIndex < 0 ? masterStripOf (project) : stripOf (project, trackIndex);
    return strip != nullptr ? strip->getPluginChain().getSlot (slot) : nullptr;
}
