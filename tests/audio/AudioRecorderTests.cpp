/*
 * Puts AudioRecorder through whole takes and compares the WAV file on disk and the clip in the
 * song with known input. A take runs in order: beginTake fixes track, file, rate and latency,
 * input blocks are pushed in a scope marked as the audio thread, and endTake adds the clip to a
 * MusicProject, or reset drops the take. The input comes from functions of the sample index, so a
 * file read back can be checked against the same functions. The last test pushes blocks from a
 * second thread while takes open and close.
 */
#include "audio/AudioRecorder.h"
#include "support/SongBuilders.h"
#include "support/AllocationGuard.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
    constexpr double kRecorderRate = 44100.0;
    constexpr int kRecorderBlock = 441;
    constexpr float kStep = 1.0f / 8388608.0f;   // one step of a 24-bit sample

    // Swings between -0.5 and 0.5 with a period of about 628 samples, unlike the ramp of
    // rightSignal, so swapped or doubled channels show up.
    float leftSignal (int i)  { return 0.5f * std::sin ((float) i * 0.01f); }
    // Climbs from -0.25 to about -0.15 and jumps back every 1000 samples. It stays away from zero,
    // so a silent channel cannot pass for it.
    float rightSignal (int i) { return -0.25f + 0.0001f * (float) (i % 1000); }

    /** Input channels of an interface: each present channel carries its own test signal. */
    struct Interface
    {
        // Only channels 0 and 1 get a signal. The buffer has at least one channel even when
        // numChannels is 0, because the loop writes channel 0 regardless; pointers then stays
        // empty.
        explicit Interface (int numChannels, int numSamples, bool firstMissing = false)
            : buffer (std::max (1, numChannels), numSamples)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                buffer.setSample (0, i, leftSignal (i));
                if (numChannels > 1)
                    buffer.setSample (1, i, rightSignal (i));
            }
            // An absent first input is a null pointer in its slot, not a shorter list, so channel
            // 1 keeps its index and its own signal.
            for (int c = 0; c < numChannels; ++c)
                pointers.push_back (c == 0 && firstMissing ? nullptr : buffer.getReadPointer (c));
            shifted.reserve (pointers.size());   // block() then never allocates on the audio thread
        }

        /** Pointers to the block starting at sample `start`. */
        const float* const* block (int start)
        {
            // Clearing keeps the reserved capacity. The array handed out is reused, so its
            // contents hold only until the next call.
            shifted.clear();
            for (auto* p : pointers)
                shifted.push_back (p != nullptr ? p + start : nullptr);
            return shifted.data();
        }

        int numChannels() const { return (int) pointers.size(); }

        juce::AudioBuffer<float> buffer;
        std::vector<const float*> pointers, shifted;
    };

    /** Feeds `numSamples` of the interface to the recorder in blocks, as the audio thread does. */
    void record (AudioRecorder& recorder, Interface& input, int numSamples, int tick, bool isRecording = true)
    {
        AllocationGuard::ScopedAudioThread audioThread;
        // The last block may be short: 4410 samples make ten full blocks of 441, while 1000 would
        // end with one of 118. The tick is not advanced from block to block.
        for (int start = 0; start < numSamples; start += kRecorderBlock)
            recorder.processInputBlock (input.block (start), input.numChannels(), std::min (kRecorderBlock, numSamples - start),
                                        isRecording, tick);
    }

    // Keeps zero channels and no samples when the file cannot be read, so a failed read shows up
    // as a size mismatch in the tests.
    struct WavContents
    {
        int numChannels = 0, bitsPerSample = 0;
        double sampleRate = 0.0;
        juce::AudioBuffer<float> samples;
    };

    WavContents readWav (const juce::File& file)
    {
        WavContents contents;
        juce::WavAudioFormat wav;
        // The reader takes over the stream, hence release(); the true flag has the stream deleted
        // when no reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
            return contents;

        contents.numChannels = (int) reader->numChannels;
        contents.bitsPerSample = (int) reader->bitsPerSample;
        contents.sampleRate = reader->sampleRate;
        contents.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&contents.samples, 0, (int) reader->lengthInSamples, 0, true, true);
        return contents;
    }

    MusicProject songWithTracks (int numTracks)
    {
        auto song = SongBuilders::emptySong();
        for (int t = 0; t < numTracks; ++t)
            song.tracks.push_back (SongBuilders::track ({}));
        return song;
    }

    juce::File takeFile (const juce::String& name)
    {
        return TestSupport::freshFolder ("takes").getChildFile (name + ".wav");
    }
}

TEST (AudioRecorder, InputLayoutsBecomeStereoTwentyFourBitTakes)
{
    struct Case
    {
        const char* name;
        int numChannels;
        bool firstMissing;
        // The signals expected in the file, given as functions so that a case can name one source
        // twice, as the mono case does.
        float (*expectedLeft) (int);
        float (*expectedRight) (int);
    };

    const Case cases[] = {
        { "mono interface: the one input on both channels", 1, false, leftSignal, leftSignal },
        { "stereo interface", 2, false, leftSignal, rightSignal },
        { "first input absent: the second on both channels", 2, true, rightSignal, rightSignal },
        { "more inputs than two: the first two", 4, false, leftSignal, rightSignal },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioRecorder recorder;
        auto song = songWithTracks (1);
        const auto file = takeFile ("Take 1");
        Interface input (c.numChannels, 44100, c.firstMissing);

        juce::String error;
        ASSERT_TRUE (recorder.beginTake (0, 0, file, kRecorderRate, 0, &error)) << error;
        record (recorder, input, 44100, 0);
        ASSERT_TRUE (recorder.endTake (song, 120.0f, 480, &error)) << error;
        // endTake can succeed and still leave a message, as it does after a dropped block, so an
        // undisturbed take must leave the text empty.
        EXPECT_TRUE (error.isEmpty());

        ASSERT_EQ (song.tracks[0].audioClips.size(), 1u);
        const auto& clip = song.tracks[0].audioClips[0];
        EXPECT_EQ (clip.lengthTick, 960);   // one second at 120 bpm, 480 ppq
        EXPECT_EQ (clip.startTick, 0);
        EXPECT_EQ (clip.name, "Take 1");
        EXPECT_EQ (clip.filePath, file.getFullPathName());
        EXPECT_EQ (clip.sourceLengthSamples, 44100);
        EXPECT_EQ (clip.sourceNumChannels, 2);
        EXPECT_EQ (clip.sourceSampleRate, kRecorderRate);
        // Uuid parses the text and prints 32 hexadecimal digits, so only an id already in that
        // form survives the round trip.
        EXPECT_EQ (juce::Uuid (clip.id).toString(), clip.id);

        const auto wav = readWav (file);
        ASSERT_EQ (wav.numChannels, 2);
        EXPECT_EQ (wav.bitsPerSample, 24);
        EXPECT_EQ (wav.sampleRate, kRecorderRate);
        ASSERT_EQ (wav.samples.getNumSamples(), 44100);
        // A step of 97 checks 455 samples per channel and shares no factor with 1000, so it lands
        // on ever different points of the ramp.
        for (int i = 0; i < 44100; i += 97)
        {
            ASSERT_NEAR (wav.samples.getSample (0, i), c.expectedLeft (i), kStep) << "sample " << i;
            ASSERT_NEAR (wav.samples.getSample (1, i), c.expectedRight (i), kStep) << "sample " << i;
        }
        EXPECT_FALSE (recorder.isTakeActive());
    }
}

// The start is the tick of the first written block less the latency in ticks. At 120 bpm and 480
// ppq a second has 960 ticks, so 441 samples (10 ms) are 9.6 ticks and 1000 becomes 990 after
// rounding. From tick 5 the result would fall below zero and is held at 0.
TEST (AudioRecorder, TakeStartsAtItsFirstWrittenBlockLessTheInputLatency)
{
    struct Case
    {
        const char* name;
        int beginTick;
        int latencySamples;
        int firstRecordedTick;
        int expectedStart;
    };

    const Case cases[] = {
        { "no latency", 0, 0, 1000, 1000 },
        { "441 samples of latency move the start 10 ticks earlier", 1000, 441, 1000, 990 },
        { "never before the song start", 0, 441, 5, 0 },
        { "a negative latency counts as none", 0, -441, 1000, 1000 },
        { "the first written block, not beginTake, fixes the start", 200, 0, 1920, 1920 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioRecorder recorder;
        auto song = songWithTracks (1);
        Interface input (2, 4410);

        juce::String error;
        ASSERT_TRUE (recorder.beginTake (0, c.beginTick, takeFile ("take"), kRecorderRate, c.latencySamples, &error));
        // This pass carries beginTick, so a recorder that took its start from unwritten blocks too
        // would give 200 instead of 1920 in the last case.
        record (recorder, input, 4410, c.beginTick, false);   // stopped transport: nothing written
        record (recorder, input, 4410, c.firstRecordedTick);
        ASSERT_TRUE (recorder.endTake (song, 120.0f, 480, &error)) << error;

        ASSERT_EQ (song.tracks[0].audioClips.size(), 1u);
        EXPECT_EQ (song.tracks[0].audioClips[0].startTick, c.expectedStart);
        EXPECT_EQ (song.tracks[0].audioClips[0].sourceLengthSamples, 4410);
    }
}

// endTake fails in each case but still ends the take. The file's fate depends on whether sound was
// written: without any it goes, otherwise the samples stay on disk and the message gives the path.
TEST (AudioRecorder, TakesThatCannotBecomeClipsReportWhyAndKeepWhatWasPlayed)
{
    struct Case
    {
        const char* name;
        bool recordSound;
        int trackIndex;
        float tempo;
        const char* expectedError;
        bool fileKept;
    };

    // The song has two tracks, so index 3 lies past the end and -1 before the start. beginTake
    // accepts both, as it is given no song to check them against.
    const Case cases[] = {
        { "armed while stopped", false, 0, 120.0f, "No audio input was captured.", false },
        { "target track deleted meanwhile", true, 3, 120.0f, "Audio recording target track no longer exists.", true },
        { "target index below zero", true, -1, 120.0f, "Audio recording target track no longer exists.", true },
        { "tempo of zero", true, 0, 0.0f, "Invalid project timing while saving audio recording.", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioRecorder recorder;
        auto song = songWithTracks (2);
        const auto file = takeFile ("take");
        Interface input (1, 4410);

        juce::String error;
        ASSERT_TRUE (recorder.beginTake (c.trackIndex, 0, file, kRecorderRate, 0, &error));
        record (recorder, input, 4410, 0, c.recordSound);
        EXPECT_FALSE (recorder.endTake (song, c.tempo, 480, &error));

        // Only the beginning is compared, because messages about kept files also contain the path.
        EXPECT_TRUE (error.startsWith (c.expectedError)) << error;
        for (const auto& track : song.tracks)
            EXPECT_TRUE (track.audioClips.empty());
        EXPECT_FALSE (recorder.isTakeActive());
        EXPECT_EQ (file.existsAsFile(), c.fileKept);
        if (c.fileKept)
        {
            EXPECT_TRUE (error.contains (file.getFullPathName())) << error;
            // The full sample count shows that the file was completed and can be read although no
            // clip was made.
            EXPECT_EQ (readWav (file).samples.getNumSamples(), 4410);
        }
    }
}

TEST (AudioRecorder, TakesThatCannotStartLeaveTheRecorderIdle)
{
    const auto folder = TestSupport::freshFolder ("cannot-start");
    // A plain file standing where the second case needs a folder makes creating that folder fail.
    const auto plainFile = folder.getChildFile ("not-a-folder");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    const auto occupied = folder.getChildFile ("occupied.wav");   // a folder with content: cannot be deleted
    ASSERT_TRUE (occupied.getChildFile ("inside").create().wasOk());

    struct Case
    {
        const char* name;
        juce::File file;
        double sampleRate;
        juce::String expectedError;
    };

    const Case cases[] = {
        { "no running device", folder.getChildFile ("a.wav"), 0.0, "Audio device is not running." },
        { "folder cannot be made", plainFile.getChildFile ("b.wav"), kRecorderRate,
          "Could not create recording folder:\n" + plainFile.getFullPathName() },
        { "existing file cannot be replaced", occupied, kRecorderRate,
          "Could not replace existing recording file:\n" + occupied.getFullPathName() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioRecorder recorder;
        juce::String error;
        EXPECT_FALSE (recorder.beginTake (0, 0, c.file, c.sampleRate, 0, &error));
        EXPECT_EQ (error, c.expectedError);
        EXPECT_FALSE (recorder.isTakeActive());
        EXPECT_FALSE (recorder.beginTake (0, 0, c.file, c.sampleRate, 0, nullptr));   // no message wanted

        auto song = songWithTracks (1);
        // A failed beginTake must not leave a half-open take behind, so endTake has to find none.
        EXPECT_FALSE (recorder.endTake (song, 120.0f, 480, &error));
        EXPECT_EQ (error, "No active audio recording take.");
    }
}

TEST (AudioRecorder, NewTakeReplacesAnExistingFileAndResetDiscardsTheTake)
{
    const auto file = takeFile ("take");
    // The old file has 900,000 bytes, against 26,460 bytes of samples in the new take (4410
    // samples, two channels, three bytes each). A take appended to the old text would not read
    // back as 4410 samples.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("old take ", 100000)));

    AudioRecorder recorder;
    Interface input (2, 4410);
    ASSERT_TRUE (recorder.beginTake (0, 0, file, kRecorderRate, 0, nullptr));
    record (recorder, input, 4410, 0);

    auto song = songWithTracks (1);
    ASSERT_TRUE (recorder.endTake (song, 120.0f, 480, nullptr));
    EXPECT_EQ (readWav (file).samples.getNumSamples(), 4410);

    // A forgotten take is discarded by the next beginTake; reset discards the current one.
    const auto first = takeFile ("first"), second = takeFile ("second");
    ASSERT_TRUE (recorder.beginTake (0, 0, first, kRecorderRate, 0, nullptr));
    record (recorder, input, 4410, 0);
    // No endTake comes in between, so this call has to drop the first take and delete its file
    // before the second can record.
    ASSERT_TRUE (recorder.beginTake (0, 0, second, kRecorderRate, 0, nullptr));
    EXPECT_FALSE (first.exists());
    record (recorder, input, 4410, 0);
    recorder.reset();
    EXPECT_FALSE (second.exists());
    EXPECT_FALSE (recorder.isTakeActive());
    EXPECT_EQ (song.tracks[0].audioClips.size(), 1u);
}

TEST (AudioRecorder, BlockTheFifoCannotHoldIsDroppedAndReportedAtTheEnd)
{
    AudioRecorder recorder;
    const auto file = takeFile ("overflow");
    constexpr int fifoSamples = 88200;   // two seconds
    Interface input (2, fifoSamples + 100);

    ASSERT_TRUE (recorder.beginTake (0, 0, file, kRecorderRate, 0, nullptr));
    {
        AllocationGuard::ScopedAudioThread audioThread;
        // The block exceeds the whole fifo, so it is dropped however fast the fifo is emptied. It
        // is dropped entire, with no part written, which is why the file ends up with just the
        // 4410 samples of the next block.
        recorder.processInputBlock (input.block (0), 2, fifoSamples + 100, true, 0);   // never fits
        recorder.processInputBlock (input.block (0), 2, 4410, true, 0);
    }

    auto song = songWithTracks (1);
    juce::String warning;
    // A dropped block does not fail the take: endTake returns true and uses the error string for a
    // warning.
    ASSERT_TRUE (recorder.endTake (song, 120.0f, 480, &warning));
    EXPECT_EQ (warning, "The disk could not keep up: part of this take was dropped and the clip is shorter than the performance.");
    ASSERT_EQ (song.tracks[0].audioClips.size(), 1u);
    EXPECT_EQ (song.tracks[0].audioClips[0].sourceLengthSamples, 4410);
    EXPECT_EQ (readWav (file).samples.getNumSamples(), 4410);
}

TEST (AudioRecorder, NewClipJoinsTheTrackInStartThenIdOrder)
{
    auto song = songWithTracks (1);
    auto& clips = song.tracks[0].audioClips;
    AudioClip later, sameStartLowId, sameStartHighId;
    later.id = "0-later";
    later.startTick = 1920;
    sameStartHighId.id = "~high";    // sorts after every hexadecimal id
    sameStartHighId.startTick = 960;
    sameStartLowId.id = "0";         // sorts before every hexadecimal id
    sameStartLowId.startTick = 960;
    // The list starts out of order, so inserting the new clip at one place is not enough; the
    // whole list must be sorted. By id alone "0-later" would come second, but its start tick puts
    // it last.
    clips = { later, sameStartHighId, sameStartLowId };

    AudioRecorder recorder;
    Interface input (1, 4410);
    ASSERT_TRUE (recorder.beginTake (0, 960, takeFile ("take"), kRecorderRate, 0, nullptr));
    record (recorder, input, 4410, 960);
    ASSERT_TRUE (recorder.endTake (song, 120.0f, 480, nullptr));

    ASSERT_EQ (clips.size(), 4u);
    EXPECT_EQ (clips[0].id, "0");
    EXPECT_EQ (clips[1].name, "take");
    EXPECT_EQ (clips[2].id, "~high");
    EXPECT_EQ (clips[3].id, "0-later");
}

TEST (AudioRecorder, TakesOpenAndCloseWhileTheAudioThreadPushesBlocks)
{
    AudioRecorder recorder;
    std::atomic<bool> running { true };
    std::thread audioThread ([&]
    {
        // Built before the scope is marked, because its buffer and vectors allocate.
        Interface input (2, kRecorderBlock);
        AllocationGuard::ScopedAudioThread mark;
        while (running)
            recorder.processInputBlock (input.block (0), 2, kRecorderBlock, true, 480);
    });

    const auto folder = TestSupport::freshFolder ("busy");
    int clipsMade = 0;
    for (int i = 0; i < 100; ++i)
    {
        auto song = songWithTracks (1);
        ASSERT_TRUE (recorder.beginTake (0, 0, folder.getChildFile ("take" + juce::String (i) + ".wav"), kRecorderRate, 0, nullptr));
        // Gives the other thread time to push a block. Nothing guarantees that it does, so endTake
        // may find no audio and return false.
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        // Of the 100 takes, 34 are discarded and 66 are ended, so both ways of closing meet a busy
        // audio thread.
        if (i % 3 == 0)
            recorder.reset();
        else if (recorder.endTake (song, 120.0f, 480, nullptr))
            ++clipsMade;
    }

    // The thread leaves its loop only once this flag falls; join() would otherwise wait forever.
    running = false;
    audioThread.join();
    EXPECT_GT (clipsMade, 0);
}
