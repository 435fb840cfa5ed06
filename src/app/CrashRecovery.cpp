#include "app/CrashRecovery.h"

#include "app/AppBrand.h"

namespace CrashRecovery
{
    juce::File recoveryFile()
    {
        return AppBrand::appDataRoot().getChildFile (kRecoveryFileName);
    }

    juce::File findRecoveryCandidate (const juce::File& dataFolder, const juce::File& programFolder)
    {
        auto candidate = dataFolder.getChildFile (kRecoveryFileName);
        if (! candidate.existsAsFile())
            candidate = programFolder.getChildFile (kRecoveryFileName);

        // Anything shorter cannot be a song; it is left where it is.
        constexpr juce::int64 kSmallestSong = 8;
        return candidate.existsAsFile() && candidate.getSize() >= kSmallestSong ? candidate : juce::File();
    }
}
