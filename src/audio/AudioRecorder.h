#pragma once

#include "audio/EngineInputs.h"
#include "model/MusicProject.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** Records the audio input into a stereo 24-bit WAV take and turns the finished take into an audio
    clip on its track.

    The message thread opens and closes takes; the audio thread hands in every input block; the
    writer thread "Brindlestave Audio Recorder" writes the file. The audio thread never waits,
    allocates or touches the disk: it pushes each block into the writer's two-second lock-free FIFO,
    and a block that does not fit is lost and reported when the take ends. */
class AudioRecorder : public AudioInputRecorder
{
public:
    /** endTake's message for a take that received no input at all. */
    static constexpr const char* kNothingCaptured = "No audio input was captured.";

    AudioRecorder();
    ~AudioRecorder() override;

    /** Message thread: discards any open take and opens a new one writing to file (replaced when it
        exists). False, with the reason in *error (when error is not null), when it cannot start. */
    bool beginTake (int trackIndex, int startTick, const juce::File& file, double sampleRate,
                    int latencySamples, juce::String* error);

    /** Audio thread: queues one input block while isRecording (the transport records and plays).
        The first block written fixes the take's start at its tick. A mono input fills both channels. */
    void processInputBlock (const float* const* inputs, int numInputChannels, int numSamples,
                            bool isRecording, int tick) override;

    /** Message thread: closes the take and appends its clip to the target track. True on success;
        *error may then hold a warning. On failure the project is unchanged; a take that captured
        sound is kept on disk and its path named in the message. */
    bool endTake (MusicProject& project, float tempoBpm, int ppq, juce::String* error);

    /** Message thread: abandons any open take and deletes its file. */
    void reset();

    /** Message thread: withdraws and destroys the writer (flushing what it holds to the file),
        leaving the take's state alone. */
    void stopWriter();

    bool isTakeActive() const noexcept { return takeActive; }
    const juce::File& getTakeFile() const noexcept { return takeFile; }

    /** Stable order: start tick, then id (text order). */
    static void sortAudioClips (std::vector<AudioClip>& clips);

private:
    /** The take's values at the moment it closed. */
    struct ClosedTake
    {
        int trackIndex = -1;
        juce::File file;
        double sampleRate = 0.0;
        int latencySamples = 0;
        int startTick = 0;
        std::int64_t capturedSamples = 0;
        bool droppedData = false;
    };

    ClosedTake closeTake();

    juce::TimeSliceThread writerThread { "Brindlestave Audio Recorder" };
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> writer;

    // The audio thread announces itself in audioThreadInside before it reads activeWriter; the
    // message thread clears activeWriter and then waits for audioThreadInside to drop before it
    // destroys the writer. With sequentially consistent atomics one of the two always sees the
    // other, so the writer is never destroyed under a block being pushed, and the audio thread
    // never waits for anything.
    std::atomic<juce::AudioFormatWriter::ThreadedWriter*> activeWriter { nullptr };
    std::atomic<bool> audioThreadInside { false };

    bool takeActive = false;
    int trackIndex = -1;
    juce::File takeFile;
    double sampleRate = 44100.0;
    int latencySamples = 0;

    // Written by the audio thread, read by the message thread once the writer is withdrawn.
    std::atomic<bool> startCaptured { false };
    std::atomic<int> startTick { 0 };
    std::atomic<std::int64_t> capturedSamples { 0 };
    std::atomic<bool> droppedData { false };

    JUCE_DECLARE_NON_COPYABLE (AudioRecorder)
};
