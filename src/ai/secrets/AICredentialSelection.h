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

    /** The credential a request goes out with. */
    struct ResolvedCredential
    {
        enum Route { none = 0, accountProxy = 1, personalApiKey = 2 };

        int route = none;
        juce::String token;           // the account token (accountProxy) or the API key; always trimmed
        juce::String serverBaseUrl;   // accountProxy only: the vendor service's base address, trimmed

        /** True for the account route with a token. */
        bool usesServerProxy() const { return route == accountProxy && token.trim().isNotEmpty(); }
    };

    /** Picks the credential for a stored mode: "personal_api_key" uses only the key and "account"
        only a usable account; "auto" prefers the account and falls back to the key. Without a
        usable credential for the mode the route is none. */
    ResolvedCredential resolve (const juce::String& mode, bool canUseAccountProxy, const juce::String& jwt,
                                const juce::String& serverBaseUrl, const juce::String& apiKey);
}
