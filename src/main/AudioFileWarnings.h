#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MusicProject;

// The messages that say why an audio clip of the song stays silent.
namespace AudioFileWarnings
{
    /** Names the song's audio files that are refused (see AudioFileCheck); nothing when every file
        plays. */
    void showRefusedFiles (juce::Component* parent, const MusicProject& song);

    /** Names the audio files there was not enough memory to load; nothing for an empty list. */
    void showFilesWithoutMemory (juce::Component* parent, const juce::StringArray& paths);

    /** Names the audio files that would take the song's audio past its memory budget; nothing for
        an empty list. */
    void showFilesOverBudget (juce::Component* parent, const juce::StringArray& paths, juce::int64 budgetBytes);
}
