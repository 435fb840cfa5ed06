#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class MainWindow;

// The offer to recover, at the next start, the song the crash handler left behind
// (CrashLog::recoveryFile).
namespace CrashRecovery
{
    /** The recovery file to offer: the one in `dataFolder`, or when none exists there the one in
        `programFolder`; empty when that file is missing or shorter than 8 bytes. */
    juce::File findRecoveryCandidate (const juce::File& dataFolder, const juce::File& programFolder);

    /** Posts the question whether to recover the song of the last crash, when one was left behind.
        Yes loads it into the main window's song; either answer keeps a copy among the backups, and
        only then is the file deleted (a cancelled or failed load keeps it). `afterwards` runs once
        the answer was handled, or on the next turn of the message loop when there is nothing to
        offer. Message thread. */
    void offerIfPresent (MainWindow& window, std::function<void()> afterwards = {});
}
