/*
 * Builds one fixed song from literal ids, pitches and ticks, so its JSON can be compared with a
 * stored copy. A helper per track creates the clips and notes, build() gathers the tracks and adds
 * tabs, markers and loop, and writeTo() saves the result next to copies of the media. Tabs name
 * tracks by position, so the order in which build() lists the tracks must match the tab indices.
 * The media folder passed in affects only the file paths of the last track.
 */
#include "support/FixtureSong.h"

#include "model/ProjectManager.h"
#include "support/SongBuilders.h"

namespace FixtureSong
{
    namespace
    {
        // writeTo() copies just these two. The track from vocals() also points at
        // missing-take.wav, which is not listed, so that clip's file stays absent.
        constexpr const char* kMediaFiles[] = { "fixture-beat.wav", "fixture-clip.mp4" };

        MusicClip clip (const juce::String& id, const juce::String& name, int start, int length)
        {
            MusicClip c;
            c.id = id;
            c.name = name;
            c.startTick = start;
            c.lengthTick = length;
            return c;
        }

        // Nothing is read from the file: the source values are stored as given and have to be kept
        // in step with the media and the tick length by hand.
        AudioClip audioClip (const juce::String& id, const juce::String& name, const juce::File& file, int start, int length,
                             double sampleRate, int channels, int samples)
        {
            AudioClip c;
            c.id = id;
            c.name = name;
            c.filePath = file.getFullPathName();
            c.startTick = start;
            c.lengthTick = length;
            c.sourceSampleRate = sampleRate;
            c.sourceNumChannels = channels;
            c.sourceLengthSamples = samples;
            return c;
        }

        MusicTrack track (const juce::String& id, const juce::String& name, const juce::String& role)
        {
            MusicTrack t;
            t.id = id;
            t.name = name;
            t.role = role;
            t.volume = 1.0f;   // the committed song's levels, not a new track's
            return t;
        }

        MusicTrack drums()
        {
            auto t = track ("fixture-track-drums", "Drums", "drums");
            t.instrument.preset = "GM Drums";
            t.instrument.midiChannel = 10;

            auto beat = clip ("fixture-clip-beat", "Beat", 0, 7680);
            // 32 eighths of 240 ticks fill the clip's 7680. Pitch 42 sounds on each; every fourth
            // eighth adds 36 at the start of a bar (0, 8, ...) or 38 at its middle (4, 12, ...).
            for (int eighth = 0; eighth < 32; ++eighth)
            {
                const auto at = eighth * 240;
                beat.notes.push_back (SongBuilders::note ("fixture-note-hat-" + juce::String (eighth), 42, at, 120, 70));
                if (eighth % 4 == 0)
                    beat.notes.push_back (SongBuilders::note ("fixture-note-kick-" + juce::String (eighth), eighth % 8 == 0 ? 36 : 38, at, 120, 110));
            }
            t.clips.push_back (beat);

            auto fill = clip ("fixture-clip-fill", "Fill", 7680, 1920);
            fill.clipMuted = true;
            // Eight steps of 240 ticks fill the clip's 1920, and the pitches cycle through 38, 42,
            // 46. Note ticks count from the clip's start, so the first is 0 although the clip
            // begins at 7680.
            for (int sixteenth = 0; sixteenth < 8; ++sixteenth)
                fill.notes.push_back (SongBuilders::note ("fixture-note-fill-" + juce::String (sixteenth), 38 + sixteenth % 3 * 4, sixteenth * 240, 100));
            t.clips.push_back (fill);
            return t;
        }

        MusicTrack bass()
        {
            auto t = track ("fixture-track-bass", "Bass", "bass");
            t.instrument.preset = "Electric Bass (finger)";
            t.instrument.gmProgram = 33;

            auto line = clip ("fixture-clip-bass", "Clip 2", 0, 7680);
            // One root per bar; the third beat is raised by 7 semitones, so the first bar plays
            // 36, 36, 43, 36. The tail note added after the loop ends at 7200 + 960 = 8160, which
            // is 480 ticks past the clip.
            const int roots[] = { 36, 33, 29, 31 };
            for (int bar = 0; bar < 4; ++bar)
                for (int beat = 0; beat < 4; ++beat)
                    line.notes.push_back (SongBuilders::note ("fixture-note-bass-" + juce::String (bar * 4 + beat), roots[bar] + (beat == 2 ? 7 : 0),
                                                bar * 1920 + beat * 480, 400, 96));
            // Rings on past the clip's end.
            line.notes.push_back (SongBuilders::note ("fixture-note-bass-tail", 36, 7200, 960, 90));
            t.clips.push_back (line);
            return t;
        }

        MusicTrack lead()
        {
            auto t = track ("fixture-track-lead", "Lead", "melody");
            t.instrument.kind = "vst3";
            t.instrument.pluginId = "Fixture Sine Synth";
            t.instrument.preset = "Fixture Sine Synth";
            t.colour = 0xffe2a55e;

            auto melody = clip ("fixture-clip-melody", "Melody", 1920, 5760);
            // Twelve quarters of 480 ticks cover the clip's 5760.
            const int pitches[] = { 72, 74, 76, 79, 76, 74, 72, 67, 69, 72, 74, 72 };
            for (int i = 0; i < 12; ++i)
                melody.notes.push_back (SongBuilders::note ("fixture-note-lead-" + juce::String (i), pitches[i], i * 480, 440, 100));
            t.clips.push_back (melody);
            return t;
        }

        MusicTrack vocals (const juce::File& media)
        {
            // The name is not ASCII, so it has to go through fromUTF8; the plain juce::String
            // constructor expects ASCII.
            auto t = track ("fixture-track-vocals", juce::String::fromUTF8 ("ボーカル"), "audio");

            // 11025 samples at 22050 Hz last 0.5 s, which is one quarter, or 480 ticks, at 120
            // bpm.
            t.audioClips.push_back (audioClip ("fixture-audio-loop", "Loop", media.getChildFile ("fixture-beat.wav"), 0, 480, 22050.0, 1, 11025));
            t.audioClips.push_back (audioClip ("fixture-audio-missing", "Missing take", media.getChildFile ("missing-take.wav"),
                                               3840, 1920, 44100.0, 2, 88200));

            VideoClip video;
            video.id = "fixture-video";
            video.name = "Clip video";
            video.filePath = media.getChildFile ("fixture-clip.mp4").getFullPathName();
            video.startTick = 1920;
            video.lengthTick = 960;
            // One second is two quarters at 120 bpm, matching the 960 ticks above.
            video.sourceDurationMs = 1000.0;
            t.videoClips.push_back (video);
            return t;
        }

        ProjectTab tab (const juce::String& id, const juce::String& name, std::vector<int> tracks)
        {
            ProjectTab t;
            t.id = id;
            t.name = name;
            t.trackIndices = std::move (tracks);
            return t;
        }
    }

    MusicProject build (const juce::File& mediaFolder)
    {
        MusicProject song;
        song.masterVolume = 1.0f;
        // Positions here are what the tabs refer to: 0 and 1 in "Rhythm" are drums and bass.
        // Inserting a track earlier in the list shifts them.
        song.tracks = { drums(), bass(), lead(), vocals (mediaFolder) };
        song.tabs = { tab ("fixture-tab-song", "Song", { 0, 1, 2, 3 }), tab ("fixture-tab-rhythm", "Rhythm", { 0, 1 }) };
        song.activeTabIndex = 0;
        song.markers = { { 0, "Intro" }, { 3840, "Verse" }, { 7680, "Chorus" } };
        song.loopEnabled = true;
        song.loopStartTick = 1920;
        song.loopEndTick = 5760;
        return song;
    }

    juce::File committedFolder()
    {
        return juce::File (BRINDLESTAVE_FIXTURES_DIR).getChildFile ("fixture-song");
    }

    juce::File writeTo (const juce::File& folder)
    {
        folder.createDirectory();
        for (const auto* name : kMediaFiles)
            committedFolder().getChildFile (name).copyFileTo (folder.getChildFile (name));

        const auto file = folder.getChildFile (kSongFileName);
        // Building for `folder` makes the media paths point at the copies made above, not at the
        // committed folder.
        ProjectManager::atomicWriteTextFile (file, build (folder).toJson());
        return file;
    }
}
