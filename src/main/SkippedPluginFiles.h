#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MusicProject;
class PluginHost;

/** How the program names the plug-in files it skips: those whose scan child crashed or did not
    answer, now or in an earlier scan (the files of the skip list). */
namespace SkippedPluginFiles
{
    /** "Skipped 2 files (crashed or did not answer): A.vst3, B.vst3", in the interface language:
        a count and the first few file names, so the line stays readable however many there are. */
    juce::String describe (const juce::StringArray& skipped);

    /** Tells the user which of the song's plug-ins (instruments and effects, with their tracks)
        were not loaded because their files are skipped, why, and how to try them again; nothing
        when the song names no such plug-in. */
    void showSkippedInSong (juce::Component* parent, const MusicProject& song, const PluginHost& host);
}
