/*
 * Exports small generated songs through AudioExporter, as one mix or as one file per track, and
 * reads the files back. The mix is checked bit for bit against a render made and cropped here with
 * the same settings. Stems are told apart by giving their tracks different steady levels, which
 * are read back in hundredths. Failure cases check the message in the chosen language and that
 * existing files survive. Cancelling works through a shared flag in the settings, set from the
 * progress callback.
 */
#include "export/AudioExporter.h"
#include "export/AudioFileWriter.h"
#include "export/OfflineRender.h"
#include "model/MusicProject.h"
#include "model/TickMath.h"

#include "support/SongBuilders.h"
#include "export/ExportTestSupport.h"
#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace ExportTestSupport;

namespace
{
    using Settings = AudioExporter::Settings;

    // The reverb on the lead gives the render a tail that runs on past the end of the exported
    // range.
    MusicProject smallSong()
    {
        auto song = SongBuilders::emptySong();
        auto lead = SongBuilders::track ({ { 60, 0, 240 }, { 64, 480, 240 }, { 67, 960, 480 } });
        lead.reverb.enabled = true;
        song.tracks.push_back (lead);
        song.tracks.push_back (steadyTrack (0.02, "Pad"));
        song.masterVolume = 0.8f;
        return song;
    }

    // 32-bit samples keep the render's float values unrounded, which the bit-for-bit comparison
    // below depends on.
    Settings floatWav()
    {
        Settings settings;
        settings.bitDepth = 32;
        return settings;
    }
}

TEST (AudioExporter, TheFileHoldsTheRenderCroppedToTheRange)
{
    const auto song = smallSong();
    auto settings = floatWav();
    settings.rangeStartTick = 480;
    settings.rangeEndTick = 960;

    juce::AudioBuffer<float> expected;
    juce::String warnings, failure;
    // Rendered whole and cropped afterwards. The bounds 0.0 and 0.85 are the share of the progress
    // that the exporter's render also takes.
    ASSERT_TRUE (renderBuffer (song, expected, settings, nullptr, -1, true, {}, 0.0, 0.85, &warnings, &failure));
    cropBufferToTickRange (expected, song, settings);
    // Ticks 480 to 960 last 0.5 s, or 22050 samples; the tail adds 154350, giving 176400.
    ASSERT_EQ (expected.getNumSamples(), (int) (44100 * (0.5 + 3.5)));   // the range plus the reverb's tail

    const auto file = TestSupport::freshFolder ("mix").getChildFile ("mix.wav");
    // Starts with old text to show that a successful mix export clears it.
    juce::String error = "left over from an earlier export";
    std::vector<double> progress;
    ASSERT_TRUE (AudioExporter::exportAudio (song, file, settings, nullptr, [&] (double p) { progress.push_back (p); }, &error));
    EXPECT_TRUE (error.isEmpty()) << error;

    const auto written = readAudioFile (file);
    // Has to stop the test on a mismatch, as the memcmp below reads this many samples from both
    // buffers.
    ASSERT_EQ (written.getNumSamples(), expected.getNumSamples());
    // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 would count as different.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (written.getReadPointer (c), expected.getReadPointer (c), sizeof (float) * (size_t) expected.getNumSamples()), 0);

    ASSERT_FALSE (progress.empty());
    EXPECT_EQ (progress.front(), 0.0);
    EXPECT_EQ (progress.back(), 1.0);
    EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));
    // 0.85 is where rendering ends and writing the file begins.
    EXPECT_NE (std::find (progress.begin(), progress.end(), 0.85), progress.end());
}

TEST (AudioExporter, FailuresGiveOneMessage)
{
    const ScopedLanguage english (false);
    const auto folder = TestSupport::freshFolder ("mix-failures");

    auto muted = smallSong();
    for (auto& track : muted.tracks)
        track.muted = true;

    auto tooLong = SongBuilders::emptySong();
    // At 20 beats a minute a beat lasts 3 s, so with 24 ticks to the beat each tick takes 0.125 s.
    // One note close to kMaxTick then makes the song too long to hold in memory.
    tooLong.ppq = 24;
    tooLong.tempoBpm = 20.0f;
    tooLong.tracks.push_back (SongBuilders::track ({ { 60, TickMath::kMaxTick - 10, 5 } }));

    // Keeps the 32-bit depth from floatWav, for which no FLAC writer can be created.
    auto flac32 = floatWav();
    flac32.format = Settings::flac;
    auto badRate = floatWav();
    badRate.sampleRate = 4000.0;

    struct Case { const char* name; MusicProject song; Settings settings; const char* expected; };
    const Case cases[] = {
        { "everything muted", muted, floatWav(), "Audio render failed. Check that the project contains unmuted playable content." },
        { "too long", tooLong, floatWav(), "The song is too long to render in memory. Shorten it or set a maximum length." },
        { "no writer", smallSong(), flac32, "Failed to create audio writer." },
        { "invalid request", smallSong(), badRate, "Invalid sample rate for export." },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_FALSE (AudioExporter::exportAudio (c.song, folder.getChildFile ("out.wav"), c.settings, nullptr, {}, &error)) << c.name;
        EXPECT_EQ (error, c.expected) << c.name;
    }
    // Counts directories as well as files, so none of the four failures may leave a trace.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    const ScopedLanguage japanese (true);
    juce::String error;
    EXPECT_FALSE (AudioExporter::exportAudio (muted, folder.getChildFile ("out.wav"), floatWav(), nullptr, {}, &error));
    EXPECT_EQ (error, juce::String::fromUTF8 ("オーディオレンダリングに失敗しました。プロジェクトにミュートされていない再生可能なコンテンツがあるか確認してください。"));
}

TEST (AudioExporter, CancellingTheRenderWritesNothing)
{
    const auto file = TestSupport::freshFolder ("mix-cancel").getChildFile ("mix.wav");
    ASSERT_TRUE (file.replaceWithText ("previous export"));
    auto settings = floatWav();
    settings.cancelFlag = std::make_shared<std::atomic<bool>> (false);

    juce::String error;
    // Rendering reports progress up to 0.85, so a cancel just past 0.2 lands in the middle of the
    // render, before the old file is touched.
    EXPECT_FALSE (AudioExporter::exportAudio (smallSong(), file, settings, nullptr,
                                              [&] (double p) { if (p > 0.2) settings.cancelFlag->store (true); }, &error));
    EXPECT_EQ (file.loadFileAsString(), "previous export");
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
}

//==============================================================================
TEST (StemExport, StemNamesAreNumberedAndPlain)
{
    const ScopedLanguage english (false);
    struct Case { int number; const char* name; const char* extension; const char* expected; };
    // Numbers are padded to two digits, and 100 keeps its three. Outer spaces are trimmed and each
    // inner one becomes an underscore, so two in a row give two. Letters outside ASCII and signs
    // such as # are dropped: "Lead Vox #2" gives "Lead_Vox_2". A name with nothing left becomes
    // "Track" and the number.
    const Case cases[] = {
        { 3, "Lead Vox #2", "wav", "03_Lead_Vox_2.wav" },
        { 100, "Bass", "aiff", "100_Bass.aiff" },
        { 1, "  Keys  ", "ogg", "01_Keys.ogg" },
        { 3, "リード", "wav", "03_Track_3.wav" },
        { 12, "", "m4a", "12_Track_12.m4a" },
        { 7, "a  b-c_d", "flac", "07_a__b-c_d.flac" },
        { 9, "Caf\xc3\xa9 1", "wav", "09_Caf_1.wav" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (stemFileName (c.number, juce::String::fromUTF8 (c.name), c.extension), c.expected) << c.name;

    const ScopedLanguage japanese (true);
    // The fallback word is translated and keeps its Japanese letters; only the track's own name is
    // reduced to ASCII.
    EXPECT_EQ (stemFileName (3, juce::String::fromUTF8 ("リード"), "wav"), juce::String::fromUTF8 ("03_トラック_3.wav"));
}

TEST (StemExport, EveryTrackAloneWhateverItsMuteAndSolo)
{
    const auto folder = TestSupport::freshFolder ("stems").getChildFile ("Song_stems");
    auto song = SongBuilders::emptySong();
    // The levels 1, 2 and 4 hundredths have distinct sums, so a stem that mixed tracks, such as 1
    // + 2 = 3, would match none of them.
    song.tracks.push_back (steadyTrack (0.01, "Same"));
    song.tracks.push_back (steadyTrack (0.02, "Same"));
    song.tracks.push_back (steadyTrack (0.04, "Other"));
    song.tracks.push_back (SongBuilders::track ({}));
    // Without clips the track has nothing to play, yet it still gets a silent stem, which keeps
    // the numbering and the lengths aligned.
    song.tracks.back().clips.clear();
    song.tracks.back().name = "Empty";
    song.tracks[0].muted = true;
    song.tracks[1].solo = true;
    // The stems are still expected at 1, 2 and 4 hundredths, so the master volume must not scale
    // them.
    song.masterVolume = 0.5f;

    ASSERT_TRUE (folder.createDirectory() && folder.getChildFile ("notes.txt").replaceWithText ("mine"));
    std::vector<double> progress;
    juce::String error;
    ASSERT_TRUE (AudioExporter::exportStems (song, folder, floatWav(), nullptr, [&] (double p) { progress.push_back (p); }, &error)) << error;
    EXPECT_TRUE (error.isEmpty()) << error;

    struct Expected { const char* name; int hundredths; };
    // Two tracks share the name "Same"; the number in front keeps their files from overwriting
    // each other.
    const Expected expected[] = { { "01_Same.wav", 1 }, { "02_Same.wav", 2 }, { "03_Other.wav", 4 }, { "04_Empty.wav", 0 } };
    for (const auto& e : expected)
    {
        const auto stem = readAudioFile (folder.getChildFile (e.name));
        // 88200 samples are 2 s at 44100 Hz: 8 s of bars plus a 2 s tail, 441000 samples in all,
        // the same for the empty track.
        ASSERT_EQ (stem.getNumSamples(), 4 * 88200 + 88200) << e.name;   // four bars and the tail
        EXPECT_EQ (hundredthsAtOneSecond (stem), e.hundredths) << e.name;
    }
    // Four stems plus notes.txt, which was there before and must be left alone.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 5);
    EXPECT_EQ (folder.getChildFile ("notes.txt").loadFileAsString(), "mine");

    // Each stem renders up to a quarter of the way past its start plus 0.85 of its share, then writes.
    ASSERT_FALSE (progress.empty());
    EXPECT_EQ (progress.front(), 0.0);
    EXPECT_EQ (progress.back(), 1.0);
    EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));
    // With four stems the second starts at 0.25 and finishes rendering at 0.25 + 0.2125 = 0.4625.
    // The tolerance absorbs rounding in these sums.
    for (const double mark : { 0.25, 0.25 + 0.85 / 4, 0.5, 0.75 })
        EXPECT_NE (std::find_if (progress.begin(), progress.end(), [mark] (double p) { return std::abs (p - mark) < 1.0e-12; }),
                   progress.end()) << mark;
}

TEST (StemExport, AFailedStemDoesNotStopTheOthers)
{
    const ScopedLanguage english (false);
    const auto folder = TestSupport::freshFolder ("stems-partial");
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (steadyTrack (0.01, "One"));
    song.tracks.push_back (steadyTrack (0.02, "Two"));
    song.tracks.push_back (steadyTrack (0.04, "Three"));
    // Creating "keep" also creates its parent, so the second stem's file name is taken by a folder
    // with content, which the export cannot replace.
    ASSERT_TRUE (folder.getChildFile ("02_Two.aiff").getChildFile ("keep").create());

    Settings settings;
    settings.format = Settings::aiff;
    // Unlike the mix export, the stem export adds its messages on a new line after the text
    // already there.
    juce::String error = "Earlier line";
    EXPECT_FALSE (AudioExporter::exportStems (song, folder, settings, nullptr, {}, &error));
    EXPECT_EQ (error, "Earlier line\nCould not replace existing output file.");
    EXPECT_EQ (hundredthsAtOneSecond (readAudioFile (folder.getChildFile ("01_One.aiff"))), 1);
    // The third stem comes after the failing one, so its file proves that the loop went on.
    EXPECT_EQ (hundredthsAtOneSecond (readAudioFile (folder.getChildFile ("03_Three.aiff"))), 4);
    EXPECT_TRUE (folder.getChildFile ("02_Two.aiff/keep").existsAsFile());

    // An invalid request writes nothing.
    settings.bitrateKbps = 500;
    settings.format = Settings::ogg;
    // Cleared because messages are appended; the text must now hold just the new one.
    error.clear();
    EXPECT_FALSE (AudioExporter::exportStems (song, folder.getChildFile ("ogg"), settings, nullptr, {}, &error));
    // One message for three tracks: the settings are rejected once for the whole request, not stem
    // by stem.
    EXPECT_EQ (error, "Invalid compressed-audio bitrate for export.");
    EXPECT_EQ (folder.getChildFile ("ogg").getNumberOfChildFiles (juce::File::findFiles), 0);
}
