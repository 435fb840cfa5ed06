/*
 * Turns free text such as song names and copy labels into folder and file names, and back into
 * readable words. The sanitizers build on each other: path segment, then summary, then kind, so a
 * change to the first reaches all three. The hyphen separates the pieces of a backup name, which
 * is why summaries turn blanks into it.
 */
#include "model/BackupNaming.h"

#include "app/foundation/AppBrand.h"

namespace
{
    // Repeats because one pass only halves a run: four blanks become two, then one. `single` must
    // not contain `pair`, or the loop would not end.
    juce::String collapse (juce::String text, const char* pair, const char* single)
    {
        while (text.contains (pair))
            text = text.replace (pair, single);
        return text;
    }
}

namespace BackupNaming
{
    juce::String sanitizePathSegment (juce::String text)
    {
        text = text.trim();
        for (auto c : { "\\", "/", ":", "*", "?", "\"", "<", ">", "|", "\r", "\n", "\t" })
            text = text.replace (c, "_");
        text = collapse (text, "  ", " ");
        text = text.replace ("..", "_");
        return text.trim();
    }

    juce::String sanitizeSummary (juce::String text)
    {
        text = sanitizePathSegment (std::move (text));
        if (text.isEmpty())
            return text;
        // Hyphens already in the text can meet the new ones: "Mix - Final" becomes "mix---final",
        // then "mix-final".
        return collapse (text.toLowerCase().replace (" ", "-"), "--", "-");
    }

    juce::String sanitizeKind (juce::String text)
    {
        text = sanitizeSummary (std::move (text));
        return text.isEmpty() ? juce::String ("snapshot") : text;
    }

    juce::String prettifyToken (juce::String text)
    {
        text = text.trim().replace ("_", " ").replace ("-", " ");
        return collapse (text, "  ", " ").trim();
    }

    juce::String folderSegment (const juce::String& projectName, const juce::File& projectFile)
    {
        auto name = projectName.trim();
        if (name.isEmpty() && projectFile.existsAsFile())
            name = projectFile.getFileNameWithoutExtension();
        if (name.isEmpty())
            name = "Untitled";
        const auto segment = sanitizePathSegment (name);
        if (segment == ".")
            return "_";   // "." would name the backups folder itself
        return segment.isEmpty() ? juce::String ("Untitled") : segment;
    }

    juce::File backupsRoot()
    {
        return AppBrand::appDataRoot().getChildFile ("backups");
    }

    juce::String timestampPrefix()
    {
        // The counter is not tied to the clock's seconds, so these digits tell copies apart but do
        // not order them within a second. Padding keeps the width fixed: 12042 gives "042".
        return juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S") + "-"
             + juce::String (juce::Time::getMillisecondCounter() % 1000).paddedLeft ('0', 3);
    }
}
