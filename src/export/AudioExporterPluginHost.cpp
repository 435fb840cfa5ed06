/*
 * Loads the plug-ins of an offline render, places them in track strips and the master chain, and
 * runs the master chain over the mix. A saved instrument or slot becomes a loaded instance, is
 * switched to non-realtime mode, and is then wrapped in a HostedPlugin for its strip or chain. The
 * loaders share the caller's warnings string and add to it through appendExportLine, so a problem
 * costs a line of text, not the export. loadMasterEffects must run before runMasterEffects, which
 * compares slot failures before and after the render to report just the new ones.
 */
#include "export/AudioExporterPluginHost.h"

#include "audio/EffectSlotLoad.h"
#include "audio/PluginHost.h"
#include "audio/TrackProcessor.h"
#include "export/ExportMessages.h"
#include "model/MusicProject.h"

namespace
{
    using Msg = L10n::ExportMsg;
    using Outcome = EffectSlotLoad::Outcome;

    std::unique_ptr<juce::AudioPluginInstance> createInstrument (PluginHost& host, const MusicInstrument& instrument,
                                                                 double sampleRate, int blockSize, juce::String& reason)
    {
        juce::PluginDescription description;
        bool scannedFile = false;
        if (! host.resolveInstrumentDescription (instrument.pluginId, instrument.kind, description, scannedFile))
        {
            reason = Msg::pluginNotAvailable();
            return {};
        }

        auto instance = host.loadPlugin (description, sampleRate, blockSize, reason);
        // The generic text fills in only when loadPlugin gave no reason, so a more exact one is
        // kept.
        if (instance == nullptr && reason.isEmpty())
            reason = Msg::pluginFailedToLoad();
        return instance;
    }

    /** The saved state, else the stored program; a plug-in that throws keeps its default patch. */
    void restoreInstrument (PluginHost& host, juce::AudioPluginInstance& instance, const MusicInstrument& instrument)
    {
        try
        {
            // Saved state wins over the stored program. The program is tried only when the state
            // is empty and an index (0 or more) or a name was stored.
            if (instrument.state.getSize() > 0)
            {
                instance.setStateInformation (instrument.state.getData(), (int) instrument.state.getSize());
            }
            else if (instrument.pluginProgramIndex >= 0 || instrument.pluginProgramName.isNotEmpty())
            {
                int appliedIndex = -1;
                juce::String appliedName, error;
                host.applyProgramSelection (instance, instrument.pluginProgramIndex, instrument.pluginProgramName,
                                            appliedIndex, appliedName, error);
            }
        }
        catch (...)
        {
            juce::Logger::writeToLog ("Export: could not restore instrument state for " + instrument.preset
                                      + " - rendering its default patch.");
        }
    }
}

namespace ExportPlugins
{
    void loadInstrument (PluginHost* host, const MusicTrack& track, TrackProcessor& strip, juce::String& warnings,
                         double sampleRate, int blockSize)
    {
        const auto& instrument = track.instrument;
        // An instrument that names no plug-in is no problem: the strip stays as it is and no
        // warning is added.
        if (! instrument.namesPlugin())
            return;

        // This first value is what the user reads when there is no host, since createInstrument is
        // not called then.
        juce::String reason = Msg::pluginNotAvailable();
        auto instance = host != nullptr ? createInstrument (*host, instrument, sampleRate, blockSize, reason) : nullptr;
        if (instance != nullptr)
        {
            // Must come before setPlugin, because the move there leaves this pointer empty.
            instance->setNonRealtime (true);
            restoreInstrument (*host, *instance, instrument);
            // Success is the one way out without a warning. A false result falls through to the
            // message below, as does a missing instance.
            if (strip.getInstrument().setPlugin (std::make_shared<HostedPlugin> (std::move (instance))))
                return;
            reason = Msg::pluginFailedToLoad();   // it threw while being prepared
        }

        const auto message = Msg::instrumentPluginUnavailableForTrack (track.name, reason);
        juce::Logger::writeToLog ("Export: " + message);
        appendExportLine (warnings, message);
    }

    void loadEffectChain (PluginHost* host, const MusicTrack& track, TrackProcessor& strip, juce::String& warnings,
                          double sampleRate, int blockSize)
    {
        std::vector<std::shared_ptr<HostedPlugin>> plugins;
        std::vector<bool> bypass;
        // Collected apart from the caller's warnings and added in one go at the end; if it is
        // still empty, appendExportLine adds nothing.
        juce::String lines;

        for (const auto& slot : track.fxChain)
        {
            EffectSlotLoad loaded;
            // Without a host or with a blank identifier nothing is loaded, yet the slot still runs
            // through the code below and takes its place in the chain.
            if (host != nullptr && slot.pluginId.trim().isNotEmpty())
                loaded = EffectSlotLoad::load (*host, slot, sampleRate, blockSize);

            if (loaded.outcome == Outcome::notFound)
            {
                // A missing plug-in without a stored name gets no line, as the message would have
                // nothing to call it.
                if (slot.pluginName.isNotEmpty())
                    appendExportLine (lines, Msg::skippedFx (slot.pluginName, Msg::pluginNotAvailable()));
            }
            else if (loaded.outcome == Outcome::failedToLoad || loaded.outcome == Outcome::threw)
            {
                appendExportLine (lines, Msg::skippedFx (slot.pluginName, loaded.detail.isNotEmpty() ? loaded.detail
                                                                                                     : Msg::pluginFailedToLoad()));
            }
            else if (loaded.outcome == Outcome::stateNotRestored)
            {
                appendExportLine (lines, Msg::couldNotRestoreFxState (slot.pluginName));
            }

            if (loaded.instance != nullptr)
                loaded.instance->setNonRealtime (true);
            // Pushed for every slot, null included, so that plugins and bypass keep the same
            // length and index i means slot i of the track in both.
            plugins.push_back (loaded.instance != nullptr ? std::make_shared<HostedPlugin> (std::move (loaded.instance)) : nullptr);
            bypass.push_back (slot.bypass);
        }

        strip.getPluginChain().setChain (std::move (plugins), bypass);
        appendExportLine (warnings, lines);
    }

    void loadMasterEffects (PluginHost* host, const MusicProject& project, PluginChain& chain, juce::String& warnings,
                            double sampleRate, int blockSize)
    {
        std::vector<std::shared_ptr<HostedPlugin>> plugins;
        for (const auto& slot : project.masterFxChain)
        {
            // The empty place is added first, so each `continue` below leaves a null slot behind
            // and later plug-ins keep their index.
            plugins.emplace_back();
            // Bypassed master slots are not even loaded, which is why setChain gets no bypass
            // flags below. Track chains differ: they load the plug-in and pass its flag on.
            if (slot.bypass || host == nullptr)
                continue;

            auto loaded = EffectSlotLoad::load (*host, slot, sampleRate, blockSize);
            const auto name = loaded.name.isNotEmpty() ? loaded.name : slot.pluginId;
            if (loaded.outcome == Outcome::notFound)
            {
                appendExportLine (warnings, "Master FX not found, skipped: " + slot.pluginId);
                continue;
            }
            if (loaded.instance == nullptr)
            {
                appendExportLine (warnings, "Master FX failed to load, skipped: " + name);
                continue;
            }
            if (loaded.outcome == Outcome::stateNotRestored)
                appendExportLine (warnings, "Master FX state could not be restored, default used: " + name);

            loaded.instance->setNonRealtime (true);
            plugins.back() = std::make_shared<HostedPlugin> (std::move (loaded.instance));
        }

        // Passed without std::move because the loop below still needs the list: hasFailed is asked
        // once the chain has received the plug-ins.
        chain.setChain (plugins, {});
        for (const auto& plugin : plugins)
            if (plugin != nullptr && plugin->hasFailed())
                appendExportLine (warnings, "Master FX could not be prepared, skipped: " + plugin->getName());
    }

    void destroyOnMessageThread (const std::function<void()>& destroy)
    {
        auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        // Posting and waiting would deadlock on the message thread itself, or on a thread that
        // holds its lock, so both destroy directly. Without a message manager there is no thread
        // to hand the work to.
        if (messages == nullptr || messages->isThisTheMessageThread() || messages->currentThreadHasLockedMessageManager())
        {
            destroy();
            return;
        }
        juce::WaitableEvent done;
        // The lambda holds references to this call's argument and local event. They stay valid
        // because the function does not return before done is signalled.
        if (! juce::MessageManager::callAsync ([&destroy, &done]
            {
                destroy();
                done.signal();
            }))
        {
            destroy();   // the message loop has ended: nothing runs there any more
            return;
        }
        done.wait();
    }

    bool runMasterEffects (PluginChain& chain, juce::AudioBuffer<float>& mix, const AudioExporter::Settings& settings,
                           juce::String& warnings, int blockSize)
    {
        // Slots that failed before the render have had their warning from loadMasterEffects; this
        // snapshot keeps them from being reported again as crashes.
        std::vector<bool> failedBefore;
        for (int i = 0; i < chain.getNumSlots(); ++i)
            failedBefore.push_back (chain.isSlotFailed (i));

        const auto total = mix.getNumSamples();
        // blockSize must be positive, as it is the loop's step. With 1000 frames and a block size
        // of 512 the blocks are 512 and 488 frames long.
        for (int start = 0; start < total; start += blockSize)
        {
            // A view of the mix's own frames: each plug-in runs through a buffer of its own
            // channel count and writes the result back here.
            juce::AudioBuffer<float> block (mix.getArrayOfWritePointers(), mix.getNumChannels(), start,
                                            std::min (blockSize, total - start));
            chain.process (block);
            // Asked after each block, so cancelling takes effect within one block. The mix is then
            // partly processed and crash warnings are not collected.
            if (settings.isCancelled())
                return false;
        }

        for (int i = 0; i < chain.getNumSlots(); ++i)
            if (chain.isSlotFailed (i) && ! failedBefore[(size_t) i])
                appendExportLine (warnings, "Master FX crashed during render, partially skipped: " + chain.getSlot (i)->getName());
        return true;
    }
}
