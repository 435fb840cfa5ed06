#include "ai/secrets/AICredentialSelection.h"

namespace AICredentialSelection
{
    juce::String normalizeMode (juce::String mode)
    {
        mode = mode.trim().toLowerCase();
        if (mode == "personal_api_key" || mode == "byok" || mode == "api_key")
            return kPersonalApiKey;
        if (mode == "account" || mode == "web" || mode == "login")
            return kAccount;
        return kAuto;
    }
}
