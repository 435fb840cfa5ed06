#pragma once

#include "export/AudioExporter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

struct MusicTrack;
class PluginChain;
class TrackProcessor;

// The plug-ins of an offline render, all created from the export's own plug-in host on the
// calling (export) thread and owned by the render. Every problem becomes a warning line or a
// fallback, never a failed export. Creating a plug-in off the message thread waits for the message
// thread: it must keep dispatching while an export runs.
namespace ExportPlugins
{
    /** Gives a plug-in track's prepared strip its instrument (found by identifier, name or file),
        restored and prepared at the strip's rate. One that cannot be found, loaded or prepared
        leaves the built-in synthesiser playing and adds a warning line. */
    void loadInstrument (PluginHost* host, const MusicTrack& track, TrackProcessor& strip, juce::String& warnings,
                         double sampleRate, int blockSize);

    /** Gives the prepared strip the track's effect chain, one place per slot (empty where the
        plug-in is missing or failed, so slots keep their positions), with warning lines for the
        slots skipped or not restored. */
    void loadEffectChain (PluginHost* host, const MusicTrack& track, TrackProcessor& strip, juce::String& warnings,
                          double sampleRate, int blockSize);

    /** Fills the prepared chain with the song's master effect plug-ins, one place per slot (empty
        for a bypassed slot, and for every slot without a host); warning lines (in English) for
        the ones skipped. */
    void loadMasterEffects (PluginHost* host, const MusicProject& project, PluginChain& chain, juce::String& warnings,
                            double sampleRate, int blockSize);

    /** Runs `destroy`, which destroys the render's plug-ins, on the message thread, where they
        were created: a plug-in's own timers run there and must never meet its destruction on
        another thread. Waits for it; on the message thread it runs at once. */
    void destroyOnMessageThread (const std::function<void()>& destroy);

    /** Runs the master chain over the whole mix in blocks; a plug-in that throws stops there and
        gets a warning line. False when cancelled. */
    bool runMasterEffects (PluginChain& chain, juce::AudioBuffer<float>& mix, const AudioExporter::Settings& settings,
                           juce::String& warnings, int blockSize);
}
