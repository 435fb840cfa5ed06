#pragma once

#include "model/MusicProject.h"

// The one song the interface tests and the window shots share. It is built here; the shooting
// script loads the committed copy tests/fixtures/fixture-song/fixture-song.tesk, whose media paths
// start with the placeholder folder "/@MEDIA@" (a test keeps the two the same).
//
//   tabs      "Song" (every track, active) and "Rhythm" (drums and bass)
//   tracks    0 "Drums" (built-in drum kit, channel 10): "Beat" 0..7680, "Fill" 7680..9600 muted
//             1 "Bass" (General MIDI 33): "Clip 2" 0..7680, its last note running past the clip's end
//             2 "Lead" (plug-in "Fixture Sine Synth", its own colour): "Melody" 1920..7680
//             3 "ボーカル" (audio): "Loop" (fixture-beat.wav, 0.5 s), "Missing take" (a file that
//               does not exist) and the video clip "Clip video" (fixture-clip.mp4, 1 s)
//   markers   "Intro" 0, "Verse" 3840, "Chorus" 7680
//   loop      on, 1920..5760; 120 bpm, 480 ticks per quarter, 4/4
namespace FixtureSong
{
    constexpr const char* kSongFileName = "fixture-song.tesk";
    constexpr const char* kMediaPlaceholder = "/@MEDIA@";

    /** The song, with its media files looked for in `mediaFolder`. */
    MusicProject build (const juce::File& mediaFolder);

    /** tests/fixtures/fixture-song: the media and the committed song file. */
    juce::File committedFolder();

    /** Copies the media into `folder` and writes the song there; returns the song file. */
    juce::File writeTo (const juce::File& folder);
}
