#pragma once

#include "settings/UpdateManager.h"

/** What the user reads about an update: the offer's message and the status bar's progress line,
    in the interface language (the updater's own failure messages stay English). */
namespace UpdatePromptText
{
    /** Release notes longer than this many characters, or lines, are cut short in the offer. */
    inline constexpr int kMaxNotesCharacters = 700;
    inline constexpr int kMaxNotesLines = 12;
    /** A version text longer than this is cut short wherever it is shown. */
    inline constexpr int kMaxVersionCharacters = 32;

    /** The feed's version as it fits on one line of a box or a tooltip. */
    juce::String shortVersion (const juce::String& version);

    /** "A new version is available: <version>", the notes when there are any, and the question. */
    juce::String offer (const UpdateManager::UpdateInfo& info);

    /** The stage's words ("Downloading update" and so on; an unknown stage reads as installing),
        followed by a blank and the rounded percentage when `fraction` is not negative. */
    juce::String progress (double fraction, const juce::String& stage);
}
