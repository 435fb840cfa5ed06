#pragma once

#include "ai/AISuggestionEngine.h"

#include <juce_core/juce_core.h>

#include <vector>

// The files attached to a prompt, read into the records a request carries: media (images and
// audio) as bytes with their MIME type, MIDI files as a description, anything else as text. Each
// file is read with a bound, and every file left out is named in a warning.
namespace PromptAttachments
{
    inline constexpr juce::int64 kTextLimit = 524288;            // a text or MIDI file
    inline constexpr juce::int64 kImageLimit = 12582912;         // one image
    inline constexpr juce::int64 kAudioLimit = 20971520;         // one audio file
    inline constexpr juce::int64 kMediaTotalLimit = 26214400;    // all media of one request

    /** The MIME type of a media file by its extension (any letter case), else empty. */
    juce::String mimeTypeFor (const juce::File& file);

    struct Collected
    {
        std::vector<AISuggestionEngine::PromptAttachment> attachments;   // in the order of the files
        juce::StringArray warnings;                                      // one per file left out, in the interface language
    };

    /** Reads `files` in order within the limits. Files that no longer exist are dropped without
        a warning. With `localAgentModel`, audio is left out (local agents take no audio). */
    Collected collect (const std::vector<juce::File>& files, bool localAgentModel);
}
