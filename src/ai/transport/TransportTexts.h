#pragma once

// Texts the engine's request routes share.
namespace TransportTexts
{
    inline constexpr const char* kNoCredentials = "No API key configured. Sign in or add an API key in Settings.";
    inline constexpr const char* kOfflineNotice =
        "Offline generation is enabled. Local fixed patterns will be used until you log in or set an API key.";
    inline constexpr const char* kOfflineStatus = "Model unavailable, using offline generation...";
    inline constexpr const char* kCancelled = "Request was cancelled.";
}
