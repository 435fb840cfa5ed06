#include "app/CrashRecovery.h"

#include "app/AppBrand.h"

namespace CrashRecovery
{
    juce::File recoveryFile()
    {
        return AppBrand::appDataRoot().getChildFile (kRecoveryFileName);
    }
}
