/*
 * Turns the text by which a model refers to a track or clip into a pointer to it. Both finders
 * trim the reference and try identifier, position and name in that order, sharing one set of
 * number rules. The pointers lead into the project's own lists, so adding or removing entries can
 * invalidate them.
 */
#include "ai/apply/EditTargets.h"

#include <limits>
#include <optional>

namespace EditTargets
{
    namespace
    {
        // The value of integer text, or nothing when it does not fit an int.
        std::optional<int> integerValue (const juce::String& text)
        {
            if (! isIntegerText (text))
                return std::nullopt;

            const auto trimmed = text.trim();
            const auto negative = trimmed.startsWithChar ('-');
            // Leading zeros go before the length check, so "000000000007" is 7. At most 10 digits
            // are left, which a 64-bit value holds without overflow, and the int range is tested
            // after that.
            const auto digits = trimmed.trimCharactersAtStart ("+-").trimCharactersAtStart ("0");
            if (digits.length() > 10)
                return std::nullopt;

            const auto magnitude = digits.getLargeIntValue();
            const auto value = negative ? -magnitude : magnitude;
            if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
                return std::nullopt;
            return (int) value;
        }

        // The n-th entry (from 1) of a list, 0 meaning the first; nothing for other positions.
        std::optional<size_t> position (const juce::String& reference, size_t count)
        {
            const auto n = integerValue (reference);
            if (! n || count == 0)
                return std::nullopt;
            // With three entries "0" and "1" both give index 0 and "3" gives 2; "4" and "-1" give
            // nothing.
            if (*n == 0)
                return 0;
            if (*n >= 1 && (size_t) *n <= count)
                return (size_t) *n - 1;
            return std::nullopt;
        }

        bool nameMatches (const juce::String& name, const juce::String& lowerReference)
        {
            // The reference must arrive in lower case, as contains is case-sensitive. "bass"
            // matches "Sub Bass".
            return name.equalsIgnoreCase (lowerReference) || name.toLowerCase().contains (lowerReference);
        }
    }

    bool isIntegerText (const juce::String& text)
    {
        auto trimmed = text.trim();
        if (trimmed.startsWithChar ('+') || trimmed.startsWithChar ('-'))
            trimmed = trimmed.substring (1);
        return trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789");
    }

    MusicTrack* findTrackByIdOrNameOrIndex (MusicProject& project, const juce::String& reference)
    {
        const auto ref = reference.trim();
        if (ref.isEmpty())
            return nullptr;

        for (auto& track : project.tracks)
            if (track.id == ref)
                return &track;

        // These are indices into project.tracks: with {4, 7}, "2" means project.tracks[7].
        auto candidates = project.getActiveTabTrackIndices();
        if (candidates.empty())
            for (size_t i = 0; i < project.tracks.size(); ++i)
                candidates.push_back ((int) i);

        // A number outside the list falls through to the names, so "808" can still find "808
        // Kick".
        if (const auto entry = position (ref, candidates.size()))
            return &project.tracks[(size_t) candidates[*entry]];

        const auto lowerReference = ref.toLowerCase();
        // Names are searched across the whole song, not just the active tab.
        for (auto& track : project.tracks)
            if (nameMatches (track.name, lowerReference))
                return &track;
        return nullptr;
    }

    MusicClip* findClipByIdOrNameOrIndex (MusicTrack& track, const juce::String& reference)
    {
        const auto ref = reference.trim();
        if (ref.isEmpty())
            return nullptr;

        for (auto& clip : track.clips)
            if (clip.id == ref)
                return &clip;

        // Positions follow the stored order of the clips.
        if (const auto entry = position (ref, track.clips.size()))
            return &track.clips[*entry];

        const auto lowerReference = ref.toLowerCase();
        for (auto& clip : track.clips)
            if (nameMatches (clip.name, lowerReference))
                return &clip;
        return nullptr;
    }
}
