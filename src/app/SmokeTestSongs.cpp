/*
 * Builds small fixed songs in memory for the smoke tests. The one-track export song is the base:
 * the other two start from it and add a second track and tab, so a change to it reaches all three.
 * Tabs name their tracks by position, so the order in which tracks are added has to agree with the
 * tab lists.
 */
#include "app/SmokeTestSongs.h"

#include <array>

namespace
{
    // Filled by position at the call sites, so reordering the fields would put values in the wrong
    // places.
    struct QuarterNoteTrackSpec
    {
        const char* id;
        const char* name;
        const char* role;
        float volume;
        const char* clipId;
        const char* clipName;
        const char* notePrefix;
        std::array<int, 4> pitches;
        int velocity;
    };

    /** A built-in-synthesiser track with one 4-quarter clip of four eighth-long notes on the beats. */
    MusicTrack quarterNoteTrack (const QuarterNoteTrackSpec& spec, int ppq)
    {
        MusicTrack track;
        track.id = spec.id;
        track.name = spec.name;
        track.role = spec.role;
        track.instrument.kind = "builtin_synth";
        track.volume = spec.volume;

        MusicClip clip;
        clip.id = spec.clipId;
        clip.name = spec.clipName;
        clip.startTick = 0;
        clip.lengthTick = 4 * ppq;
        // At 480 ticks per quarter the notes start at 0, 480, 960 and 1440 and last 240 each;
        // their ids end in 1 to 4.
        for (int i = 0; i < 4; ++i)
            clip.notes.push_back ({ spec.notePrefix + juce::String (i + 1), spec.pitches[(size_t) i], i * ppq, ppq / 2, spec.velocity });
        track.clips.push_back (std::move (clip));
        return track;
    }
}

namespace SmokeTestSongs
{
    MusicProject makeExportSmokeProject()
    {
        MusicProject project;
        // Drops whatever a new project starts with, so that index 0 in the tab below means the
        // smoke track.
        project.tracks.clear();
        project.tabs.clear();
        project.ppq = 480;
        project.tempoBpm = 120.0f;
        project.masterVolume = 0.8f;

        project.tracks.push_back (quarterNoteTrack ({ "smoke-track-1", "Export Smoke", "melody", 0.85f, "smoke-clip-1", "Smoke Clip",
                                                      "smoke-note-", { 60, 64, 67, 72 }, 96 }, project.ppq));
        project.tabs.push_back ({ "smoke-tab", "Smoke", { 0 } });
        project.activeTabIndex = 0;
        return project;
    }

    MusicProject makeExportStemsProject()
    {
        auto project = makeExportSmokeProject();
        project.tracks.push_back (quarterNoteTrack ({ "smoke-track-2", "Export Smoke 2", "harmony", 0.8f, "smoke-clip-2", "Smoke Clip 2",
                                                      "smoke-note-t2-", { 62, 66, 69, 74 }, 90 }, project.ppq));
        // The first tab now lists both tracks and the added one only the second, so the tabs
        // overlap.
        project.tabs[0].trackIndices = { 0, 1 };
        project.tabs.push_back ({ "smoke-tab-2", "Smoke Tab 2", { 1 } });
        return project;
    }

    MusicProject makeProjectSmokeProject()
    {
        auto project = makeExportSmokeProject();
        const auto ppq = project.ppq;

        MusicTrack drums;
        drums.id = "smoke-track-2";
        drums.name = "Smoke Drums";
        drums.role = "drums";
        drums.instrument.kind = "builtin_synth";
        // Channel 10 is the percussion channel of General MIDI, where 36 is a bass drum and 42 a
        // closed hi-hat.
        drums.instrument.midiChannel = 10;
        drums.volume = 0.7f;
        drums.pan = -0.25f;
        // The project smoke test reads back this switch, the 2.5 dB gain and the compressor
        // switch, so they have to survive saving.
        drums.eq.lowEnabled = true;
        drums.eq.lowGainDb = 2.5f;
        drums.comp.enabled = true;
        drums.comp.thresholdDb = -18.0f;

        MusicClip beat;
        beat.id = "smoke-clip-2";
        beat.name = "Beat";
        beat.startTick = 0;
        beat.lengthTick = 4 * ppq;
        // Eight notes half a beat apart, even ones at pitch 36 and odd ones at 42: number 3 starts
        // at 3 * 480 / 2 = 720. The last runs from 1680 to 1800, inside the 1920-tick clip.
        for (int i = 0; i < 8; ++i)
            beat.notes.push_back ({ "smoke-drum-" + juce::String (i), i % 2 == 0 ? 36 : 42, i * ppq / 2, ppq / 4, 100 });
        drums.clips.push_back (std::move (beat));
        project.tracks.push_back (std::move (drums));

        // The first tab keeps only track 0 here, which lets the test tell the two tabs' track
        // lists apart.
        project.tabs.push_back ({ "smoke-tab-2", "Drums Tab", { 1 } });
        return project;
    }
}
