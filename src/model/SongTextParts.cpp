#include "model/SongTextParts.h"

#include "model/SongJsonWriter.h"

namespace
{
    constexpr std::uint64_t kHashBase = 101;

    SongTextParts::Part partOf (std::string text, bool skipShownTab)
    {
        auto part = SongTextParts::hashOf (text, skipShownTab);
        part.bytes = std::make_shared<const std::string> (std::move (text));
        return part;
    }

    void append (SongTextParts::Text& text, std::uint64_t& hash, const SongTextParts::Part& part)
    {
        text.parts.push_back (part.bytes);
        hash = hash * part.power + part.hash;
    }
}

namespace SongTextParts
{
    Part hashOf (std::string_view text, bool skipShownTab)
    {
        // The song's own member as the song's writer spells it: inside a text value a quote is
        // always escaped, so an unescaped one after a comma starts a member, and no record of the
        // song has one of this name.
        static constexpr std::string_view kShownTab { ", \"activeTabIndex\": " };
        auto skipFrom = skipShownTab ? text.rfind (kShownTab) : std::string_view::npos, skipTo = skipFrom;
        if (skipFrom != std::string_view::npos)
        {
            skipTo = skipFrom + kShownTab.size();
            while (skipTo < text.size() && (text[skipTo] == '-' || (text[skipTo] >= '0' && text[skipTo] <= '9')))
                ++skipTo;
        }

        Part part;
        for (size_t i = 0; i < text.size(); ++i)
        {
            if (i == skipFrom)
                i = skipTo;
            if (i < text.size())
            {
                part.hash = part.hash * kHashBase + (unsigned char) text[i];
                part.power *= kHashBase;
            }
        }
        return part;
    }

    Part ofTrack (const MusicTrack& track)
    {
        return partOf (SongJsonWriter::trackText (track), false);
    }

    Text assemble (const MusicProjectSongFields& fields, const std::vector<Part>& tracks)
    {
        std::string before, after;
        SongJsonWriter::writeFrame (fields, tracks.size(), before, after);
        static const auto separator = partOf (", ", false);

        Text text;
        std::uint64_t hash = 0;
        text.parts.reserve (tracks.size() * 2 + 1);
        // The member of the tab shown follows the tracks.
        append (text, hash, partOf (std::move (before), false));
        for (size_t i = 0; i < tracks.size(); ++i)
        {
            if (i > 0)
                append (text, hash, separator);
            append (text, hash, tracks[i]);
        }
        append (text, hash, partOf (std::move (after), true));
        text.hash = (juce::int64) hash;
        return text;
    }
}
