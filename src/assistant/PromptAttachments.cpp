/*
 * Turns a list of files into prompt attachments and warnings. The collect loop takes each file
 * through a stat check, then sorts it by extension: a MIME type found in kMap makes it media,
 * "mid" or "midi" a MIDI description, and what remains is treated as text. A rejected file ends
 * its turn with a continue, so one bad file does not stop the others. The only state carried from
 * file to file is the result and the running total of media bytes.
 */
#include "assistant/PromptAttachments.h"

#include "app/foundation/L10n.h"
#include "app/foundation/RegularFile.h"
#include "app/foundation/Utf8Text.h"

#include <cstring>
#include <sys/stat.h>

namespace PromptAttachments
{
    namespace
    {
        struct MimeEntry { const char* extension; const char* mimeType; };

        constexpr MimeEntry kMap[] = {
            { "png", "image/png" },   { "jpg", "image/jpeg" }, { "jpeg", "image/jpeg" }, { "webp", "image/webp" },
            { "gif", "image/gif" },   { "wav", "audio/wav" },  { "mp3", "audio/mpeg" },  { "m4a", "audio/mp4" },
            { "aac", "audio/aac" },   { "flac", "audio/flac" }, { "ogg", "audio/ogg" },
        };

        juce::String attachmentExtensionOf (const juce::File& file)
        {
            // JUCE returns the extension with its dot, so "Take.MP3" becomes "mp3", the form in
            // which kMap and the MIDI check spell theirs.
            return file.getFileExtension().trimCharactersAtStart (".").toLowerCase();
        }

        juce::String named (const juce::File& file, const char* english, const char* japanese)
        {
            return file.getFileName() + L10n::text (english, japanese);
        }

        juce::String tooLarge (const juce::File& file, int megabytes)
        {
            const juce::String number (megabytes);
            return file.getFileName() + (L10n::isJapanese() ? juce::String::fromUTF8 (" は大きすぎるため添付をスキップしました（上限") + number + juce::String::fromUTF8 ("MB）。")
                                                            : " is too large to attach and was skipped (max " + number + " MB).");
        }

        juce::String couldNotBeRead (const juce::File& file)
        {
            return named (file, " could not be read and was skipped.", " を読み込めなかったため添付をスキップしました。");
        }
    }

    // The empty result is also the signal collect uses to send a file down the MIDI and text path,
    // so an extension added to kMap stops being read as text.
    juce::String mimeTypeFor (const juce::File& file)
    {
        const auto extension = attachmentExtensionOf (file);
        for (const auto& entry : kMap)
            if (extension == entry.extension)
                return entry.mimeType;
        return {};
    }

    Collected collect (const std::vector<juce::File>& files, bool localAgentModel)
    {
        Collected collected;
        juce::int64 mediaTotal = 0;

        for (const auto& file : files)
        {
            struct stat info {};
            // Nothing is added for a file that stat cannot reach, so neither list mentions it.
            if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
                continue;
            // Stat follows symbolic links, so a link to a regular file passes. Folders, pipes and
            // devices stop here, before anything tries to read them.
            if (! S_ISREG (info.st_mode))
            {
                collected.warnings.add (couldNotBeRead (file));
                continue;
            }

            const auto size = (juce::int64) info.st_size;
            const auto mime = mimeTypeFor (file);
            if (mime.isNotEmpty())
            {
                const bool image = mime.startsWith ("image/");
                if (localAgentModel && mime.startsWith ("audio/"))
                {
                    collected.warnings.add (named (file, " was skipped: audio attachments need an audio-capable API model (e.g. Gemini), not a CLI model.",
                                                   " をスキップしました。音声の添付は音声対応のAPIモデル（Gemini等）でのみ使えます。"));
                    continue;
                }
                // Skipped files add nothing to the total, so a later, smaller one may still fit.
                // After 20971520 bytes of audio, a 6291456-byte image would make 27262976, over
                // 26214400, and is left out; a 5242880-byte one exactly fits.
                if (size + mediaTotal > kMediaTotalLimit)
                {
                    collected.warnings.add (named (file, " was skipped: total media attachment size limit (25 MB) reached.",
                                                   " をスキップしました。メディア添付の合計サイズ上限（25MB）に達しています。"));
                    continue;
                }
                const auto limit = image ? kImageLimit : kAudioLimit;
                if (size > limit)
                {
                    // The megabyte figures repeat kImageLimit and kAudioLimit (12 * 1048576 =
                    // 12582912, 20 * 1048576 = 20971520) and must change with them.
                    collected.warnings.add (tooLarge (file, image ? 12 : 20));
                    continue;
                }

                // A file that grew since its size was taken is not what the limits were checked on.
                juce::MemoryBlock bytes;
                // The total is checked again with the bytes actually read. A file that shrank is
                // accepted as it now is, but an empty one is refused.
                if (! RegularFile::readBounded (file, limit + 1, bytes) || bytes.isEmpty() || (juce::int64) bytes.getSize() > size
                    || (juce::int64) bytes.getSize() + mediaTotal > kMediaTotalLimit)
                {
                    collected.warnings.add (couldNotBeRead (file));
                    continue;
                }
                mediaTotal += (juce::int64) bytes.getSize();
                // Media fill the MIME type and bytes and leave the text empty; MIDI and text files
                // below do the opposite.
                collected.attachments.push_back ({ file.getFileName(), {}, mime, std::move (bytes) });
                continue;
            }

            // This comes before the extension check, so the 512 KB limit holds for MIDI files as
            // well.
            if (size > kTextLimit)
            {
                collected.warnings.add (named (file, " is too large to attach (max 512 KB) and was skipped.",
                                               " は大きすぎるため添付をスキップしました（上限512KB）。"));
                continue;
            }

            const auto extension = attachmentExtensionOf (file);
            if (extension == "mid" || extension == "midi")
            {
                const auto description = AISuggestionEngine::describeMidiFileForPrompt (file);
                if (description.isEmpty())
                    collected.warnings.add (named (file, " could not be read as a MIDI file and was skipped.",
                                                   " はMIDIファイルとして読めなかったため添付をスキップしました。"));
                else
                    collected.attachments.push_back ({ file.getFileName(), description, {}, {} });
                continue;
            }

            juce::MemoryBlock bytes;
            if (! RegularFile::readBounded (file, kTextLimit + 1, bytes) || (juce::int64) bytes.getSize() > size)
            {
                collected.warnings.add (couldNotBeRead (file));
                continue;
            }
            // A single zero byte anywhere marks the file as binary. This also turns away UTF-16
            // text, where plain ASCII letters carry a zero byte each.
            if (std::memchr (bytes.getData(), 0, bytes.getSize()) != nullptr)
            {
                collected.warnings.add (named (file, " looks like a binary file and was skipped (text files only).",
                                               " はバイナリファイルのようなので添付をスキップしました（テキストのみ対応）。"));
                continue;
            }

            // A UTF-8 byte-order mark is not part of the text.
            const auto* data = static_cast<const char*> (bytes.getData());
            size_t offset = 0;
            // The size is tested first so that memcmp never reads past a file shorter than three
            // bytes. A file holding only the mark gives empty text.
            if (bytes.getSize() >= 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0)
                offset = 3;
            collected.attachments.push_back ({ file.getFileName(), Utf8Text::fromBytes (data + offset, bytes.getSize() - offset), {}, {} });
        }
        return collected;
    }
}
