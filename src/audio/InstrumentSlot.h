#pragma once

#include "audio/HostedPlugin.h"
#include "audio/RealtimeSnapshot.h"
#include "audio/RealtimeSynthesiser.h"
#include "audio/ReservedMidiBuffer.h"

#include <atomic>
#include <memory>

/** The instrument stage of a channel strip: a hosted plug-in instrument, or the built-in
    synthesiser. The built-in synthesiser also stands in for a plug-in that is absent or failed,
    playing the program set for the track.

    Threads: the audio thread renders and carries out note-stop requests; the message thread
    prepares, sets the plug-in and the program. The plug-in reaches the audio thread as a published
    value (see RealtimeSnapshot), so setting one never makes a block wait or play anything else. */
class InstrumentSlot
{
public:
    InstrumentSlot();
    ~InstrumentSlot();

    /** Message thread, with no block running: the built-in synthesiser and the plug-in take the
        rate; the plug-in is prepared for the block size. */
    void prepare (double sampleRate, int blockSize);
    void release();

    /** Audio thread: the instrument's sound for the MIDI, over the whole buffer (replacing what
        was there). A failed plug-in gives way to the built-in synthesiser within the block; a
        plug-in the message thread is holding leaves the block silent. */
    void render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** Message thread: plays this plug-in from the next block (null: the built-in synthesiser).
        One not yet prepared for the slot's rate and block size is prepared first; when that
        throws, it is not taken, the error is logged and false returned. The previous plug-in is
        let go once the audio thread has left it. */
    bool setPlugin (std::shared_ptr<HostedPlugin> plugin);
    /** The plug-in set last, or null. */
    std::shared_ptr<HostedPlugin> getPlugin() const;
    bool hasPlugin() const noexcept                          { return pluginPresent.load(); }
    /** The plug-in set has failed (it threw while preparing or playing). */
    bool hasFailed() const;
    /** Message thread: true once after the plug-in failed while the slot was being prepared or
        playing, with the exception's text (empty when unknown). */
    bool takeFailure (juce::String& what);

    /** Below 128 a General MIDI program for the built-in synthesiser; 128 and above its drum kit. */
    void setBuiltInProgram (int program) noexcept;

    /** Any thread: at the next serviceNoteStop the instrument gets sustain off, all notes off and a
        note-off for every note on every channel, plus all sound off when asked. */
    void requestAllNotesOff (bool allSoundOff) noexcept;
    /** Audio thread: carries out a pending request (the sound it makes is discarded). */
    void serviceNoteStop();
    /** Message thread: the plug-in drops its voices and tails. */
    void resetPlugin();


private:
    RealtimeSnapshot<std::shared_ptr<HostedPlugin>> plugin;
    std::atomic<bool> pluginPresent { false };
    bool failedWhilePreparing = false;   // message thread
    double sampleRate = 44100.0;
    int blockSize = 512;

    RealtimeSynthesiser builtInSynth;
    std::atomic<int> builtInProgram { 0 };
    int appliedProgram = 0;   // audio thread

    ReservedMidiBuffer noteStopMidi;
    juce::AudioBuffer<float> noteStopScratch;
    std::atomic<int> pendingNoteStop { 0 };   // 0 none, 1 release, 2 all sound off too

    JUCE_DECLARE_NON_COPYABLE (InstrumentSlot)
};
