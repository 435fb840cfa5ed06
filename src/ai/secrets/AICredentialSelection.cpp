/*
 * Reduces a stored mode to one of three canonical names, then picks the single credential a
 * request carries. The account is tested before the key, and a default result with the route none
 * is left when neither fits.
 */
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

    ResolvedCredential resolve (const juce::String& mode, bool canUseAccountProxy, const juce::String& jwt,
                                const juce::String& serverBaseUrl, const juce::String& apiKey)
    {
        const auto normalized = normalizeMode (mode);
        const auto token = jwt.trim();
        const auto key = apiKey.trim();
        const bool accountUsable = canUseAccountProxy && token.isNotEmpty();

        // With "auto", a usable account returns here even if a key is set; a token of only spaces
        // trims to empty and falls through to the key.
        if (normalized != kPersonalApiKey && accountUsable)
            return { ResolvedCredential::accountProxy, token, serverBaseUrl.trim() };
        if (normalized != kAccount && key.isNotEmpty())
            return { ResolvedCredential::personalApiKey, key, {} };
        return {};
    }
}
