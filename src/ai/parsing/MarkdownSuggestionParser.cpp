/*
 * Reads suggestions from a Markdown reply made of headings, "key: value" lines and note tables,
 * and also accepts one-line commands. The document is first cut out of any surrounding prose or
 * code fence, then MarkdownReader goes through it line by line. The reader holds at most one open
 * suggestion and one open table; a table's rows move into the suggestion when the table closes,
 * and the suggestion joins the result when the next one starts or the text ends.
 */
#include "ai/parsing/ReplyParsers.h"
#include "ai/parsing/ReplyParsing.h"
#include "app/foundation/Utf8Text.h"

#include <optional>

using namespace ReplyParsing;

namespace
{
    const juce::String kDocumentTag ("# TESK_SUGGESTIONS");

    // The first fenced block whose content holds the document tag, else the text from the first
    // tag to the end, else the whole reply without a surrounding fence. Searches the UTF-8 bytes:
    // juce::String positions are counted in characters from the start, which is quadratic here.
    juce::String locateDocument (const juce::String& reply)
    {
        const auto text = reply.toStdString();
        const std::string tag = kDocumentTag.toStdString();

        // `nextTag` is the next tag position still ahead and is searched again only after a fence
        // has passed it. Once no tag is left, no later block can match and the loop ends.
        auto nextTag = text.find (tag);
        for (size_t searchFrom = 0; nextTag != std::string::npos;)
        {
            const auto fence = text.find ("```", searchFrom);
            if (fence == std::string::npos)
                break;

            // A fence counts as an opening one only at the start of a line; backticks within a
            // line are stepped over.
            const auto lineEnd = (fence == 0 || text[fence - 1] == '\n') ? text.find ('\n', fence) : std::string::npos;
            if (lineEnd == std::string::npos)
            {
                searchFrom = fence + 3;
                continue;
            }

            const auto closing = text.find ("```", lineEnd + 1);
            if (closing == std::string::npos)
                break;

            // A tag before the block or on the fence line itself does not count as the block's
            // content.
            if (nextTag <= lineEnd)
                nextTag = text.find (tag, lineEnd + 1);
            if (nextTag < closing)
                return juce::String::fromUTF8 (text.data() + lineEnd + 1, (int) (closing - lineEnd - 1)).trim();
            searchFrom = closing + 3;
        }

        // Also reached when the fence around the tag is never closed; the text then runs from the
        // tag to the end.
        const auto first = text.find (tag);
        if (first != std::string::npos)
            return juce::String::fromUTF8 (text.data() + first, (int) (text.size() - first)).trim();

        return trimCodeFence (reply);
    }

    juce::StringArray splitCells (const juce::String& row)
    {
        auto text = row;
        if (text.startsWithChar ('|'))
            text = text.substring (1);
        if (text.endsWithChar ('|'))
            text = text.dropLastCharacters (1);

        // "|" and "||" leave nothing to split. One empty cell is returned because an empty list
        // would pass isSeparatorRow() as a separator.
        if (text.isEmpty())
            return juce::StringArray (juce::String());

        auto cells = juce::StringArray::fromTokens (text, "|", "");
        for (auto& cell : cells)
            cell = cell.trim();
        return cells;
    }

    // Matches rows such as "| --- | :-: |". A single empty cell makes the row an ordinary one.
    bool isSeparatorRow (const juce::StringArray& cells)
    {
        for (const auto& cell : cells)
            if (cell.isEmpty() || ! cell.containsOnly ("-:"))
                return false;
        return true;
    }

    // Meant for one document: read() moves the result out, and the note count runs on across the
    // document's tables.
    class MarkdownReader
    {
    public:
        std::vector<AISuggestion> read (const juce::String& document)
        {
            for (const auto& rawLine : juce::StringArray::fromLines (normalizeNewlines (document)))
            {
                if ((int) result.size() >= kMaxActionsPerReply)
                    break;
                readLine (rawLine.trim());
            }
            // The last suggestion has no following heading to close it.
            finishSuggestion();
            return std::move (result);
        }

    private:
        std::vector<AISuggestion> result;
        std::optional<AISuggestion> open;
        bool tableOpen = false;
        juce::StringArray columns;
        bool haveColumns = false;
        juce::Array<juce::var> rows;
        int notesRead = 0;   // against kMaxNotesPerReply

        // Creates the suggestion on first need, so keys or a table work without a "## Suggestion"
        // heading. `details` starts as an object, which the getDynamicObject() calls elsewhere
        // depend on.
        AISuggestion& openSuggestion()
        {
            if (! open)
            {
                open.emplace();
                open->details = makeDetails ({});
            }
            return *open;
        }

        // Stores the rows as "notes", replacing those of an earlier table in the same suggestion.
        // Does nothing when no table is open, so callers need not check.
        void closeTable()
        {
            if (! tableOpen)
                return;
            if (open)
                open->details.getDynamicObject()->setProperty ("notes", rows);
            tableOpen = false;
            haveColumns = false;
            columns.clear();
            rows.clear();
        }

        void finishSuggestion()
        {
            // The table has to be closed first, while `open` still exists to take its rows. A
            // suggestion without an action is then discarded.
            closeTable();
            if (open && open->action.isNotEmpty())
                result.push_back (std::move (*open));
            open.reset();
        }

        void readRow (const juce::String& line)
        {
            const auto cells = splitCells (line);
            if (isSeparatorRow (cells))
                return;

            // The first row that is not a separator names the columns and does not count as a
            // note.
            if (! haveColumns)
            {
                columns = cells;
                haveColumns = true;
                return;
            }

            if (notesRead >= kMaxNotesPerReply)
                return;
            ++notesRead;

            auto row = makeDetails ({});
            // Cells are matched to columns by position. A short row gets void values for the
            // missing cells, and cells beyond the last column are ignored.
            for (int i = 0; i < columns.size(); ++i)
                if (columns[i].isNotEmpty())
                    row.getDynamicObject()->setProperty (columns[i], i < cells.size() ? parseScalar (cells[i]) : juce::var());
            rows.add (row);
        }

        void readKeyValue (const juce::String& line)
        {
            const auto key = line.upToFirstOccurrenceOf (":", false, false).trim();
            // Splitting at the first colon leaves later colons in the value. Summary and meta
            // lines return before a suggestion is opened or a table closed.
            const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();
            if (key == "summary" || key.startsWith ("meta."))
                return;

            auto& suggestion = openSuggestion();
            closeTable();

            if (key == "action")
                suggestion.action = value;
            else if (key == "trackId")
                suggestion.trackId = value;
            else if (key == "clipId")
                suggestion.clipId = value;
            else if (key == "clipIndex")
                suggestion.details.getDynamicObject()->setProperty ("clipIndex", parseScalar (value));
            else if (key == "details.noteIds")
            {
                // Has to be tested before the general "details." case, which would store the list
                // as one scalar. "a, b,,c" becomes the strings "a", "b" and "c".
                juce::Array<juce::var> ids;
                for (const auto& part : juce::StringArray::fromTokens (value, ",", ""))
                    if (part.trim().isNotEmpty())
                        ids.add (part.trim());
                suggestion.details.getDynamicObject()->setProperty ("noteIds", ids);
            }
            else if (key.startsWith ("details.") && key.length() > 8)
                suggestion.details.getDynamicObject()->setProperty (key.substring (8), parseScalar (value));
        }

        // "SET_TEMPO bpm=120": one action on one line.
        void readCommand (const juce::String& line)
        {
            const auto word = line.upToFirstOccurrenceOf (" ", false, false).trim().toUpperCase();
            // Requiring "=", a space and an underscore in the first word keeps most prose from
            // being taken as a command.
            if (! (line.containsChar ('=') && line.containsChar (' ') && word.containsChar ('_')))
                return;

            // A command stands alone: the suggestion before it is finished first, and its own is
            // finished at the end, so later keys cannot change it.
            finishSuggestion();
            auto& suggestion = openSuggestion();
            suggestion.action = word;

            juce::StringArray tokens;
            tokens.addTokens (line.fromFirstOccurrenceOf (" ", false, false).trim(), " ", "\"");
            for (const auto& token : tokens)
            {
                // Splits at the first "=", so "name=a=b" gives "a=b". Tokens without a key in
                // front are skipped.
                const auto equals = token.indexOfChar ('=');
                if (equals <= 0)
                    continue;

                const auto key = token.substring (0, equals).trim();
                const auto value = token.substring (equals + 1).trim();
                if (key == "trackId")
                    suggestion.trackId = value;
                else if (key == "clipId")
                    suggestion.clipId = value;
                else if (key.isNotEmpty())
                    suggestion.details.getDynamicObject()->setProperty (key, parseScalar (value));
            }
            finishSuggestion();
        }

        void readLine (const juce::String& line)
        {
            // The order of these tests matters: headings are checked before the colon test, as a
            // heading may contain a colon, and table rows before it, as a cell may. A row outside
            // a table is treated like other text.
            if (line.isEmpty() || line.startsWith ("## Meta"))
                closeTable();
            else if (line.startsWith (kDocumentTag))
                return;
            else if (line.startsWith ("## Suggestion"))
            {
                finishSuggestion();
                openSuggestion();
            }
            else if (line.startsWith ("### Notes"))
            {
                openSuggestion();
                closeTable();
                tableOpen = true;
            }
            else if (line.startsWithChar ('|') && tableOpen)
                readRow (line);
            else if (line.indexOfChar (':') > 0)
                readKeyValue (line);
            else
                readCommand (line);
        }
    };
}

std::vector<AISuggestion> ReplyParsers::parseMarkdownSuggestions (const juce::String& text)
{
    // Line ends are normalised before the search because locateDocument() recognises fences by
    // '\n'.
    return MarkdownReader().read (locateDocument (normalizeNewlines (Utf8Text::repaired (text))));
}
