#pragma once

#include "audio/ReservedMidiBuffer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

/** A hosted plug-in instance with what running it on the audio thread needs: a scratch buffer of
    its own channel count and room for its MIDI. Strips hold it through a std::shared_ptr, so that
    one instance carries on from the strips of one rebuild to those of the next while it keeps
    playing.

    The audio thread only try-locks it: while the message thread holds it (to reset or prepare the
    instance) the plug-in is skipped for the block, and nothing plays in its place. A plug-in that
    throws while preparing or processing is failed for good; the failure is flagged without
    allocating and taken on the message thread.

    It also notes when the plug-in reports a change of its parameters, program or other state, so
    that the song reads the plug-in's state only when it may differ from what the song holds. */
class HostedPlugin : private juce::AudioProcessorListener
{
public:
    /** Takes the instance; `identifier` and `savedState` name what it was loaded from (the engine
        reuses an instance only for the same plug-in and the same saved state). */
    explicit HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> instance, juce::String identifier = {},
                           juce::MemoryBlock savedState = {});
    ~HostedPlugin() override;

    juce::AudioPluginInstance& getInstance() const noexcept { return *instance; }
    const juce::String& getIdentifier() const noexcept      { return identifier; }
    const juce::String& getName() const noexcept            { return name; }
    const juce::MemoryBlock& getSavedState() const noexcept { return savedState; }
    /** Message thread: the state the song now holds for this instance (after capturing it). */
    void setSavedState (juce::MemoryBlock state)            { savedState = std::move (state); }
    /** True once after the plug-in reported a change of its state (from any thread). */
    bool takeStateChange() noexcept                         { return stateChanged.exchange (false); }

    /** Message thread, with no block running on it: prepares the instance for the rate and the
        longest block. False, failed for good and with the reason in `error`, when it throws. */
    bool prepare (double sampleRate, int blockSize, juce::String& error);
    /** The rate and block size it was last prepared for; 0 before the first prepare. */
    double getPreparedRate() const noexcept                 { return preparedRate; }
    int getPreparedBlockSize() const noexcept               { return preparedBlockSize; }
    void release();

    /** Message thread: runs `use` on the instance while the audio thread leaves it alone. */
    void withExclusiveAccess (const std::function<void (juce::AudioPluginInstance&)>& use);

    enum class Outcome { played, busy, failed };

    /** Audio thread: an instrument writes its sound over `buffer` (at most two channels; further
        ones are cleared) for the MIDI, in chunks of the prepared block size with the events of each
        chunk. The plug-in may change the MIDI buffer, as plug-ins may. Never waits or allocates. */
    Outcome renderInstrument (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    /** Audio thread: an effect processes the first two channels of `buffer` in place (a mono
        effect gets both sides mixed and feeds both), with an empty MIDI buffer. */
    Outcome processEffect (juce::AudioBuffer<float>& buffer);

    bool hasFailed() const noexcept                         { return failed.load(); }
    /** Message thread: true once after it failed while processing, with the exception's text
        (empty when unknown). A failure to prepare is told by prepare itself. */
    bool takeFailure (juce::String& what);

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;

    Outcome run (juce::AudioBuffer<float>& buffer, juce::MidiBuffer* midi);
    void fail (const char* what) noexcept;

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String identifier, name;
    juce::MemoryBlock savedState;

    juce::CriticalSection lock;   // the audio thread only try-locks it
    juce::AudioBuffer<float> scratch;
    ReservedMidiBuffer chunkMidi;
    double preparedRate = 0.0;
    int preparedBlockSize = 0;

    std::atomic<bool> stateChanged { false };
    std::atomic<bool> failed { false };
    std::atomic<bool> failurePending { false };
    std::array<char, 256> failureText {};

    JUCE_DECLARE_NON_COPYABLE (HostedPlugin)
};

/** Makes the plug-in's first input and output buses stereo and disables every other bus, or,
    when it refuses, keeps its first buses as they are and disables the others where it allows. */
void configureFxPluginBuses (juce::AudioPluginInstance& plugin);
