/*
 * Tests how audio files become playable entries in the clip cache, and how unusable files are
 * refused. A refresh compares the song's clips with the cache and starts decoding off the calling
 * thread; once isDecoding turns false, get finds an entry by the file's full path or returns null.
 * The tests write small files into a fresh folder, refresh, and then look at entries, error texts
 * or the memory budget. Two of them also call decodeFile directly, without a cache. Order matters
 * throughout: an entry may be read only after the refresh that makes it has finished.
 */
#include "audio/AudioClipCache.h"
#include "audio/AudioFileCheck.h"
#include "audio/EngineTestRig.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/TestSupport.h"
#include "support/WavHeaders.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <vector>

namespace
{
    /** Refreshes the cache and waits until the files it decodes off this thread have joined it. */
    void refreshAndWait (AudioClipCache& cache, const MusicProject& song)
    {
        // The wait pumps messages because finished decodes join the cache on this thread. A failed
        // ASSERT leaves only this helper, not the calling test, so the callers still check the
        // entries they need.
        cache.refresh (song);
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&cache] { return ! cache.isDecoding(); }, 30000));
    }
}

TEST (AudioClipCache, ReusesUnchangedFilesAndDecodesChangedOnes)
{
    const auto folder = TestSupport::freshFolder ("cache");
    // The two channels hold opposite values, so swapped or mixed channels would show in the sample
    // check below. 4410 frames at 44100 Hz are a tenth of a second.
    const auto file = writeWav (folder.getChildFile ("loop.wav"), 2, 44100.0, 4410, [] (int c, int) { return c == 0 ? 0.5f : -0.5f; });

    auto song = SongBuilders::emptySong();
    song.tracks.push_back (audioClipTrack (file, 0, 480));
    song.tracks.push_back (audioClipTrack (file, 960, 480));   // one entry for both clips

    AudioClipCache cache;
    refreshAndWait (cache, song);
    const auto first = cache.get (file.getFullPathName());
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->sampleRate, 44100.0);
    EXPECT_EQ (first->buffer.getNumSamples(), 4410);
    EXPECT_EQ (first->buffer.getSample (1, 100), -0.5f);

    refreshAndWait (cache, song);
    // Comparing pointers is enough to prove that nothing was decoded again: first still holds the
    // old entry, so a new one could not have the same address.
    EXPECT_EQ (cache.get (file.getFullPathName()), first);

    // A new modification time means a new decode; the old entry stays valid for its holders.
    ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::hours (1)));
    refreshAndWait (cache, song);
    const auto second = cache.get (file.getFullPathName());
    ASSERT_NE (second, nullptr);
    EXPECT_NE (second, first);
    EXPECT_EQ (first->buffer.getNumSamples(), 4410);

    // Files no clip uses any more leave the cache.
    song.tracks.clear();
    refreshAndWait (cache, song);
    EXPECT_EQ (cache.get (file.getFullPathName()), nullptr);
}

TEST (AudioClipCache, KeepsMonoAsOneChannelAndWideFilesAsTheirFirstTwo)
{
    const auto folder = TestSupport::freshFolder ("channels");
    const auto mono = writeWav (folder.getChildFile ("mono.wav"), 1, 48000.0, 100, [] (int, int) { return 0.25f; });
    // Channel c holds 0.1 * (c + 1), so each channel can be told from the others. The 0.2 expected
    // below is the file's second channel; an average of all six would be 0.35.
    const auto wide = writeWav (folder.getChildFile ("wide.wav"), 6, 48000.0, 100, [] (int c, int) { return 0.1f * (float) (c + 1); });
    const auto broken = folder.getChildFile ("broken.wav");
    broken.replaceWithText ("not audio");

    auto song = SongBuilders::emptySong();
    // Tracks 0 to 3 follow this order, and the checks further down rely on it: 0 is mono, 1 is
    // wide, 2 is broken, and 3 names a file that was never written.
    for (const auto& file : { mono, wide, broken, folder.getChildFile ("missing.wav") })
        song.tracks.push_back (audioClipTrack (file, 0, 480));
    // A clip without any file has an empty path. The refresh has to pass over it and still finish.
    song.tracks.push_back (audioClipTrack (juce::File(), 0, 480));

    AudioClipCache cache;
    refreshAndWait (cache, song);
    ASSERT_NE (cache.get (mono.getFullPathName()), nullptr);
    EXPECT_EQ (cache.get (mono.getFullPathName())->buffer.getNumChannels(), 1);
    const auto entry = cache.get (wide.getFullPathName());
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->buffer.getNumChannels(), 2);
    EXPECT_FLOAT_EQ (entry->buffer.getSample (1, 50), 0.2f);
    EXPECT_EQ (cache.get (broken.getFullPathName()), nullptr);
    EXPECT_EQ (cache.get (folder.getChildFile ("missing.wav").getFullPathName()), nullptr);

    // Clips without a known rate and length take them from their file; known values stay.
    song.tracks[1].audioClips[0].sourceSampleRate = 0.0;
    // These values differ from the file's 48000 Hz and 100 samples on purpose, so that an
    // overwrite would be noticed.
    song.tracks[0].audioClips[0].sourceSampleRate = 96000.0;
    song.tracks[0].audioClips[0].sourceLengthSamples = 7;
    cache.backfillSourceInfo (song);
    EXPECT_EQ (song.tracks[1].audioClips[0].sourceSampleRate, 48000.0);
    EXPECT_EQ (song.tracks[1].audioClips[0].sourceLengthSamples, 100);
    EXPECT_EQ (song.tracks[0].audioClips[0].sourceSampleRate, 96000.0);
    EXPECT_EQ (song.tracks[0].audioClips[0].sourceLengthSamples, 7);
    // The broken file has no entry to take a length from, so its clip keeps 0.
    EXPECT_EQ (song.tracks[2].audioClips[0].sourceLengthSamples, 0);
}

TEST (AudioClipCache, FilesWhoseHeaderCannotBeTrueOrPlayedAreRefusedWithTheirReason)
{
    const ScopedLanguage english (false);
    const auto folder = TestSupport::freshFolder ("lying-headers");
    // One WAV header and the text expected for it. The claimed size is what the header says of its
    // audio data, and the actual size is how much data is really written.
    struct Case
    {
        const char* name;
        int channels, bits;
        juce::uint32 claimed;
        size_t actual;
        // Held as UTF-8 bytes, so it has to go through fromUTF8 before it is compared.
        const char* message;
    };
    // Each file is a few bytes to 60 KB; what their headers claim would hang or exhaust the program.
    const Case cases[] = {
        { "wide.wav", 6000, 16, 60000, 60000, "\xe2\x80\x9cwide.wav\xe2\x80\x9d has 6000 channels; an audio clip plays files of at most 64 channels." },
        { "huge.wav", 30000, 16, 0xfffffff0u, 64, "\xe2\x80\x9chuge.wav\xe2\x80\x9d has 30000 channels; an audio clip plays files of at most 64 channels." },
        { "short.wav", 2, 16, 0xfffffff0u, 4000,
          "The header of \xe2\x80\x9cshort.wav\xe2\x80\x9d claims 4.0 GB of audio, but the file holds only 3.9 KB: the file is damaged." },
        { "onebit.wav", 16, 1, 4000, 4000, "The header of \xe2\x80\x9conebit.wav\xe2\x80\x9d is damaged: it gives 1 bits per sample." },
        // The most a WAV header can give, which the framework's reader takes as -1.
        { "widest.wav", 65535, 16, 60000, 64, "\xe2\x80\x9cwidest.wav\xe2\x80\x9d has 65535 channels; an audio clip plays files of at most 64 channels." },
    };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto song = SongBuilders::emptySong();
    // Each file goes through both the check that words the refusal and the decoder. "huge.wav" has
    // too many channels and also a false size, and its message names the channels, so that check
    // comes first. In "short.wav" 4000 / 1024 gives the 3.9 KB of the message.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = TestSupport::writeWavHeader (folder.getChildFile (c.name), c.channels, c.bits, 44100, c.claimed, c.actual);
        song.tracks.push_back (audioClipTrack (file, 0, 480));
        EXPECT_EQ (AudioFileCheck::open (formats, file).error, juce::String::fromUTF8 (c.message));
        EXPECT_EQ (AudioClipCache::decodeFile (formats, file), nullptr) << "the export refuses it too";
    }
    // An ordinary file added as the sixth track, at index 5, to show that refused files do not
    // keep a good one from loading.
    const auto honest = writeWav (folder.getChildFile ("honest.wav"), 2, 44100.0, 100, [] (int, int) { return 0.5f; });
    song.tracks.push_back (audioClipTrack (honest, 0, 480));
    EXPECT_TRUE (AudioFileCheck::open (formats, honest).error.isEmpty());

    AudioClipCache cache;
    refreshAndWait (cache, song);
    for (const auto& c : cases)
        EXPECT_EQ (cache.get (folder.getChildFile (c.name).getFullPathName()), nullptr) << c.name;
    EXPECT_NE (cache.get (honest.getFullPathName()), nullptr);
    // The resolved clips are listed by track, so index 0 is "wide.wav" and index 5 the honest
    // file.
    const auto playing = AudioClipMixer::resolve (SharedSongState::of (song, {}, true).tracks, cache);
    EXPECT_TRUE (playing[0].empty()) << "a refused file's clip stays silent";
    EXPECT_EQ (playing[5].size(), 1u);

    // Takes over from the English scope for the rest of the test. The refusal is worded at each
    // call, so the same file now gives the Japanese text.
    const ScopedLanguage japanese (true);
    EXPECT_EQ (AudioFileCheck::open (formats, folder.getChildFile ("wide.wav")).error,
               juce::String::fromUTF8 ("\xe3\x80\x8cwide.wav\xe3\x80\x8dは6000チャンネルのファイルです。オーディオクリップで再生できるのは64チャンネルまでです。"));
}

TEST (AudioClipCache, ADecodeThatFindsNoMemorySaysSoAndLeavesNoEntry)
{
    // A format whose reader claims a believable file and then cannot have the memory to read it.
    struct NoMemoryFormat : juce::AudioFormat
    {
        // The base class takes ownership of the stream and deletes it with the reader.
        struct Reader : juce::AudioFormatReader
        {
            explicit Reader (juce::InputStream* in) : juce::AudioFormatReader (in, "no memory")
            {
                // These numbers agree with the file written below: 1000 frames * 2 channels * 2
                // bytes = 4000 bytes. A check of size or channels finds nothing wrong, and the
                // failure comes only when samples are read.
                sampleRate = 44100.0;
                bitsPerSample = 16;
                numChannels = 2;
                lengthInSamples = 1000;
            }
            bool readSamples (int* const*, int, int, juce::int64, int) override { throw std::bad_alloc(); }
        };
        NoMemoryFormat() : juce::AudioFormat ("no memory", ".nomem") {}
        juce::Array<int> getPossibleSampleRates() override { return { 44100 }; }
        juce::Array<int> getPossibleBitDepths() override { return { 16 }; }
        bool canDoStereo() override { return true; }
        bool canDoMono() override { return true; }
        // Accepts whatever the stream contains. Without a stream there is nothing to delete, so
        // the flag plays no part.
        juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails) override
        {
            if (in != nullptr)
                return new Reader (in);
            juce::ignoreUnused (deleteStreamIfOpeningFails);
            return nullptr;
        }
        juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                  const juce::StringPairArray&, int) override { return nullptr; }
    };

    const auto folder = TestSupport::freshFolder ("cache-memory");
    const auto file = folder.getChildFile ("big.nomem");
    ASSERT_TRUE (file.replaceWithData (std::vector<char> (4000, 1).data(), 4000));
    juce::AudioFormatManager formats;
    // The manager takes ownership of the format, so it is not deleted here.
    formats.registerFormat (new NoMemoryFormat(), true);

    // Starts as ok, so the outOfMemory below must have been written by decodeFile.
    auto outcome = AudioClipCache::Decoded::ok;
    EXPECT_EQ (AudioClipCache::decodeFile (formats, file, &outcome), nullptr);
    EXPECT_EQ (outcome, AudioClipCache::Decoded::outOfMemory) << "the caller can say why the clip is silent";

    const auto honest = writeWav (folder.getChildFile ("honest.wav"), 1, 44100.0, 10, [] (int, int) { return 0.25f; });
    // Added only now, so that the test's own format was the only one on offer for the first file.
    // The outcome still says outOfMemory at this point, which makes the ok below a value set by
    // the second decode.
    formats.registerBasicFormats();
    EXPECT_NE (AudioClipCache::decodeFile (formats, honest, &outcome), nullptr);
    EXPECT_EQ (outcome, AudioClipCache::Decoded::ok);
}

// A refused file (over the budget, or unreadable) is not decoded again at every refresh, which
// every edit of the song makes: only once the file changes, or the room for it grows.
TEST (AudioClipCache, ARefusedFileIsTriedAgainOnlyWhenItOrTheRoomForItChanges)
{
    const auto folder = TestSupport::freshFolder ("refused");
    const auto big = writeWav (folder.getChildFile ("big.wav"), 2, 44100.0, 44100, [] (int, int) { return 0.25f; });   // 352,800 bytes
    const auto small = writeWav (folder.getChildFile ("a-small.wav"), 1, 44100.0, 4410, [] (int, int) { return 0.5f; });  // 17,640 bytes
    const auto broken = folder.getChildFile ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("RIFF and nothing an audio reader opens"));

    // The cache decodes in the order of the paths: the small file first, then the big one has no room.
    auto song = SongBuilders::emptySong();
    for (const auto& file : { big, broken, small })
        song.tracks.push_back (audioClipTrack (file, 0, 480));

    AudioClipCache cache;
    // The small file leaves 360000 - 17640 = 342360 bytes, less than the 352800 that the big one
    // needs.
    cache.setBudgetBytes (360000);
    refreshAndWait (cache, song);
    ASSERT_EQ (cache.get (big.getFullPathName()), nullptr);
    ASSERT_NE (cache.get (small.getFullPathName()), nullptr);
    // Only the file that lacked room is reported, not the unreadable one. Taking the list also
    // empties it, which the last check of this test relies on.
    EXPECT_EQ (cache.takeFilesOverBudget(), juce::StringArray (big.getFullPathName()));

    // Returns a change to run later. The file is captured by value, because the parameter is gone
    // by then, and its time is read when the step runs, so the new time is an hour after the
    // current one.
    const auto touch = [] (const juce::File& file)
    {
        return [file] { ASSERT_TRUE (file.setLastModificationTime (file.getLastModificationTime() + juce::RelativeTime::hours (1))); };
    };
    // Here decodes says whether the refresh starts any work, and bigPlays whether the big file has
    // an entry afterwards.
    struct Step { const char* name; std::function<void()> change; bool decodes; bool bigPlays; };
    // The steps build on each other and cannot be reordered. Once the small file, the last track,
    // has left, the room grows from 332360 to 350000 bytes: the big file is tried again but still
    // needs 352800. Only the 400000 of the next step hold it.
    const Step steps[] = {
        { "an edit of the song", [] {}, false, false },
        { "the file over the budget changed", touch (big), true, false },
        { "the unreadable file changed", touch (broken), true, false },
        { "the same budget again", [&] { cache.setBudgetBytes (360000); }, false, false },
        { "a lower budget", [&] { cache.setBudgetBytes (350000); }, false, false },
        { "another file leaving the song", [&] { song.tracks.pop_back(); }, true, false },
        { "a budget it fits in", [&] { cache.setBudgetBytes (400000); }, true, true },
        { "an edit once it fitted", [] {}, false, true },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.change();
        // Calls refresh directly and not refreshAndWait, because isDecoding has to be read before
        // the wait ends the work.
        cache.refresh (song);
        EXPECT_EQ (cache.isDecoding(), step.decodes);
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&cache] { return ! cache.isDecoding(); }, 30000));
        EXPECT_EQ (cache.get (big.getFullPathName()) != nullptr, step.bigPlays);
        EXPECT_EQ (cache.get (broken.getFullPathName()), nullptr);
    }
    EXPECT_TRUE (cache.takeFilesOverBudget().isEmpty()) << "the refused file is named once";
}
