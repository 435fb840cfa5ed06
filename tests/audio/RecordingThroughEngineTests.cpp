/*
 * Calls the engine's device callback by hand to check what comes in live: audio input that is
 * recorded into a clip, and MIDI notes that are played. The first test feeds known waves through
 * the callback, starts and pauses the transport between blocks, and compares the clip and its WAV
 * file with the input. The second sends a note to a MIDI engine and measures the rendered blocks.
 * The recorder and the MIDI engine are destroyed before the rig, so each is detached from the
 * engine at the end of its test.
 */
#include "audio/AudioRecorder.h"
#include "audio/AudioTestHelpers.h"
#include "audio/EngineTestRig.h"
#include "audio/MidiEngine.h"
#include "support/SongBuilders.h"
#include "support/AllocationGuard.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    // The channels carry different waves, so swapped or mixed channels would not match.
    float inputLeft (int i)  { return 0.4f * std::sin ((float) i * 0.003f); }
    float inputRight (int i) { return 0.2f * std::cos ((float) i * 0.005f); }
}

TEST (RecordingThroughEngine, InputWhileRecordingAndPlayingBecomesAClipAtThePlayhead)
{
    EngineRig rig;
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (SongBuilders::track ({}));
    rig.load (song);

    AudioRecorder recorder;
    rig.engine.connect ({ rig.transport, rig.sequencer, &rig.live, &recorder });
    rig.engine.updateProjectSnapshot (song);
    rig.sequencer.waitUntilPlanned();

    constexpr int block = 512, recordedBlocks = 20;
    // Blocks 0 and 21 are fed as well, before play and after pause; the input has room for 24.
    // Recording either of them would make the take longer than 20 blocks.
    juce::AudioBuffer<float> input (2, block * (recordedBlocks + 4));
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        input.setSample (0, i, inputLeft (i));
        input.setSample (1, i, inputRight (i));
    }
    juce::AudioBuffer<float> output (2, block);

    const auto file = TestSupport::freshFolder ("engine-take").getChildFile ("Take.wav");
    rig.transport.seek (1920);
    juce::String error;
    ASSERT_TRUE (recorder.beginTake (0, rig.transport.getPlayheadTick(), file, rig.engine.getSampleRate(),
                                     rig.engine.getInputLatencySamples(), &error)) << error;
    rig.transport.setRecording (true);

    auto runBlock = [&] (int index)
    {
        const float* inputs[] = { input.getReadPointer (0, index * block), input.getReadPointer (1, index * block) };
        AllocationGuard::ScopedAudioThread audioThread;
        rig.engine.audioDeviceIOCallbackWithContext (inputs, 2, output.getArrayOfWritePointers(), 2, block, {});
    };

    runBlock (0);   // armed but stopped: nothing is written
    rig.transport.play();
    for (int b = 1; b <= recordedBlocks; ++b)
        runBlock (b);
    rig.transport.pause();
    runBlock (recordedBlocks + 1);

    rig.engine.disconnect();   // the rig outlives this recorder
    ASSERT_TRUE (recorder.endTake (song, 120.0f, 480, &error)) << error;
    ASSERT_EQ (song.tracks[0].audioClips.size(), 1u);
    const auto& clip = song.tracks[0].audioClips[0];
    EXPECT_EQ (clip.sourceLengthSamples, recordedBlocks * block);
    EXPECT_EQ (clip.sourceSampleRate, 48000.0);
    // 128 samples at 48000 Hz last 2.67 ms. At 120 bpm and 480 ticks per quarter note, which is
    // 960 ticks a second, that is 2.56 ticks, rounded to 3.
    EXPECT_EQ (clip.startTick, 1920 - 3);   // the fake device's 128 samples of input latency

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ ((int) reader->lengthInSamples, recordedBlocks * block);
    juce::AudioBuffer<float> written (2, recordedBlocks * block);
    reader->read (&written, 0, written.getNumSamples(), 0, true, true);
    for (int i = 0; i < written.getNumSamples(); i += 61)
    {
        // Sample 0 of the file is the first sample of input block 1, because block 0 ran before
        // play; hence the shift by one block.
        ASSERT_NEAR (written.getSample (0, i), inputLeft (i + block), 1.0e-6f) << "sample " << i;
        ASSERT_NEAR (written.getSample (1, i), inputRight (i + block), 1.0e-6f) << "sample " << i;
    }
}

TEST (RecordingThroughEngine, PlayedNotesFromTheMidiEngineSoundInTheNextBlock)
{
    EngineRig rig;
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (SongBuilders::track ({}));
    rig.load (song);
    rig.engine.setLiveMonitoringTarget (0, 1);

    MidiEngine midi;
    rig.engine.connect ({ rig.transport, rig.sequencer, &midi });
    rig.engine.updateProjectSnapshot (song);
    rig.sequencer.waitUntilPlanned();

    // Silence first, so the level measured after the note can only come from the note.
    EXPECT_EQ (AudioTestHelpers::peak (rig.run (4), 0, 0, 4 * 512), 0.0f);

    midi.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110));
    EXPECT_GT (AudioTestHelpers::rms (rig.run (8), 0, 0, 8 * 512), 0.01);

    rig.engine.connect ({ rig.transport, rig.sequencer, &rig.live });   // the rig outlives this MIDI engine
}
