/*
 * Assembles the user side of a model request from the conversation history, the attachments and
 * the user's text. For a chat API, history turns become messages and the user message holds text
 * plus encoded media parts; for a command-line tool, images are written to disk, and history,
 * image paths and inline files become one text prefix. An attachment with an empty mimeType is
 * inline text, any other is media. Both forms share the history filter and the character budget,
 * and images must be written before their paths can go into the prompt.
 */
#include "ai/AISuggestionEngine.h"

#include "ai/parsing/ReplyParsing.h"
#include "app/foundation/AppBrand.h"

namespace
{
    constexpr int kMaxHistoryTurns = 12;
    constexpr int kHistoryTurnCap = 8000;
    constexpr int kAttachmentTextCap = 50000;
    constexpr int kAttachmentTextTotal = 150000;
    // Compared with the raw size; Base64 makes four characters of three bytes, so a part at the
    // limit grows to about 28 million characters.
    constexpr size_t kMaxMediaBytes = 20971520;   // 20 MiB
    constexpr juce::int64 kAttachmentFolderMaxAgeMs = 60 * 60 * 1000;

    const juce::String kFence ("```");

    /** Hands out the inline-text attachments' texts within the per-file and per-request caps. */
    class InlineTextBudget
    {
    public:
        /** False once the request's characters are spent; otherwise the capped text. */
        bool take (const juce::String& text, juce::String& capped)
        {
            if (added >= kAttachmentTextTotal)
                return false;

            // The file cap applies first, then what the request has left. Markers count as well:
            // three texts of 60000 characters add 50012, 50012 and 49988, which makes 150012 and
            // refuses a fourth. The check above keeps remaining above 0, which matters because
            // truncateForPromptCap reads a cap of 0 as no cap.
            capped = AISuggestionEngine::truncateForPromptCap (text, kAttachmentTextCap);
            const int remaining = kAttachmentTextTotal - added;
            if (capped.length() > remaining)
                capped = AISuggestionEngine::truncateForPromptCap (capped, remaining);
            added += capped.length();
            return true;
        }

    private:
        int added = 0;
    };

    bool isImage (const AISuggestionEngine::PromptAttachment& attachment)
    {
        return attachment.mimeType.startsWithIgnoreCase ("image/");
    }

    // "audio/mpeg; codecs=mp3" -> "mp3": the subtype the chat API expects as the audio format.
    juce::String audioFormatOf (const juce::String& mimeType)
    {
        auto format = mimeType.fromFirstOccurrenceOf ("/", false, false)
                              .upToFirstOccurrenceOf (";", false, false)
                              .trim()
                              .toLowerCase();
        if (format == "mpeg")
            return "mp3";
        if (format == "mp4")
            return "m4a";
        return format.isEmpty() ? mimeType : format;
    }

    // An image or audio part of a chat message; void for any other media type.
    juce::var makeMediaPart (const AISuggestionEngine::PromptAttachment& attachment)
    {
        const auto base64 = juce::Base64::toBase64 (attachment.data.getData(), attachment.data.getSize());
        if (isImage (attachment))
            return ReplyParsing::makeDetails ({ { "type", "image_url" },
                                 { "image_url", ReplyParsing::makeDetails ({ { "url", "data:" + attachment.mimeType + ";base64," + base64 } }) } });
        if (attachment.mimeType.startsWithIgnoreCase ("audio/"))
            return ReplyParsing::makeDetails ({ { "type", "input_audio" },
                                 { "input_audio", ReplyParsing::makeDetails ({ { "data", base64 },
                                                                { "format", audioFormatOf (attachment.mimeType) } }) } });
        return {};
    }

    juce::String safeAttachmentFileName (const juce::String& name)
    {
        juce::String safe;
        for (auto character : name)
        {
            // Path separators and blanks become "_", so the result is a single path component:
            // "../a b.png" gives ".._a_b.png".
            const bool allowed = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z')
                              || (character >= '0' && character <= '9') || character == '-' || character == '.';
            safe += allowed ? character : (juce::juce_wchar) '_';
        }
        // "." and ".." would name the folder itself or its parent instead of a file in it.
        if (safe.isEmpty() || safe.containsOnly ("."))
            return "image";
        return safe;
    }

    // "name.png" -> "name_2.png"; a name without an extension (or a leading dot only) gets the suffix.
    juce::String numberedFileName (const juce::String& name, int number)
    {
        const auto dot = name.lastIndexOfChar ('.');
        const auto suffix = "_" + juce::String (number);
        if (dot <= 0)
            return name + suffix;
        return name.substring (0, dot) + suffix + name.substring (dot);
    }

    void removeStaleAttachmentFolders (const juce::File& attachmentsFolder)
    {
        if (! attachmentsFolder.isDirectory())
            return;

        // Age is the time since the folder last changed, so the files of recent calls stay
        // readable while older folders go.
        const auto cutoff = juce::Time::getCurrentTime() - juce::RelativeTime::milliseconds (kAttachmentFolderMaxAgeMs);
        for (const auto& entry : juce::RangedDirectoryIterator (attachmentsFolder, false, "*", juce::File::findDirectories))
            if (entry.getModificationTime() < cutoff)
                entry.getFile().deleteRecursively();
    }
}

juce::String AISuggestionEngine::truncateForPromptCap (const juce::String& text, int cap)
{
    // A cap of 0 or less means no limit. The marker comes on top of the cap: a text cut to 8000
    // characters ends up 8012 long.
    if (cap <= 0 || text.length() <= cap)
        return text;
    return text.substring (0, cap) + juce::String::fromUTF8 ("\xe2\x80\xa6") + "[truncated]";
}

std::vector<AISuggestionEngine::ChatTurn> AISuggestionEngine::collectCappedHistoryTurns() const
{
    std::vector<ChatTurn> turns;
    for (const auto& turn : settings.conversationHistory)
    {
        // The trimmed role is the one stored, because buildCliContextPrefix compares it exactly.
        // Turns with other roles, such as "system", are left out.
        const auto role = turn.role.trim();
        if ((role == "user" || role == "assistant") && turn.content.isNotEmpty())
            turns.push_back ({ role, truncateForPromptCap (turn.content, kHistoryTurnCap) });
    }

    // Counting after the filter makes the 12 turns usable ones, and erasing from the front keeps
    // the newest: of 15, the first 3 go. The size test also keeps the end iterator from pointing
    // before begin().
    if (turns.size() > (size_t) kMaxHistoryTurns)
        turns.erase (turns.begin(), turns.end() - kMaxHistoryTurns);
    return turns;
}

void AISuggestionEngine::appendConversationHistoryToMessages (juce::Array<juce::var>& messages) const
{
    for (const auto& turn : collectCappedHistoryTurns())
        messages.add (ReplyParsing::makeDetails ({ { "role", turn.role }, { "content", turn.content } }));
}

juce::String AISuggestionEngine::buildUserContentWithAttachments (const juce::String& userText) const
{
    auto text = userText;
    InlineTextBudget budget;
    for (const auto& attachment : settings.attachments)
    {
        if (attachment.mimeType.isNotEmpty())
            continue;

        juce::String capped;
        if (! budget.take (attachment.text, capped))
            break;
        text << "\n\n[Attached file: " << attachment.name << "]\n" << kFence << "\n" << capped << "\n" << kFence;
    }
    return text;
}

juce::var AISuggestionEngine::buildUserMessageContentVar (const juce::String& userText) const
{
    const auto text = buildUserContentWithAttachments (userText);

    juce::Array<juce::var> mediaParts;
    for (const auto& attachment : settings.attachments)
    {
        if (attachment.mimeType.isEmpty())
            continue;

        // Size is tested before makeMediaPart so that an oversized file is not encoded.
        if (attachment.data.getSize() > kMaxMediaBytes)
        {
            juce::Logger::writeToLog ("Skipping media attachment '" + attachment.name + "' (" + attachment.mimeType
                                      + "): exceeds 20MB limit (" + juce::String ((juce::int64) attachment.data.getSize())
                                      + " bytes)");
            continue;
        }

        auto part = makeMediaPart (attachment);
        if (part.isVoid())
        {
            juce::Logger::writeToLog ("Skipping media attachment '" + attachment.name + "': unsupported mime type '"
                                      + attachment.mimeType + "'");
            continue;
        }
        mediaParts.add (part);
    }

    // Without media the content is a plain string; otherwise it is an array of parts.
    if (mediaParts.isEmpty())
        return text;

    // Inserted last but at the front, so the text comes before the media.
    mediaParts.insert (0, ReplyParsing::makeDetails ({ { "type", "text" }, { "text", text } }));
    return mediaParts;
}

juce::StringArray AISuggestionEngine::writeImageAttachmentsToDir (const juce::File& workspace) const
{
    const auto attachmentsFolder = workspace.getChildFile ("attachments");
    removeStaleAttachmentFolders (attachmentsFolder);

    if (std::none_of (settings.attachments.begin(), settings.attachments.end(), isImage))
        return {};

    // A random folder per call keeps equal file names of separate requests apart.
    const auto folder = attachmentsFolder.getChildFile (juce::Uuid().toString().substring (0, 8));
    // The parent has to exist before the folder inside it, and the || skips the second step when
    // the first fails.
    if (! AppBrand::createPrivateFolder (attachmentsFolder) || ! AppBrand::createPrivateFolder (folder))
    {
        juce::Logger::writeToLog ("Failed to create CLI image settings.attachments directory: " + folder.getFullPathName());
        return {};
    }

    juce::StringArray written;
    juce::StringArray usedNames;
    for (const auto& attachment : settings.attachments)
    {
        if (! isImage (attachment))
            continue;

        const auto baseName = safeAttachmentFileName (attachment.name);
        auto fileName = baseName;
        // Numbering starts from baseName each time: three files called a.png become a.png, a_1.png
        // and a_2.png. usedNames also holds names whose write failed, which the disk check alone
        // would miss.
        for (int number = 1; usedNames.contains (fileName) || folder.getChildFile (fileName).exists(); ++number)
            fileName = numberedFileName (baseName, number);
        usedNames.add (fileName);

        const auto file = folder.getChildFile (fileName);
        // A failed write is logged and skipped, so the result can hold fewer paths than there are
        // images.
        if (AppBrand::writePrivateFile (file, attachment.data))
            written.add (file.getFullPathName());
        else
            juce::Logger::writeToLog ("Failed to write CLI image attachment '" + attachment.name + "' to "
                                      + file.getFullPathName());
    }
    return written;
}

juce::String AISuggestionEngine::buildCliContextPrefix (const juce::StringArray& imagePaths) const
{
    juce::String prefix;

    const auto turns = collectCappedHistoryTurns();
    if (! turns.empty())
    {
        prefix << "CONVERSATION SO FAR (context, oldest first):\n";
        for (const auto& turn : turns)
            prefix << (turn.role == "user" ? "USER: " : "ASSISTANT: ") << turn.content << "\n";
        prefix << "---\n";
    }

    if (! imagePaths.isEmpty())
    {
        prefix << "ATTACHED IMAGE FILES (use your file reading tool to view them):\n";
        for (const auto& path : imagePaths)
            prefix << path << "\n";
    }

    InlineTextBudget budget;
    for (const auto& attachment : settings.attachments)
    {
        if (attachment.mimeType.isNotEmpty())
        {
            // Images are covered by the path list above; other media get a line that tells the
            // model they exist but cannot be read.
            if (! isImage (attachment))
                prefix << "[Media attachment " << attachment.name << " (" << attachment.mimeType
                       << ") cannot be passed to this model route]\n";
            continue;
        }

        juce::String capped;
        // No break here, unlike in buildUserContentWithAttachments: notes for media further down
        // the list still have to be written after the text budget is spent.
        if (budget.take (attachment.text, capped))
            prefix << "\n[Attached file: " << attachment.name << "]\n" << kFence << "\n" << capped << "\n" << kFence << "\n";
    }
    return prefix;
}

juce::String AISuggestionEngine::buildCliUserPrompt (const juce::String& userText, const juce::StringArray& imagePaths) const
{
    const auto prefix = buildCliContextPrefix (imagePaths);
    // Each section of the prefix ends with a line feed, so the user's text starts on its own line.
    return prefix.isNotEmpty() ? prefix + userText : userText;
}
