/*
 * Runs an AudioEngine on a fake device and builds the songs and sound files it plays. Construction
 * connects the transport, sequencer and live MIDI and then starts the device, so a test only has
 * to load a song, sync it after an edit and ask for blocks. Loading and syncing both refresh the
 * clip cache first and end by waiting for the sequencer's plan, which keeps worker timing out of
 * the rendered result.
 */
#include "audio/EngineTestRig.h"

#include "support/SongBuilders.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

void FakeLiveMidi::play (const juce::MidiMessage& message)
{
    const juce::SpinLock::ScopedLockType scoped (lock);
    // The array is never grown: once 64 messages wait, further ones are dropped until the engine
    // takes the queue.
    if (queued < (int) queue.size())
        queue[(size_t) queued++] = message;
}

void FakeLiveMidi::consumeLiveMidiBuffer (ReservedMidiBuffer& out, double, int)
{
    // The render path must not wait for a playing thread. If the lock is taken, this block gets
    // nothing and the messages stay queued for a later one.
    const juce::GenericScopedTryLock<juce::SpinLock> scoped (lock);
    if (! scoped.isLocked())
        return;

    for (int i = 0; i < queued; ++i)
        out.add (queue[(size_t) i], 0);
    queued = 0;
}

//==============================================================================
std::vector<FakeDeviceSpec> renderDevices()
{
    std::vector<FakeDeviceSpec> devices;
    for (const auto rate : { 44100.0, 48000.0 })
        for (const auto blockSize : { 64, 512, 333 })
            devices.push_back ({ "Test Output " + juce::String (rate) + "/" + juce::String (blockSize), rate, blockSize, 2 });
    return devices;
}

EngineRig::EngineRig (FakeDeviceSpec deviceSpec)
    : spec (deviceSpec), engine (std::make_unique<FakeAudioDeviceType>()), device (std::move (deviceSpec))
{
    // Connected before the start, because start calls audioDeviceAboutToStart on the engine at
    // once.
    engine.connect ({ transport, sequencer, &live });
    device.start (&engine);
}

EngineRig::~EngineRig()
{
    // FakeAudioDevice does not stop itself when destroyed, so the engine hears of the stop only
    // from here, while all members still exist.
    device.stop();
}

void EngineRig::refreshAudioFiles (const MusicProject& song)
{
    // New files are decoded off the message thread (this one): the rig waits for them.
    engine.refreshAudioClipCache (song);
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([this] { return ! engine.isDecodingAudioClips(); }, 30000));
}

void EngineRig::load (MusicProject& song)
{
    transport.setTempoBpm (song.tempoBpm);
    transport.setPpq (song.ppq);
    refreshAudioFiles (song);
    engine.backfillAudioClipSourceInfo (song);
    engine.rebuildTrackProcessors (song);
    sequencer.waitUntilPlanned();
}

void EngineRig::sync (MusicProject& song)
{
    refreshAudioFiles (song);
    engine.updateProjectSnapshot (song);
    engine.syncTrackStates (song);
    sequencer.waitUntilPlanned();
}

juce::File writeWav (const juce::File& file, int numChannels, double sampleRate, int numSamples,
                     const std::function<float (int, int)>& value)
{
    juce::AudioBuffer<float> content (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            content.setSample (c, i, value (c, i));

    // A FileOutputStream on an existing file appends to it, so an old file has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer owns the stream and completes the file when it is destroyed, which is on leaving
    // this function.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), sampleRate,
                                                                          (unsigned int) numChannels, 32, {}, 0));
    writer->writeFromAudioSampleBuffer (content, 0, numSamples);
    return file;
}

MusicTrack audioClipTrack (const juce::File& file, int startTick, int lengthTick, double sourceRate)
{
    auto track = SongBuilders::track ({});
    // Leaves the audio clip as the only clip on the track.
    track.clips.clear();
    AudioClip clip;
    clip.id = juce::Uuid().toString();
    clip.filePath = file.getFullPathName();
    clip.startTick = startTick;
    clip.lengthTick = lengthTick;
    clip.sourceSampleRate = sourceRate;
    clip.sourceLengthSamples = 0;
    track.audioClips.push_back (clip);
    return track;
}
