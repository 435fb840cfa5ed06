#pragma once

#include <juce_core/juce_core.h>

// Which credential the assistant uses for model requests: the user's own API key, the vendor
// account, or whichever is available.
namespace AICredentialSelection
{
    inline constexpr const char* kPersonalApiKey = "personal_api_key";
    inline constexpr const char* kAccount = "account";
    inline constexpr const char* kAuto = "auto";

    /** The canonical name of a stored mode, trimmed and in any letter case: "byok", "api_key" and
        "personal_api_key" give kPersonalApiKey; "account", "web" and "login" give kAccount;
        anything else, the empty text included, gives kAuto. */
    juce::String normalizeMode (juce::String mode);
}
