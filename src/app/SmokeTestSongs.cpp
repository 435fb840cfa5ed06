#include "app/SmokeTestSongs.h"

namespace SmokeTestSongs
{
    MusicProject makeExportSmokeProject()
    {
        MusicProject project;
        project.tracks.clear();
        project.tabs.clear();
        project.ppq = 480;
        project.tempoBpm = 120.0f;
        project.masterVolume = 0.8f;
        const auto ppq = project.ppq;

        MusicTrack track;
        track.id = "smoke-track-1";
        track.name = "Export Smoke";
        track.role = "melody";
        track.instrument.kind = "builtin_synth";
        track.volume = 0.85f;

        MusicClip clip;
        clip.id = "smoke-clip-1";
        clip.name = "Smoke Clip";
        clip.startTick = 0;
        clip.lengthTick = 4 * ppq;
        const int pitches[] = { 60, 64, 67, 72 };
        for (int i = 0; i < 4; ++i)
            clip.notes.push_back ({ "smoke-note-" + juce::String (i + 1), pitches[i], i * ppq, ppq / 2, 96 });
        track.clips.push_back (std::move (clip));
        project.tracks.push_back (std::move (track));

        project.tabs.push_back ({ "smoke-tab", "Smoke", { 0 } });
        project.activeTabIndex = 0;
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
        drums.instrument.midiChannel = 10;
        drums.volume = 0.7f;
        drums.pan = -0.25f;
        drums.eq.lowEnabled = true;
        drums.eq.lowGainDb = 2.5f;
        drums.comp.enabled = true;
        drums.comp.thresholdDb = -18.0f;

        MusicClip beat;
        beat.id = "smoke-clip-2";
        beat.name = "Beat";
        beat.startTick = 0;
        beat.lengthTick = 4 * ppq;
        for (int i = 0; i < 8; ++i)
            beat.notes.push_back ({ "smoke-drum-" + juce::String (i), i % 2 == 0 ? 36 : 42, i * ppq / 2, ppq / 4, 100 });
        drums.clips.push_back (std::move (beat));
        project.tracks.push_back (std::move (drums));

        project.tabs.push_back ({ "smoke-tab-2", "Drums Tab", { 1 } });
        return project;
    }
}
