/*
 * Moves live input blocks through a FIFO into a WAV file, then places that file as a clip on a
 * project track. beginTake builds the chain of file stream, WAV writer and threaded writer and
 * publishes it through activeWriter; processInputBlock feeds it; endTake closes it and works out
 * the clip's ticks from the sample count. The audio thread's counters are final once stopWriter
 * has returned, so closeTake calls it before copying them. One take exists at a time.
 */
#include "audio/AudioRecorder.h"

#include "model/TickMath.h"
#include "model/TickTime.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
    constexpr int kFileBufferBytes = 16384;
    constexpr double kFifoSeconds = 2.0;

    void setError (juce::String* error, const juce::String& text)
    {
        if (error != nullptr)
            *error = text;
    }

    juce::String keptRecordingNote (const juce::File& file)
    {
        return "\nThe recording was kept at:\n" + file.getFullPathName();
    }
}

AudioRecorder::AudioRecorder()
{
    writerThread.startThread();
}

// The writer goes first because its destruction still flushes queued samples. An open take's file
// stays on disk, as nothing here calls reset.
AudioRecorder::~AudioRecorder()
{
    stopWriter();
    writerThread.stopThread (2000);
}

bool AudioRecorder::beginTake (int newTrackIndex, int newStartTick, const juce::File& file, double newSampleRate,
                               int newLatencySamples, juce::String* error)
{
    setError (error, {});
    // This runs before the checks below, so a call that fails has still discarded the earlier take
    // and its file.
    reset();

    // The negated comparison refuses NaN as well as low rates.
    if (! (newSampleRate > 1000.0))
    {
        setError (error, "Audio device is not running.");
        return false;
    }

    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
    {
        setError (error, "Could not create recording folder:\n" + folder.getFullPathName());
        return false;
    }

    if (file.exists() && ! file.deleteFile())
    {
        setError (error, "Could not replace existing recording file:\n" + file.getFullPathName());
        return false;
    }

    auto stream = std::make_unique<juce::FileOutputStream> (file, kFileBufferBytes);
    if (! stream->openedOk())
    {
        setError (error, "Could not open recording file for writing:\n" + file.getFullPathName());
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> wavWriter (wav.createWriterFor (stream.get(), newSampleRate, 2, 24, {}, 0));
    // createWriterFor takes the stream over only on success. On null the unique_ptr still owns it,
    // and it is closed first because an open file cannot be deleted on every platform.
    if (wavWriter == nullptr)
    {
        stream.reset();
        file.deleteFile();
        setError (error, "Could not create WAV writer for audio recording.");
        return false;
    }
    stream.release();   // the WAV writer owns it now

    // The FIFO is sized in samples: 48,000 Hz times 2.0 seconds gives 96,000.
    writer = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (
        wavWriter.release(), writerThread, juce::roundToInt (newSampleRate * kFifoSeconds));

    takeActive = true;
    trackIndex = newTrackIndex;
    takeFile = file;
    sampleRate = newSampleRate;
    latencySamples = std::max (0, newLatencySamples);
    startCaptured = false;
    startTick = std::max (0, newStartTick);
    capturedSamples = 0;
    droppedData = false;

    // Published last: until this store the audio thread finds null and skips its blocks, so it
    // cannot change the fields above while they are being set.
    activeWriter = writer.get();
    return true;
}

void AudioRecorder::processInputBlock (const float* const* inputs, int numInputChannels, int numSamples,
                                       bool isRecording, int tick)
{
    if (inputs == nullptr || numInputChannels <= 0 || numSamples <= 0 || ! isRecording)
        return;

    audioThreadInside = true;

    if (auto* target = activeWriter.load())
    {
        const float* left = inputs[0];
        const float* right = numInputChannels >= 2 ? inputs[1] : nullptr;

        if (left != nullptr || right != nullptr)
        {
            // exchange returns the old value, so later blocks leave the start tick alone.
            if (! startCaptured.exchange (true))
                startTick = std::max (0, tick);

            const float* pair[2] = { left != nullptr ? left : right, right != nullptr ? right : left };
            // A block is queued whole or not at all. With ten blocks of 512 samples and one
            // refused, the count is 4,608 and later sound sits earlier in the file.
            if (target->write (pair, numSamples))
                capturedSamples += numSamples;
            else
                droppedData = true;
        }
    }

    audioThreadInside = false;
}

void AudioRecorder::stopWriter()
{
    activeWriter = nullptr;

    // The audio thread is at most one block push away from leaving.
    while (audioThreadInside.load())
        std::this_thread::yield();

    writer.reset();
}

// Also works with no take open, returning track -1 and zero samples. sampleRate is the one take
// value not reset here.
AudioRecorder::ClosedTake AudioRecorder::closeTake()
{
    stopWriter();

    ClosedTake take;
    take.trackIndex = trackIndex;
    take.file = takeFile;
    take.sampleRate = sampleRate;
    take.latencySamples = latencySamples;
    take.startTick = startTick;
    take.capturedSamples = capturedSamples;
    take.droppedData = droppedData;

    takeActive = false;
    trackIndex = -1;
    takeFile = juce::File();
    latencySamples = 0;
    startCaptured = false;
    startTick = 0;
    capturedSamples = 0;
    droppedData = false;
    return take;
}

bool AudioRecorder::endTake (MusicProject& project, float tempoBpm, int ppq, juce::String* error)
{
    setError (error, {});
    if (! takeActive)
    {
        setError (error, "No active audio recording take.");
        return false;
    }

    const auto take = closeTake();
    // Capped while still 64-bit, since the clip stores its length as an int.
    const auto samples = (int) std::min<std::int64_t> (take.capturedSamples, TickMath::kIntMax);

    if (samples < 1)
    {
        take.file.deleteFile();
        setError (error, kNothingCaptured);
        return false;
    }

    // The performance is on disk: when it cannot become a clip, keep the file so it can be imported.
    if (take.trackIndex < 0 || take.trackIndex >= (int) project.tracks.size())
    {
        setError (error, "Audio recording target track no longer exists." + keptRecordingNote (take.file));
        return false;
    }

    // The take is already closed here, so a second endTake call cannot retry it; the kept file is
    // what remains.
    if (! (tempoBpm > 0.0f) || ppq < 1 || ! (take.sampleRate > 1000.0))
    {
        setError (error, "Invalid project timing while saving audio recording." + keptRecordingNote (take.file));
        return false;
    }

    const TickTime time (ppq, tempoBpm);
    const auto lengthTicks = (std::int64_t) std::llround (time.ticksAt (samples / take.sampleRate));
    const auto latencyTicks = (std::int64_t) std::llround (time.ticksAt (take.latencySamples / take.sampleRate));

    AudioClip clip;
    clip.id = juce::Uuid().toString();
    clip.name = take.file.getFileNameWithoutExtension();
    clip.filePath = take.file.getFullPathName();
    // Input reaches the program late, so the clip moves back by the latency: start 1000 with 40
    // latency ticks gives 960. A take started near tick 0 can go negative before the clamp.
    clip.startTick = TickMath::clampTick ((std::int64_t) take.startTick - latencyTicks);
    clip.lengthTick = TickMath::clampLength (lengthTicks);
    clip.sourceSampleRate = take.sampleRate;
    clip.sourceNumChannels = 2;
    clip.sourceLengthSamples = samples;

    auto& clips = project.tracks[(size_t) take.trackIndex].audioClips;
    clips.push_back (clip);
    sortAudioClips (clips);

    if (take.droppedData)
        setError (error, "The disk could not keep up: part of this take was dropped and the clip is shorter than the performance.");

    return true;
}

void AudioRecorder::reset()
{
    // Read before closeTake clears it. The file is deleted afterwards, once the writer has let go
    // of it.
    const auto wasActive = takeActive;
    const auto take = closeTake();

    if (wasActive && take.file.existsAsFile())
        take.file.deleteFile();
}

void AudioRecorder::sortAudioClips (std::vector<AudioClip>& clips)
{
    std::stable_sort (clips.begin(), clips.end(), [] (const AudioClip& a, const AudioClip& b)
    {
        if (a.startTick != b.startTick)
            return a.startTick < b.startTick;
        return a.id < b.id;
    });
}
