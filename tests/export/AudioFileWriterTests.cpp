/*
 * Writes generated audio to disk with writeBuffer and judges the export by what is left in the
 * folder: the file is read back and compared, or a refused export must leave the earlier file and
 * nothing else. Each file test works in its own fresh folder, where strayFiles reveals leftovers.
 * The language, the file size limit and a signal handler are state outside a single call, so the
 * tests that change them hold them only around the calls that need them. The last test writes no
 * file and checks how cropBufferToTickRange turns a range of ticks into frames.
 */
#include "export/AudioFileWriter.h"
#include "model/MusicProject.h"

#include "audio/AudioTestHelpers.h"
#include "support/SongBuilders.h"
#include "export/ExportTestSupport.h"
#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace
{
    using Settings = AudioExporter::Settings;

    // Takes its length from the first buffer and reads two channels of both, so callers must first
    // check that the second buffer has two channels and at least as many frames.
    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float worst = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        return worst;
    }

    // Fields not named here keep their defaults; a caller that needs another one, such as the Ogg
    // bitrate, sets it on the returned copy.
    Settings settingsFor (Settings::Format format, double rate = 48000.0, int bits = 16)
    {
        Settings settings;
        settings.format = format;
        settings.sampleRate = rate;
        settings.bitDepth = bits;
        return settings;
    }

    /** The names in a folder other than the ones given. */
    juce::StringArray strayFiles (const juce::File& folder, const juce::StringArray& expected)
    {
        // The search covers folders as well as files but does not descend into them, so a leftover
        // folder counts as one stray name.
        juce::StringArray stray;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            if (! expected.contains (entry.getFile().getFileName()))
                stray.add (entry.getFile().getFileName());
        return stray;
    }
}

TEST (AudioFileWriter, EveryLosslessFormatAndDepthReadsBackAsWritten)
{
    // The tolerance is one step of the stored integer: 1/32768 for 16 bits and 1/8388608 for 24.
    // The 32-bit WAV case allows no difference at all.
    struct Case { Settings::Format format; int bits; const char* extension; float tolerance; };
    const Case cases[] = {
        { Settings::wav, 16, "wav", 1.0f / 32768.0f },
        { Settings::wav, 24, "wav", 1.0f / 8388608.0f },
        { Settings::wav, 32, "wav", 0.0f },
        { Settings::flac, 16, "flac", 1.0f / 32768.0f },
        { Settings::flac, 24, "flac", 1.0f / 8388608.0f },
        { Settings::aiff, 16, "aiff", 1.0f / 32768.0f },
        { Settings::aiff, 24, "aiff", 1.0f / 8388608.0f },
    };
    const auto folder = TestSupport::freshFolder ("lossless");
    for (const double rate : { 44100.0, 96000.0 })
    {
        // 20000 frames make two full chunks and a last one of 3616, so the partial chunk at the
        // end is covered too.
        const auto signal = ExportTestSupport::testSignal (20000, rate);   // more than two 8192-frame chunks
        for (const auto& c : cases)
        {
            // The name depends only on the extension, so later depths and the second rate write
            // over an existing file and exercise replacement as well.
            const auto file = folder.getChildFile ("out." + juce::String (c.extension));
            juce::String error;
            ASSERT_TRUE (writeBuffer (signal, file, settingsFor (c.format, rate, c.bits), {}, 0.85, 1.0, &error)) << error;
            EXPECT_TRUE (error.isEmpty());

            double readRate = 0.0;
            int readBits = 0;
            const auto back = ExportTestSupport::readAudioFile (file, &readRate, &readBits);
            EXPECT_EQ (readRate, rate);
            EXPECT_EQ (readBits, c.bits);
            // These two checks stop the test before largestDifference could read outside a buffer
            // of the wrong shape.
            ASSERT_EQ (back.getNumChannels(), 2) << c.extension << " " << c.bits;
            ASSERT_EQ (back.getNumSamples(), signal.getNumSamples());
            EXPECT_LE (largestDifference (signal, back), c.tolerance) << c.extension << " " << c.bits;
        }
    }
    // Fourteen exports went to three names, so any fourth name is something an export failed to
    // remove.
    EXPECT_TRUE (strayFiles (folder, { "out.wav", "out.flac", "out.aiff" }).isEmpty());
}

TEST (AudioFileWriter, OggKeepsLengthAndToneAndFollowsTheBitrate)
{
    const auto folder = TestSupport::freshFolder ("ogg");
    // The fixed seed gives the same noise on each run. Noise leaves the encoder little to save, so
    // the file size follows the requested bitrate.
    juce::Random random (3);
    juce::AudioBuffer<float> noise (2, 48000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (c, i, random.nextFloat() - 0.5f);

    juce::int64 previousSize = 0;
    for (const int kbps : { 64, 192, 320 })
    {
        auto settings = settingsFor (Settings::ogg);
        settings.bitrateKbps = kbps;
        const auto file = folder.getChildFile ("noise" + juce::String (kbps) + ".ogg");
        juce::String error;
        ASSERT_TRUE (writeBuffer (noise, file, settings, {}, 0.85, 1.0, &error)) << error;
        // Each file must be more than a quarter larger than the one before: after 8000 bytes the
        // next needs over 10000. The first is compared with zero and only has to be non-empty.
        EXPECT_GT (file.getSize(), previousSize * 5 / 4) << kbps;
        previousSize = file.getSize();
    }

    const auto signal = ExportTestSupport::testSignal (48000, 48000.0);
    const auto file = folder.getChildFile ("tone.ogg");
    juce::String error;
    ASSERT_TRUE (writeBuffer (signal, file, settingsFor (Settings::ogg), {}, 0.85, 1.0, &error)) << error;
    double readRate = 0.0;
    const auto back = ExportTestSupport::readAudioFile (file, &readRate);
    EXPECT_EQ (readRate, 48000.0);
    ASSERT_EQ (back.getNumSamples(), 48000);
    // The window leaves out the first and last 4800 frames, a tenth of a second each, to keep the
    // edges out of the measurement. The channels carry different tones at different levels, so
    // swapped or mixed channels would fail.
    EXPECT_NEAR (AudioTestHelpers::toneMagnitude (back, 0, 4800, 38400, 441.0, 48000.0), 0.5, 0.05);
    EXPECT_NEAR (AudioTestHelpers::toneMagnitude (back, 1, 4800, 38400, 1000.0, 48000.0), 0.25, 0.03);
}

TEST (AudioFileWriter, OggQualityIsTheOptionNearestTheBitrate)
{
    const auto options = juce::OggVorbisAudioFormat().getQualityOptions();
    struct Case { int kbps; int expectedKbps; };
    // 72 is equally far from 64 and 80 and takes 64, so a tie goes to the lower option. Requests
    // beyond the list, 1000 and 1, settle on its ends.
    const Case cases[] = { { 200, 192 }, { 64, 64 }, { 72, 64 }, { 88, 80 }, { 300, 320 }, { 1000, 500 }, { 1, 64 } };
    for (const auto& c : cases)
        EXPECT_EQ (options[qualityOptionNearestTo (options, c.kbps)].getIntValue(), c.expectedKbps) << c.kbps;

    // The result is an index into the whole list, including entries without a usable bitrate. 112
    // is 16 away from both 96 and 128, and the earlier one, at index 3, wins.
    EXPECT_EQ (qualityOptionNearestTo ({ "best", "0 kbps", "-", "96 kbps", "128 kbps" }, 112), 3);
    // With no bitrate in any entry the answer falls back to the first index.
    EXPECT_EQ (qualityOptionNearestTo ({ "low", "high" }, 112), 0);
}

TEST (AudioFileWriter, RefusedFormatsLeaveNothingBehindAndKeepTheOldFile)
{
    // The messages are compared word for word, so the language has to be fixed before the first
    // export.
    const ScopedLanguage english (false);
    const auto folder = TestSupport::freshFolder ("refused");
    const auto signal = ExportTestSupport::testSignal (1000, 44100.0);

    struct Case { Settings::Format format; int bits; const char* name; const char* expected; };
    // FLAC and AIFF are refused for their 32-bit depth, whereas MP3 is refused at an ordinary 16
    // bits, so there the format itself is the reason.
    const Case cases[] = {
        { Settings::flac, 32, "song.flac", "Failed to create audio writer." },
        { Settings::aiff, 32, "song.aiff", "Failed to create audio writer." },
        { Settings::mp3, 16, "song.mp3", "MP3/AAC export requires the platform media encoder on this build." },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithText ("previous export"));
        juce::String error;
        EXPECT_FALSE (writeBuffer (signal, file, settingsFor (c.format, 44100.0, c.bits), {}, 0.85, 1.0, &error));
        EXPECT_EQ (error, c.expected);
        EXPECT_EQ (file.loadFileAsString(), "previous export");
    }
    // This check has to come before occupied.wav is made, since strayFiles would report that
    // folder as well.
    EXPECT_TRUE (strayFiles (folder, { "song.flac", "song.aiff", "song.mp3" }).isEmpty());

    // A folder in the output's place is left alone.
    const auto occupied = folder.getChildFile ("occupied.wav");
    // Creating a file also creates its missing parent folders, which is what turns occupied.wav
    // into a folder with something in it.
    ASSERT_TRUE (occupied.getChildFile ("keep").create());
    juce::String error;
    EXPECT_FALSE (writeBuffer (signal, occupied, settingsFor (Settings::wav), {}, 0.85, 1.0, &error));
    EXPECT_EQ (error, "Could not replace existing output file.");
    EXPECT_TRUE (occupied.getChildFile ("keep").existsAsFile());

    const ScopedLanguage japanese (true);
    // Emptied so that the text compared below can only come from the next call.
    error.clear();
    EXPECT_FALSE (writeBuffer (signal, folder.getChildFile ("song.flac"), settingsFor (Settings::flac, 44100.0, 32), {}, 0.85, 1.0, &error));
    EXPECT_EQ (error, juce::String::fromUTF8 ("オーディオライターの作成に失敗しました。"));
}

TEST (AudioFileWriter, TheOldFileStaysUntilTheNewOneIsComplete)
{
    const auto folder = TestSupport::freshFolder ("replace");
    const auto file = folder.getChildFile ("Song.wav");
    ASSERT_TRUE (file.replaceWithText ("previous export"));

    std::vector<double> reported;
    bool oldFileSeenWhileWriting = true;
    juce::StringArray temporaries;
    // Runs in the middle of the export and looks at the disk each time. The flag can only go from
    // true to false, and a temporary name seen in several calls is kept once, so one entry means a
    // single temporary file throughout.
    const auto progress = [&] (double value)
    {
        reported.push_back (value);
        oldFileSeenWhileWriting = oldFileSeenWhileWriting && file.loadFileAsString() == "previous export";
        for (const auto& name : strayFiles (folder, { "Song.wav" }))
            temporaries.addIfNotAlreadyThere (name);
    };

    juce::String error;
    // The last two numbers are the ends of the span that progress is reported over. The call at
    // 1.0 still has to find the old file, so replacement comes after it.
    ASSERT_TRUE (writeBuffer (ExportTestSupport::testSignal (30000, 44100.0), file, settingsFor (Settings::wav, 44100.0), progress, 0.85, 1.0, &error));
    EXPECT_TRUE (oldFileSeenWhileWriting);
    ASSERT_EQ (temporaries.size(), 1);
    EXPECT_TRUE (temporaries[0].startsWith ("Song.wav.tmp-")) << temporaries[0];
    EXPECT_EQ (temporaries[0].length(), juce::String ("Song.wav.tmp-").length() + 32);
    EXPECT_TRUE (strayFiles (folder, { "Song.wav" }).isEmpty());
    EXPECT_EQ (ExportTestSupport::readAudioFile (file).getNumSamples(), 30000);

    // 0.85, then once per 8192-frame chunk up to 1.
    EXPECT_EQ (reported, (std::vector<double> { 0.85, 0.85 + 0.15 * 8192 / 30000, 0.85 + 0.15 * 16384 / 30000,
                                                0.85 + 0.15 * 24576 / 30000, 1.0 }));
}

TEST (AudioFileWriter, AFullDiskFailsTheExportAndKeepsTheOldFile)
{
    const ScopedLanguage english (false);
    const auto folder = TestSupport::freshFolder ("full-disk");
    const auto file = folder.getChildFile ("song.wav");
    ASSERT_TRUE (file.replaceWithText ("previous export"));

    // Files of this process may not grow past 64 KiB: a write beyond fails as on a full disk.
    rlimit previous {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &previous), 0);
    // By default this signal ends the process when a write passes the limit; once ignored, the
    // write returns an error instead.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Only the soft limit is lowered. The hard limit stays, so the process is allowed to raise the
    // soft one again afterwards.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);

    juce::String error;
    // 48000 stereo frames of 16 bits take 192000 bytes, about three times the limit. The result is
    // stored rather than asserted here so that the limit and the handler are restored before any
    // check.
    const bool written = writeBuffer (ExportTestSupport::testSignal (48000, 48000.0), file, settingsFor (Settings::wav), {}, 0.85, 1.0, &error);

    ::setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (written);
    EXPECT_EQ (error, "Audio writer failed while writing sample data.");
    EXPECT_EQ (file.loadFileAsString(), "previous export");
    EXPECT_TRUE (strayFiles (folder, { "song.wav" }).isEmpty());
}

TEST (AudioFileWriter, CropKeepsTheRangeAndItsTail)
{
    auto song = SongBuilders::emptySong();   // 120 bpm, 480 ticks per quarter: a quarter note is 22050 frames
    const int ppq = song.ppq;

    struct Case { const char* name; int start; int end; int expectedLength; float expectedFirst; };
    // In the first case the range runs from frame 22050 to 66150, and 88200 frames of tail make
    // 132300. An end beyond the buffer is cut to its 441000 frames, a start beyond it moves to the
    // last frame, and a range that is empty or reversed switches cropping off.
    const Case cases[] = {
        { "one to three quarters plus the 2 s tail", ppq, 3 * ppq, 132300, 22050.0f },
        { "whole song", 0, 1000 * ppq, 441000, 0.0f },
        { "start after the end keeps the last frame", 100 * ppq, 200 * ppq, 1, 440999.0f },
        { "start equal to end keeps everything", 2 * ppq, 2 * ppq, 441000, 0.0f },
        { "start after end keeps everything", 3 * ppq, ppq, 441000, 0.0f },
        { "range from zero", 0, ppq, 110250, 0.0f },
    };
    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> buffer (2, 441000);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // Each sample holds its own frame number, which a float stores exactly at this size,
            // so the first sample after the crop tells where the cut was made. The negated right
            // channel shows that both moved together.
            buffer.setSample (0, i, (float) i);
            buffer.setSample (1, i, (float) -i);
        }
        Settings settings;
        settings.rangeStartTick = c.start;
        settings.rangeEndTick = c.end;
        cropBufferToTickRange (buffer, song, settings);
        EXPECT_EQ (buffer.getNumSamples(), c.expectedLength) << c.name;
        EXPECT_EQ (buffer.getNumChannels(), 2);
        EXPECT_EQ (buffer.getSample (0, 0), c.expectedFirst) << c.name;
        EXPECT_EQ (buffer.getSample (1, 0), -c.expectedFirst) << c.name;
    }

    // A longer tail (reverb in a big room: 1 + 5 x 0.8 s) stays after the range too.
    song.tracks.emplace_back();
    song.tracks[0].reverb.enabled = true;
    song.tracks[0].reverb.roomSize = 0.8f;
    juce::AudioBuffer<float> buffer (2, 441000);
    Settings settings;
    settings.rangeStartTick = ppq;
    settings.rangeEndTick = 3 * ppq;
    cropBufferToTickRange (buffer, song, settings);
    // The five-second tail ends at frame 286650, well inside the buffer, so the length comes from
    // the tail and not from the buffer's end.
    EXPECT_EQ (buffer.getNumSamples(), 44100 + 5 * 44100);
}
