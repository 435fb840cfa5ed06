/*
 * Turns the raw strings of an update feed and the updater's stage names into short text for
 * display. The offer passes the version and the notes through their own shortening steps before
 * joining them with the question, so a long feed text can't stretch the box.
 */
#include "main/UpdatePromptText.h"

#include "app/foundation/L10n.h"

#include <cmath>

namespace UpdatePromptText
{
    namespace
    {
        /** The notes as they fit in a message box: a feed can send pages of them. */
        juce::String shortNotes (const juce::String& notes)
        {
            juce::StringArray lines;
            lines.addLines (notes.trimEnd());
            // Read before the surplus lines go: 15 lines leave 12 and still count as cut.
            bool cut = lines.size() > kMaxNotesLines;
            lines.removeRange (kMaxNotesLines, lines.size());

            auto text = lines.joinIntoString ("\n");
            if (text.length() > kMaxNotesCharacters)
            {
                text = text.substring (0, kMaxNotesCharacters).trimEnd();
                cut = true;
            }
            return cut ? text + juce::String::fromUTF8 ("\xe2\x80\xa6") : text;
        }
    }

    juce::String shortVersion (const juce::String& version)
    {
        const auto line = version.upToFirstOccurrenceOf ("\n", false, false).trim();
        // The second test notices text after the first line: "2.1" followed by another line
        // becomes "2.1…", though "2.1" alone fits.
        if (line.length() <= kMaxVersionCharacters && line.length() == version.trim().length())
            return line;
        return line.substring (0, kMaxVersionCharacters).trimEnd() + juce::String::fromUTF8 ("\xe2\x80\xa6");
    }

    juce::String offer (const UpdateManager::UpdateInfo& info)
    {
        auto message = L10n::text ("A new version is available: ", "新しいバージョンがあります: ") + shortVersion (info.version);
        if (info.notes.isNotEmpty())
            message << "\n\n" << shortNotes (info.notes);
        message << "\n\n" << L10n::text ("Download and restart now?", "今すぐダウンロードして再起動しますか？");
        return message;
    }

    juce::String progress (double fraction, const juce::String& stage)
    {
        juce::String text;
        // The stage names are compared as fixed English words and must match the updater's
        // exactly; only the result is translated.
        if (stage == "Downloading")
            text = L10n::text ("Downloading update", "アップデートをダウンロード中");
        else if (stage == "Verifying")
            text = L10n::text ("Verifying update", "アップデートを検証中");
        else if (stage == "Extracting")
            text = L10n::text ("Extracting update", "アップデートを展開中");
        else if (stage == "Installed" || stage == "Ready to restart")
            text = L10n::text ("Update installed", "アップデート完了");
        else
            text = L10n::text ("Installing update", "アップデートをインストール中");

        // A negative fraction means no percentage; 0.456 shows as 46%.
        if (fraction >= 0.0)
            text << " " << juce::String ((int) std::lround (fraction * 100.0)) << "%";
        return text;
    }
}
