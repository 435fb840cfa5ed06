#pragma once

#include <juce_core/juce_core.h>

// The copy of the open song that the crash handler leaves behind, and the offer to recover it at
// the next start.
namespace CrashRecovery
{
    inline constexpr const char* kRecoveryFileName = "brindlestave-crash-recovery.tesk";

    /** The crash-recovery file in the data folder. */
    juce::File recoveryFile();
}
