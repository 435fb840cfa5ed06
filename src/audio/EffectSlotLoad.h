#pragma once

#include "model/EffectRecords.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class PluginHost;

/** The plug-in of one effect slot, loaded for a track's chain or the master chain: what became of
    it, and the instance when there is one. Callers decide what each outcome means to them (the
    engine logs, the export warns). */
struct EffectSlotLoad
{
    enum class Outcome
    {
        loaded,             // instance set; the slot's state, if any, restored
        notFound,           // no effect answers to the slot's id (an instrument counts as none)
        failedToLoad,       // the host could not create it: detail holds its reason
        stateNotRestored,   // instance set, but it threw reading the slot's state: detail holds why
        threw               // resolving or creating threw: detail holds why (empty when unknown)
    };

    Outcome outcome = Outcome::notFound;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String identifier;   // the resolved description's identifier string; empty when unresolved
    juce::String name;         // the resolved description's name
    juce::String detail;

    /** Resolves the slot's id with the host (identifier, name or file), creates an unprepared
        instance at the rate and block size and restores the slot's state. Never throws. */
    static EffectSlotLoad load (PluginHost& host, const TrackFxSlot& slot, double sampleRate, int blockSize);
};
