// The levels a song starts with: a song made at the program's default levels renders below full
// scale, as a mix and as stems, and a stored song keeps the levels it was saved with.
#include "export/OfflineRender.h"
#include "main/MidiFileImport.h"
#include "model/MusicProject.h"

#include "support/SongBuilders.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    /** A track as a new one starts (its default volume), on a built-in program, full of notes at
        the highest velocity. */
    MusicTrack denseDefaultTrack (const char* role, int program, int channel, const std::vector<std::array<int, 3>>& notes)
    {
        MusicTrack track;
        track.id = juce::Uuid().toString();
        track.name = role;
        track.role = role;
        track.instrument.kind = "builtin_synth";
        track.instrument.gmProgram = program;
        track.instrument.midiChannel = channel;
        MusicClip clip;
        clip.id = juce::Uuid().toString();
        clip.lengthTick = 4 * 1920;
        for (const auto& [pitch, start, duration] : notes)
            clip.notes.push_back ({ juce::Uuid().toString(), pitch, start, duration, 127 });
        track.clips.push_back (clip);
        return track;
    }

    /** Four bars at 120 bpm of four dense tracks: piano chords on every beat, a string pad, a bass
        in eighths and a drum kit in sixteenths with a crash on each bar. */
    MusicProject denseFourTrackSong()
    {
        MusicProject song;   // a new song's levels
        song.tracks.clear();
        song.tabs.clear();
        std::vector<std::array<int, 3>> piano, strings, bass, drums;
        for (int beat = 0; beat < 16; ++beat)
            for (const int pitch : { 60, 64, 67, 72 })
                piano.push_back ({ pitch, beat * 480, 480 });
        for (int bar = 0; bar < 4; ++bar)
            for (const int pitch : { 48, 55, 64, 67 })
                strings.push_back ({ pitch, bar * 1920, 1920 });
        for (int eighth = 0; eighth < 32; ++eighth)
            bass.push_back ({ 36, eighth * 240, 240 });
        for (int sixteenth = 0; sixteenth < 64; ++sixteenth)
        {
            const int at = sixteenth * 120;
            drums.push_back ({ 42, at, 60 });
            if (sixteenth % 4 == 0)
                drums.push_back ({ 36, at, 60 });
            if (sixteenth % 8 == 4)
                drums.push_back ({ 38, at, 60 });
            if (sixteenth % 16 == 0)
                drums.push_back ({ 49, at, 60 });
        }
        song.tracks = { denseDefaultTrack ("chords", 0, 1, piano), denseDefaultTrack ("pad", 48, 2, strings),
                        denseDefaultTrack ("bass", 33, 3, bass), denseDefaultTrack ("drums", 0, 10, drums) };
        return song;
    }

    /** A piano piece as a Standard MIDI File writes it: two file tracks (the hands) on channel 1
        with no controller, full chords at a high velocity in every beat for four bars. */
    MusicProject importedPianoPiece()
    {
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);
        for (const auto& hand : { std::vector<int> { 60, 64, 67, 72, 76 }, std::vector<int> { 36, 43, 48, 52, 55 } })
        {
            juce::MidiMessageSequence sequence;
            for (int beat = 0; beat < 16; ++beat)
                for (const int pitch : hand)
                {
                    sequence.addEvent (juce::MidiMessage::noteOn (1, pitch, (juce::uint8) 120), beat * 480.0);
                    sequence.addEvent (juce::MidiMessage::noteOff (1, pitch), beat * 480.0 + 470.0);
                }
            sequence.updateMatchedPairs();
            file.addTrack (sequence);
        }
        const auto path = TestSupport::freshFolder ("default-levels").getChildFile ("piano.mid");
        {
            juce::FileOutputStream out (path);
            file.writeTo (out);
        }
        MusicProject song;
        juce::String summary, error;
        EXPECT_TRUE (importMidiAsProject (path, song, summary, error)) << error;
        return song;
    }

    AudioExporter::MixLevels levelsOf (const MusicProject& song, int trackIndex)
    {
        AudioExporter::Settings settings;
        settings.sampleRate = 44100.0;
        juce::AudioBuffer<float> sound;
        juce::String warnings, failure;
        EXPECT_TRUE (renderBuffer (song, sound, settings, nullptr, trackIndex, trackIndex < 0, {}, 0.0, 0.85, &warnings, &failure))
            << failure;
        return AudioExporter::MixLevels::of (sound);
    }
}

TEST (DefaultLevels, SongsAtTheDefaultLevelsRenderBelowFullScaleAsAMixAndAsStems)
{
    const MusicProject startSong;   // a new project's song
    const struct { const char* name; MusicProject song; } cases[] = {
        { "the song a new project starts with", startSong },
        { "four dense tracks added at their default volume", denseFourTrackSong() },
        { "a two-handed piano piece read from a MIDI file", importedPianoPiece() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto mix = levelsOf (c.song, -1);
        EXPECT_GT (mix.peakDb(), -18.0f) << "not so quiet that it has to be turned up";
        EXPECT_LT (mix.peakDb(), -0.5f) << "the mix peaks at " << mix.peakDb() << " dBFS";
        EXPECT_FALSE (mix.clipped());
        for (int track = 0; track < (int) c.song.tracks.size(); ++track)
            EXPECT_LT (levelsOf (c.song, track).peakDb(), -0.5f) << "the stem of " << c.song.tracks[(size_t) track].name;
    }
}

TEST (DefaultLevels, AStoredSongKeepsTheLevelsItWasSavedWith)
{
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (SongBuilders::track ({ { 60, 0, 480 } }));
    song.tracks[0].volume = 1.0f;
    song.masterVolume = 1.0f;
    MusicProject loaded;
    ASSERT_TRUE (loaded.fromJson (song.toJson()));
    EXPECT_FLOAT_EQ (loaded.tracks[0].volume, 1.0f);
    EXPECT_FLOAT_EQ (loaded.masterVolume, 1.0f);
}
