/*
 * Checks the decisions taken before any audio is rendered: which format a file extension selects,
 * which requests validateAudioExportRequest turns down and with what message, and how a song name
 * becomes a file stem. An empty text from the validator means the request is accepted, so the
 * tests compare messages instead of flags. The larger tests run a table of cases through one
 * function and stream the case's name or input into the failure text. The messages depend on the
 * interface language, so a test that compares them first sets it through ScopedLanguage.
 */
#include "export/AudioExporter.h"
#include "model/MusicProject.h"

#include "support/SongBuilders.h"
#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    using Settings = AudioExporter::Settings;

    // One audible note is content enough, so requests made with this song reach the checks on
    // settings and target.
    MusicProject oneNoteExportSong()
    {
        auto song = SongBuilders::emptySong();
        song.tracks.push_back (SongBuilders::track ({ { 60, 0, 480 } }));
        return song;
    }
}

TEST (ExportSettings, ExtensionsMapToFormats)
{
    // In the supported rows the fallback differs from the expected format, so a pass cannot come
    // from the fallback; in the unsupported rows the two are equal. Case, outer spaces and leading
    // dots are ignored, so " .WAV" reads as wav, but inner spaces are not: "w a v" stays
    // unsupported.
    struct Case { const char* extension; Settings::Format fallback; Settings::Format expected; bool supported; };
    const Case cases[] = {
        { " .WAV", Settings::flac, Settings::wav, true },
        { "wave", Settings::flac, Settings::wav, true },
        { "AIF", Settings::wav, Settings::aiff, true },
        { "aiff", Settings::wav, Settings::aiff, true },
        { "flac", Settings::wav, Settings::flac, true },
        { "..oga", Settings::wav, Settings::ogg, true },
        { "Ogg ", Settings::wav, Settings::ogg, true },
        { "mp3", Settings::wav, Settings::mp3, true },
        { ".m4a", Settings::wav, Settings::m4a, true },
        { "mp4", Settings::flac, Settings::flac, false },
        { "", Settings::aiff, Settings::aiff, false },
        { "w a v", Settings::ogg, Settings::ogg, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (Settings::formatForExtension (c.extension, c.fallback), c.expected) << c.extension;
        EXPECT_EQ (Settings::isSupportedExtension (c.extension), c.supported) << c.extension;
    }

    // Aliases do not survive the way back: "wave" selects wav, and wav gives the one spelling
    // "wav".
    EXPECT_EQ (Settings::extensionFor (Settings::wav), "wav");
    EXPECT_EQ (Settings::extensionFor (Settings::flac), "flac");
    EXPECT_EQ (Settings::extensionFor (Settings::mp3), "mp3");
    EXPECT_EQ (Settings::extensionFor (Settings::aiff), "aiff");
    EXPECT_EQ (Settings::extensionFor (Settings::ogg), "ogg");
    EXPECT_EQ (Settings::extensionFor (Settings::m4a), "m4a");
    // Numbers outside the known formats, above or below, also give a usable extension.
    EXPECT_EQ (Settings::extensionFor ((Settings::Format) 9), "wav");
    EXPECT_EQ (Settings::extensionFor ((Settings::Format) -1), "wav");
}

TEST (ExportSettings, ValidationReportsTheFirstProblem)
{
    // The expected texts are the English ones, which false selects; true selects Japanese.
    const ScopedLanguage english (false);
    const auto folder = TestSupport::freshFolder ("validation");
    const auto target = folder.getChildFile ("song.wav");

    struct Case
    {
        const char* name;
        Settings::Format format;
        double rate;
        int bits;
        int kbps;
        const char* expected;
    };
    // The rows sit on both sides of each limit: 8000 and 192000 Hz pass while 7999 and 192001
    // fail, and 64 and 320 kbps pass while 63 and 321 fail. A depth of 8 bits is refused for the
    // unknown format 7 but accepted for ogg, which has no depth to check. The last rows expect m4a
    // to be accepted and mp3 refused for want of an encoder, so they hold only on a build where
    // that is so.
    const Case cases[] = {
        { "lowest rate", Settings::wav, 8000.0, 16, 192, "" },
        { "highest rate", Settings::wav, 192000.0, 24, 192, "" },
        { "rate below range", Settings::wav, 7999.0, 16, 192, "Invalid sample rate for export." },
        { "rate above range", Settings::flac, 192001.0, 16, 192, "Invalid sample rate for export." },
        { "32-bit wav", Settings::wav, 44100.0, 32, 192, "" },
        { "20-bit wav", Settings::wav, 44100.0, 20, 192, "Invalid bit depth for export." },
        { "20-bit flac", Settings::flac, 44100.0, 20, 192, "Invalid bit depth for export." },
        { "20-bit aiff", Settings::aiff, 44100.0, 20, 192, "Invalid bit depth for export." },
        { "out-of-range format checks depth", (Settings::Format) 7, 44100.0, 8, 192, "Invalid bit depth for export." },
        { "ogg ignores depth", Settings::ogg, 44100.0, 8, 192, "" },
        { "ogg lowest bitrate", Settings::ogg, 44100.0, 16, 64, "" },
        { "ogg highest bitrate", Settings::ogg, 44100.0, 16, 320, "" },
        { "ogg bitrate too low", Settings::ogg, 44100.0, 16, 63, "Invalid compressed-audio bitrate for export." },
        { "ogg bitrate too high", Settings::ogg, 44100.0, 16, 321, "Invalid compressed-audio bitrate for export." },
        { "m4a at 96 kHz", Settings::m4a, 96000.0, 16, 192, "MP3/AAC export supports 44.1 kHz or 48 kHz sample rates." },
        { "m4a bitrate", Settings::m4a, 48000.0, 16, 321, "Invalid compressed-audio bitrate for export." },
        { "m4a at 48 kHz", Settings::m4a, 48000.0, 16, 320, "" },
        { "mp3", Settings::mp3, 44100.0, 16, 192, "MP3/AAC export requires the platform media encoder on this build." },
    };

    // Song and target are valid in every row, which leaves the settings as the only possible
    // reason for a refusal.
    const auto song = oneNoteExportSong();
    for (const auto& c : cases)
    {
        Settings settings;
        settings.format = c.format;
        settings.sampleRate = c.rate;
        settings.bitDepth = c.bits;
        settings.bitrateKbps = c.kbps;
        EXPECT_EQ (validateAudioExportRequest (song, target, settings), c.expected) << c.name;
    }
}

TEST (ExportSettings, ContentIsCheckedFirstAndMutedContentCounts)
{
    const ScopedLanguage english (false);
    const auto target = TestSupport::freshFolder ("content").getChildFile ("song.wav");
    // A rate of 1 Hz is refused on its own, so getting the content message instead proves that
    // content is checked first.
    Settings badRate;
    badRate.sampleRate = 1.0;

    auto song = SongBuilders::emptySong();
    song.tracks.push_back (SongBuilders::track ({}));
    EXPECT_EQ (validateAudioExportRequest (song, target, badRate), "There is no audio or MIDI content to export.");

    auto muted = oneNoteExportSong();
    // Track and clip are both muted, yet the note still counts: the check asks what the song
    // holds, not what would sound.
    muted.tracks[0].muted = true;
    muted.tracks[0].clips[0].clipMuted = true;
    EXPECT_EQ (validateAudioExportRequest (muted, target, {}), "");

    auto drums = SongBuilders::emptySong();
    drums.tracks.push_back (SongBuilders::track ({}));
    // The flag alone counts as content, without a single note in the track.
    drums.tracks[0].hasDrumPattern = true;
    EXPECT_EQ (validateAudioExportRequest (drums, target, {}), "");

    auto audio = SongBuilders::emptySong();
    audio.tracks.emplace_back();
    // The clip keeps its default values; being there is enough for this check.
    audio.tracks[0].audioClips.emplace_back();
    EXPECT_EQ (validateAudioExportRequest (audio, target, {}), "");
}

TEST (ExportSettings, ValidationCreatesMissingFoldersAndRefusesUnusableOnes)
{
    const ScopedLanguage english (false);
    const auto root = TestSupport::freshFolder ("folders");
    const auto song = oneNoteExportSong();

    // None of a, b and c exists yet. Validation is not a pure query: it creates the whole chain of
    // folders before it accepts.
    const auto nested = root.getChildFile ("a/b/c/song.wav");
    EXPECT_EQ (validateAudioExportRequest (song, nested, {}), "");
    EXPECT_TRUE (nested.getParentDirectory().isDirectory());

    EXPECT_EQ (validateAudioExportRequest (song, juce::File(), {}), "Choose an output file before exporting.");

    // An ordinary file stands where a folder is needed. As the direct parent it exists but is no
    // folder, hence "not available"; with "deeper" below it, the parent is missing and cannot be
    // made, hence "could not create".
    const auto plainFile = root.getChildFile ("not-a-folder");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    EXPECT_EQ (validateAudioExportRequest (song, plainFile.getChildFile ("song.wav"), {}),
               "The export destination folder is not available:\n" + plainFile.getFullPathName());
    EXPECT_EQ (validateAudioExportRequest (song, plainFile.getChildFile ("deeper/song.wav"), {}),
               "Could not create the export folder:\n" + plainFile.getChildFile ("deeper").getFullPathName());

    // Declared while the English one is still alive, the later object decides the language from
    // here on.
    const ScopedLanguage japanese (true);
    EXPECT_EQ (validateAudioExportRequest (song, plainFile.getChildFile ("song.wav"), {}),
               juce::String::fromUTF8 ("書き出し先フォルダーを使用できません:\n") + plainFile.getFullPathName());
}

TEST (ExportSettings, FileStemsAreSafeAndTidy)
{
    const ScopedLanguage english (false);
    struct Case { const char* name; const char* expected; };
    // Each forbidden or control character becomes one underscore and none are merged: nine symbols
    // give nine underscores, and a carriage return with a line feed gives two. Runs of spaces do
    // shrink to one, and outer spaces go, so "  My:Song?  " ends as "My_Song_".
    const Case cases[] = {
        { "  My:Song?  ", "My_Song_" },
        { "a\tb", "a_b" },
        { "a    b", "a b" },
        { "a     b", "a b" },
        { "   ", "Untitled" },
        { "", "Untitled" },
        { "\\/:*?\"<>|", "_________" },
        { "x\r\ny", "x__y" },
        { "Intro / Verse  2", "Intro _ Verse 2" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sanitiseFileStem (c.name), c.expected) << c.name;

    // The language changes only the name used for a blank stem; Japanese letters pass through
    // untouched while the colon is still replaced.
    const ScopedLanguage japanese (true);
    EXPECT_EQ (sanitiseFileStem (" "), juce::String::fromUTF8 ("無題"));
    EXPECT_EQ (sanitiseFileStem (juce::String::fromUTF8 ("曲:1")), juce::String::fromUTF8 ("曲_1"));
}
